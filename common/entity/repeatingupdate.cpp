#include "common/entity/repeatingupdate.h"

#include "common/entity/basecomponent.h"

#include <algorithm>

namespace cp
{

void RepeatingUpdate::enter(BaseComponent& component, IScene* scene)
{
    enter(component, scene, interval);
}

void RepeatingUpdate::next(BaseComponent& component)
{
    next(component, interval);
}

void RepeatingUpdate::enter(BaseComponent& component, IScene* scene, double delay)
{
    if (!scene || std::find(pendingIn.begin(), pendingIn.end(), scene) != pendingIn.end())
        return;
    component.scheduleUpdate(delay);
    pendingIn.push_back(scene);
}

void RepeatingUpdate::next(BaseComponent& component, double delay)
{
    // Requests left in other scenes fell due no later than this one and were
    // dropped there.
    pendingIn.clear();
    if (IScene* scene = component.getScene())
    {
        component.scheduleUpdate(delay);
        pendingIn.push_back(scene);
    }
}

} // namespace cp
