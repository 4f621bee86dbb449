#pragma once

#include "common/data/datastream.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componentregistry.h"
#include "common/entity/descriptorkinds.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test
{

// What the probe components did, in order ("connect 3", "new 207", ...).
std::vector<std::string>& callLog();
// Number of probe components alive, to see leaks and double deletes.
std::atomic<int>& liveProbes();

// A component of any number, in that number's slot, that logs its virtual
// calls and writes known bytes: its number (int32) and its value (int32).
// Reading refuses bytes of another number.
class ProbeComponent : public cp::BaseComponent
{
public:
    ProbeComponent(int type, Entity* entity) : BaseComponent(entity, type, TypeToSlot(type))
    {
        ++liveProbes();
        log("new");
    }
    ProbeComponent(const ProbeComponent& other) : BaseComponent(other), value(other.value) { ++liveProbes(); }
    ~ProbeComponent() override { --liveProbes(); }

    void serialize(IOutDataStream& out) const override { out << static_cast<int32_t>(getType()) << value; }
    void deserialize(IInDataStream& in) override
    {
        int32_t type = 0;
        in >> type;
        if (type != getType())
            throw std::runtime_error("probe " + std::to_string(getType()) + " read the bytes of " + std::to_string(type));
        in >> value;
    }

    void connect() override { log("connect"); }
    void initialize() override { log("initialize"); }
    void postInitialize() override { log("postInitialize"); }
    void finishInitialization() override { log("finishInitialization"); }
    void onAddedToScene() override { log("onAddedToScene"); }
    void afterAddedToScene() override { log("afterAddedToScene"); }
    void onEntityChanged() override { log("onEntityChanged"); }
    bool canBeDeleted() override
    {
        log("canBeDeleted");
        return deletable;
    }
    void onSceneChanged(IScene* previous, IScene* current) override
    {
        log("onSceneChanged");
        sceneChanges.emplace_back(previous, current);
    }
    void onIndexChanged(const ut::uuid&, const ut::uuid&) override { log("onIndexChanged"); }
    void update(float timeStep) override
    {
        log("update");
        updates.push_back(timeStep);
    }
    bool isAsyncWorkFinished() override
    {
        ++finishedQueries;
        return workFinished;
    }

    void prepareForKind(DescriptorKind kind)
    {
        log("prepareForKind");
        preparedKind = kind;
        if (getType() == 1)
            value = entityTypeOfKind(kind);
    }

    ProbeComponent* clone() const override { return new ProbeComponent(*this); }

    void log(const std::string& call) const { callLog().push_back(call + " " + std::to_string(getType())); }

    int32_t value = 0;
    bool deletable = true;
    bool workFinished = true;
    int finishedQueries = 0;
    DescriptorKind preparedKind{};
    std::vector<std::pair<IScene*, IScene*>> sceneChanges;
    std::vector<float> updates;
};

// The probe of one number, with the class constants every component has.
template <int Number>
class Probe : public ProbeComponent
{
public:
    static constexpr int Type = Number;
    static constexpr int Slot = TypeToSlot(Number);

    explicit Probe(Entity* entity) : ProbeComponent(Number, entity) {}
    Probe* clone() const override { return new Probe(*this); }
};

// A program's own subclass of a shared number (such as the client's control
// unit or either program's scripts component); Program tells the programs apart.
template <int Number, char Program>
class ProgramProbe : public Probe<Number>
{
public:
    explicit ProgramProbe(Entity* entity) : Probe<Number>(entity) {}
    ProgramProbe* clone() const override { return new ProgramProbe(*this); }
};

// A component only one program makes; it writes nothing, like every such type.
template <int Number>
class SilentProbe : public Probe<Number>
{
public:
    explicit SilentProbe(Entity* entity) : Probe<Number>(entity) {}
    void serialize(IOutDataStream&) const override {}
    void deserialize(IInDataStream&) override {}
    SilentProbe* clone() const override { return new SilentProbe(*this); }
};

// A component whose clone throws.
class UncloneableProbe : public Probe<201>
{
public:
    explicit UncloneableProbe(Entity* entity) : Probe<201>(entity) {}
    UncloneableProbe* clone() const override { throw std::runtime_error("clone failed"); }
};

// A component registry with probes for every number: the shared class of each
// shared number, lists for the numbers each program makes itself and the
// dummies. Installed while it lives, so tests do not touch the process's.
class ProbeRegistry
{
public:
    ProbeRegistry();
    ~ProbeRegistry();
    ProbeRegistry(const ProbeRegistry&) = delete;
    ProbeRegistry& operator=(const ProbeRegistry&) = delete;

    ComponentRegistry registry;

private:
    ComponentRegistry* previous;
};

} // namespace test
