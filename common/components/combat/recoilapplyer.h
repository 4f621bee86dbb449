#pragma once

#include "common/components/combat/weapons.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componenttype.h"

namespace cp
{

// Pushes back what fires: every shot of the entity's weapons gives an impulse
// against the shot's direction to the entity's physics, or for a turret to
// the physics of the craft that carries it. Not for AI-owned entities.
class RecoilApplyer : public BaseComponent, public Weapons::FireCallbackReceiver
{
public:
    static constexpr int Type = 504;
    static constexpr int Slot = 73;
    static_assert(Slot == TypeToSlot(Type));

    explicit RecoilApplyer(Entity* entity);

    // With physics or a parent link, listens to the entity's weapons, which
    // must then exist (std::runtime_error "Component Weapons not found").
    void connect() override;
    // A new applier without entity.
    RecoilApplyer* clone() const override;

    // Takes the parent entity's mutex for a turret's push.
    void onShotFired(Weapons& weapons, Weapon& weapon, Shot& shot) override;
    void onStartFiring(Weapons&) override {}
    void onStopFiring(Weapons&) override {}
};

} // namespace cp
