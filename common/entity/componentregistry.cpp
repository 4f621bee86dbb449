#include "common/entity/componentregistry.h"

#include "common/entity/programhooks.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/work/format.h"

#include <atomic>
#include <stdexcept>

namespace
{

std::atomic<ComponentRegistry*> installedRegistry{nullptr};

ComponentRegistry& processRegistry()
{
    static ComponentRegistry registry;
    return registry;
}

std::size_t tableIndex(const ComponentTypeInfo* info)
{
    return static_cast<std::size_t>(componentTypeIndex(info->type));
}

} // namespace

ComponentRegistry& ComponentRegistry::current()
{
    ComponentRegistry* registry = installedRegistry.load();
    return registry ? *registry : processRegistry();
}

ComponentRegistry* ComponentRegistry::install(ComponentRegistry* registry)
{
    return installedRegistry.exchange(registry);
}

void ComponentRegistry::registerType(int type, const Entry& entry)
{
    const ComponentTypeInfo* info = findComponentType(type);
    if (!info)
        throw std::logic_error(ut::format("component type %i is not in the type table", type));
    if (entry.create && info->creator != ComponentCreator::shared)
        throw std::logic_error(ut::format("component type %i (%s) has no shared class", type, info->name));

    ut::TimedLockGuard<std::mutex> guard(mutex, UT_LOCK_SITE, "mutex");
    Entry& recorded = entries[tableIndex(info)];
    if (recorded == Entry{} || recorded == entry)
    {
        recorded = entry;
        return;
    }
    throw std::logic_error(ut::format("component type %i (%s) is registered with another class", type, info->name));
}

ComponentRegistry::Entry ComponentRegistry::find(int type) const
{
    const ComponentTypeInfo* info = findComponentType(type);
    if (!info)
        return Entry{};
    ut::TimedLockGuard<std::mutex> guard(mutex, UT_LOCK_SITE, "mutex");
    return entries[tableIndex(info)];
}

cp::BaseComponent* CreateComponent(int type)
{
    std::unique_ptr<cp::BaseComponent> component(CreateProgramComponent(type));
    if (!component)
    {
        const ComponentTypeInfo* info = findComponentType(type);
        if (!info || info->creator != ComponentCreator::shared)
            return nullptr;
        const ComponentRegistry::Creator create = ComponentRegistry::current().find(type).create;
        if (!create)
            throw std::logic_error(ut::format("component type %i (%s) is not registered", type, info->name));
        component.reset(create(type));
    }
    if (component->getType() != type)
        throw std::logic_error(
            ut::format("the factory made a component of type %i for type %i", component->getType(), type));
    return component.release();
}
