#include "tests/common/entity/testhooks.h"

#include "common/entity/componentlist.h"

#include <tuple>

namespace test
{

cp::BaseComponent* ClientLikeHooks::createProgramComponent(int type)
{
    switch (type)
    {
    case 10:
        return new ClientScripts(nullptr);
    case 207:
        return new ClientControlUnit(nullptr);
    case 215:
        return new ProgramProbe<215, 'c'>(nullptr);
    case 10001:
        return new TurretMeshProbe(nullptr);
    default:
        return nullptr;
    }
}

std::shared_ptr<IComponentList> ClientLikeHooks::createProgramComponentList(int type)
{
    if (type == 10001)
        return std::make_shared<ComponentList<Probe<10001>>>();
    return nullptr;
}

bool ClientLikeHooks::addProgramComponent(IComponentList& list, cp::BaseComponent* component)
{
    return component->getType() == 10001 && addToTypedList<Probe<10001>>(list, component);
}

bool ClientLikeHooks::removeProgramComponent(IComponentList& list, cp::BaseComponent* component)
{
    return component->getType() == 10001 && removeFromTypedList<Probe<10001>>(list, component);
}

void ClientLikeHooks::addKindProgramComponents(EntityDescriptor& descriptor, DescriptorKind kind)
{
    hookCalls.push_back("kind " + std::to_string(static_cast<int>(kind)));
    if (kind == DescriptorKind::ship)
        descriptor.addComponent(ClientScripts(nullptr));
}

void ClientLikeHooks::addProgramComponents(EntityDescriptor& descriptor)
{
    hookCalls.push_back("program");
    if (descriptor.findComponent(500))
        descriptor.addComponent(TurretMeshProbe(nullptr));
}

void ClientLikeHooks::completeProgramComponents(EntityDescriptor&)
{
    hookCalls.push_back("complete");
}

cp::BaseComponent* ServerLikeHooks::createProgramComponent(int type)
{
    switch (type)
    {
    case 10:
        return new ServerScripts(nullptr);
    case 215:
        return new ProgramProbe<215, 's'>(nullptr);
    case 20001:
        return new WreckageCreatorProbe(nullptr);
    default:
        return nullptr;
    }
}

std::shared_ptr<IComponentList> ServerLikeHooks::createProgramComponentList(int type)
{
    if (type == 20001)
        return std::make_shared<ComponentList<Probe<20001>>>();
    return nullptr;
}

bool ServerLikeHooks::addProgramComponent(IComponentList& list, cp::BaseComponent* component)
{
    return component->getType() == 20001 && addToTypedList<Probe<20001>>(list, component);
}

bool ServerLikeHooks::removeProgramComponent(IComponentList& list, cp::BaseComponent* component)
{
    return component->getType() == 20001 && removeFromTypedList<Probe<20001>>(list, component);
}

void ServerLikeHooks::addProgramComponents(EntityDescriptor& descriptor)
{
    hookCalls.push_back("program");
    if (descriptor.findComponent(3))
        descriptor.addComponent(WreckageCreatorProbe(nullptr));
}

void ServerLikeHooks::markForSync(cp::BaseComponent& component, bool fullUpdate)
{
    if (component.getSyncState() == 2 || (component.getSyncState() == 1 && !fullUpdate))
        return;
    component.setSyncState(fullUpdate ? 2 : 1);
}

void ServerLikeHooks::sendComponentEvent(const cp::BaseComponent& component, const DataStream& payload, int mode)
{
    events.emplace_back(component.getType(), payload, mode);
}

} // namespace test
