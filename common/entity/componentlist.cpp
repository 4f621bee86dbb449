#include "common/entity/componentlist.h"

#include "common/entity/componentregistry.h"
#include "common/entity/programhooks.h"

bool IComponentList::add(cp::BaseComponent* component)
{
    if (!component)
        return false;
    if (addProgramComponent(component))
        return true;
    const auto addToList = ComponentRegistry::current().find(component->getType()).addToList;
    return addToList && addToList(*this, component);
}

bool IComponentList::remove(cp::BaseComponent* component)
{
    if (!component)
        return false;
    if (removeProgramComponent(component))
        return true;
    const auto removeFromList = ComponentRegistry::current().find(component->getType()).removeFromList;
    return removeFromList && removeFromList(*this, component);
}

bool IComponentList::addProgramComponent(cp::BaseComponent* component)
{
    return ProgramHooks::current().addProgramComponent(*this, component);
}

bool IComponentList::removeProgramComponent(cp::BaseComponent* component)
{
    return ProgramHooks::current().removeProgramComponent(*this, component);
}
