#pragma once

#include "common/data/datastream.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/programhooks.h"
#include "tests/common/entity/probecomponents.h"

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace test
{

// The client's own classes that the doubles make.
using ClientScripts = ProgramProbe<10, 'c'>;
using ClientControlUnit = ProgramProbe<207, 'c'>;
// A client-only type in slot 81.
using TurretMeshProbe = SilentProbe<10001>;
// The server's own classes.
using ServerScripts = ProgramProbe<10, 's'>;
// A server-only type in slot 81.
using WreckageCreatorProbe = SilentProbe<20001>;

// Hooks installed while the object lives; the previous ones come back after.
class InstalledHooks : public ProgramHooks
{
public:
    InstalledHooks() : previous(ProgramHooks::install(this)) {}
    ~InstalledHooks() override { ProgramHooks::install(previous); }
    InstalledHooks(const InstalledHooks&) = delete;
    InstalledHooks& operator=(const InstalledHooks&) = delete;

    // "kind <kind>", "program", "complete", in the order the hooks ran.
    std::vector<std::string> hookCalls;

private:
    ProgramHooks* previous;
};

// Like the client: its own scripts, fighter controller and control unit, a client-only type with
// its list, scripts for ships by kind and the turret mesh for every turret.
class ClientLikeHooks : public InstalledHooks
{
public:
    cp::BaseComponent* createProgramComponent(int type) override;
    std::shared_ptr<IComponentList> createProgramComponentList(int type) override;
    bool addProgramComponent(IComponentList& list, cp::BaseComponent* component) override;
    bool removeProgramComponent(IComponentList& list, cp::BaseComponent* component) override;
    void addKindProgramComponents(EntityDescriptor& descriptor, DescriptorKind kind) override;
    void addProgramComponents(EntityDescriptor& descriptor) override;
    void completeProgramComponents(EntityDescriptor& descriptor) override;
};

// Like the server: its own scripts and fighter controller, a silent server-only type in slot 81, and
// change reporting that sets the sync state and records the payloads.
class ServerLikeHooks : public InstalledHooks
{
public:
    cp::BaseComponent* createProgramComponent(int type) override;
    std::shared_ptr<IComponentList> createProgramComponentList(int type) override;
    bool addProgramComponent(IComponentList& list, cp::BaseComponent* component) override;
    bool removeProgramComponent(IComponentList& list, cp::BaseComponent* component) override;
    void addProgramComponents(EntityDescriptor& descriptor) override;
    void markForSync(cp::BaseComponent& component, bool fullUpdate) override;
    void sendComponentEvent(const cp::BaseComponent& component, const DataStream& payload, int mode) override;

    // (type, payload, mode) of every event sent.
    std::vector<std::tuple<int, DataStream, int>> events;
};

} // namespace test
