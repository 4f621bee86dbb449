#include "common/entity/repeatingupdate.h"

#include "common/entity/basecomponent.h"

#include <algorithm>

namespace cp
{

void RepeatingUpdate::enter(BaseComponent& component, IScene* scene)
{
    if (!scene || std::find(pendingIn.begin(), pendingIn.end(), scene) != pendingIn.end())
        return;
    component.scheduleUpdate(interval);
    pendingIn.push_back(scene);
}

void RepeatingUpdate::next(BaseComponent& component)
{
    // Requests left in other scenes fell due no later than this one and were
    // dropped there.
    pendingIn.clear();
    if (IScene* scene = component.getScene())
    {
        component.scheduleUpdate(interval);
        pendingIn.push_back(scene);
    }
}

} // namespace cp
