#include "common/entity/programhooks.h"

#include <atomic>

namespace
{

std::atomic<ProgramHooks*> installedHooks{nullptr};

ProgramHooks& defaultHooks()
{
    static ProgramHooks hooks;
    return hooks;
}

} // namespace

cp::BaseComponent* ProgramHooks::createProgramComponent(int)
{
    return nullptr;
}

std::shared_ptr<IComponentList> ProgramHooks::createProgramComponentList(int)
{
    return nullptr;
}

bool ProgramHooks::addProgramComponent(IComponentList&, cp::BaseComponent*)
{
    return false;
}

bool ProgramHooks::removeProgramComponent(IComponentList&, cp::BaseComponent*)
{
    return false;
}

void ProgramHooks::addKindProgramComponents(EntityDescriptor&, DescriptorKind)
{
}

void ProgramHooks::addProgramComponents(EntityDescriptor&)
{
}

void ProgramHooks::completeProgramComponents(EntityDescriptor&)
{
}

void ProgramHooks::markForSync(cp::BaseComponent&, bool)
{
}

void ProgramHooks::sendComponentEvent(const cp::BaseComponent&, const DataStream&, int)
{
}

void ProgramHooks::hyperspaceJump(cp::HyperspaceEngine&, const Coordinates&)
{
}

ProgramHooks& ProgramHooks::current()
{
    ProgramHooks* hooks = installedHooks.load();
    return hooks ? *hooks : defaultHooks();
}

ProgramHooks* ProgramHooks::install(ProgramHooks* hooks)
{
    return installedHooks.exchange(hooks);
}

cp::BaseComponent* CreateProgramComponent(int type)
{
    return ProgramHooks::current().createProgramComponent(type);
}

std::shared_ptr<IComponentList> CreateProgramComponentList(int type)
{
    return ProgramHooks::current().createProgramComponentList(type);
}
