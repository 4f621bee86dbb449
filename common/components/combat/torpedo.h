#pragma once

#include "common/components/combat/torpedoviews.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componenttype.h"
#include "common/util/uuid.h"
#include "common/world/items/torpedotemplate.h"

#include <cstdint>

namespace cp
{

// Makes an entity a flying torpedo: its item data, who launched it and at
// whom, and how far it has flown. Every frame it feeds the entity's shot
// intersection, stretches the bounding volumes over the last step and, past
// the reach, has the scene delete the torpedo. Its hull, shield and candidate
// hooks turn into area tests once the torpedo has detonated beside a target it
// missed. Used on the thread that updates the scene; the hooks only read.
class Torpedo : public BaseComponent, public TorpedoView
{
public:
    static constexpr int Type = 506;
    static constexpr int Slot = 75;
    static_assert(Slot == TypeToSlot(Type));

    explicit Torpedo(Entity* entity);
    Torpedo(const Torpedo&) = default; // every field
    Torpedo* clone() const override { return new Torpedo(*this); }

    // Each marks a full synchronisation when the value changes.
    void setShootingCraft(const ut::uuid& craft);
    void setCollisionWithParent(bool collision);
    // The near-miss detonation, at most once: shield penetration off, hull and
    // shield damage halved. Marks nothing.
    void detonate();

    ut::uuid getShootingCraft() const override { return shootingCraft; }
    bool getCollisionWithParent() const { return collisionWithParent; }
    bool isDetonated() const { return detonated; }
    float getFlownDistance() const { return flownDistance; }
    float getLastStepDistance() const { return lastStepDistance; }
    float getBodyScale() const { return bodyScale; }

    // Installs the hooks in the shot intersection, sets the flight speed
    // (slower for AI torpedoes below Veteran difficulty) and sizes the body.
    // Throws the component error without direct flight physics.
    void postInitialize() override;
    // Sets the flight speed again, now that the owner's kind is known.
    void onAddedToScene() override;
    // Enters the shot intersection in the scene's shot set, then registers
    // for updates.
    void onSceneChanged(IScene* previous, IScene* current) override;
    void update(float timeStep) override;

    // The template, the shooting craft, the flown distance, the collision
    // flag, the target faction and the AI flag. A detonation is not carried.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Shooting craft, flown distance, collision flag.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The template's columns without prefix, then "shooting_craft",
    // "flown_distance", "collision_with_parent", "intended_target_faction",
    // "fired_by_ai_controlled_player_ship".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    TorpedoTemplate torpedoTemplate;
    // Owner faction of the target selected at launch; 0 for none.
    int32_t intendedTargetFaction = 0;
    // No seat of the launching craft held a player.
    bool firedByAIControlledPlayerShip = false;

private:
    void installHooks();
    void applySpeed();
    void resizeBoundingBox();

    ut::uuid shootingCraft;
    bool collisionWithParent = false;
    bool detonated = false;
    // Metres.
    float flownDistance = 0.0f;
    float lastStepDistance = 0.0f;
    float bodyScale = 1.0f;
};

} // namespace cp
