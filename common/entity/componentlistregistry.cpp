#include "common/entity/componentlistregistry.h"

#include "common/entity/componentregistry.h"
#include "common/entity/programhooks.h"

std::shared_ptr<IComponentList> CreateComponentList(int type)
{
    if (auto list = CreateProgramComponentList(type))
        return list;
    if (auto createList = ComponentRegistry::current().find(type).createList)
        return createList();
    return nullptr;
}

IComponentList* ComponentListRegistry::getComponentList(int type)
{
    std::shared_ptr<IComponentList>& entry = lists[type];
    if (!entry)
        entry = CreateComponentList(type);
    return entry.get();
}

IComponentList* ComponentListRegistry::findComponentList(int type) const
{
    const auto found = lists.find(type);
    return found == lists.end() ? nullptr : found->second.get();
}

void ComponentListRegistry::add(cp::BaseComponent* component)
{
    if (!component)
        return;
    if (IComponentList* list = getComponentList(component->getType()))
        list->add(component);
}

void ComponentListRegistry::remove(cp::BaseComponent* component)
{
    if (!component)
        return;
    if (IComponentList* list = getComponentList(component->getType()))
        list->remove(component);
}
