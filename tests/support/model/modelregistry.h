#pragma once

#include "common/components/spatial/spatialcomponents.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componentregistry.h"

namespace test
{

// Holds the slot of the entity script callback component (11), which the
// descriptor kinds list, while the model has no class for it.
class ScriptCallbackStandIn : public cp::BaseComponent
{
public:
    static constexpr int Type = 11;
    static constexpr int Slot = 10;
    static_assert(Slot == TypeToSlot(Type));

    explicit ScriptCallbackStandIn(Entity* entity) : BaseComponent(entity, Type, Slot) {}
    BaseComponent* clone() const override { return new ScriptCallbackStandIn(*this); }
};

// A registry of its own, installed for the holder's lifetime, with the
// spatial and ship system classes, so that tests can make whole kind
// descriptors; the stand-in fills a number that has no class yet.
class ModelRegistry
{
public:
    ModelRegistry() : previous(ComponentRegistry::install(&registry))
    {
        registerSpatialComponents();
        registerShipSystemComponents();
        if (!registry.find(ScriptCallbackStandIn::Type).create)
            registerComponentType<ScriptCallbackStandIn>();
    }
    ~ModelRegistry() { ComponentRegistry::install(previous); }
    ModelRegistry(const ModelRegistry&) = delete;
    ModelRegistry& operator=(const ModelRegistry&) = delete;

    ComponentRegistry registry;

private:
    ComponentRegistry* previous;
};

} // namespace test
