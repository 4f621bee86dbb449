#pragma once

#include "common/components/combat/turretcontroller.h"
#include "common/components/combat/weapons.h"
#include "common/entity/basecomponent.h"
#include "common/entity/references.h"
#include "common/entity/repeatingupdate.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <mutex>

class BlockPlanItem;

namespace cp
{

class AIComponentView;
class ControlUnit;
class Turret;

// The mind of an automatic turret: decides whether the pilot or the turret
// itself aims and fires, keeps the turret's target, chooses it (on the server),
// aims at one of its blocks with lead for the shot's travel time, and tells
// the turret whether it may fire. Runs on a timer of about half a second
// (0.01 s for a point-defence turret tracking a torpedo); the client runs only
// the decision who is in control. The cached target index is the only state
// read from other threads, under its own mutex.
class TurretAI : public BaseComponent
{
public:
    static constexpr int Type = 219;
    static constexpr int Slot = 36;
    static_assert(Slot == TypeToSlot(Type));

    explicit TurretAI(Entity* entity);
    // A copy starts afresh: no value is taken over.
    TurretAI(const TurretAI& other);

    // Needs the entity's Turret and Weapons (missing-component error); takes
    // the weapons' reach, shot speed and category once.
    void connect() override;
    // Starts the update chain (one per component) and drops the target.
    void onSceneChanged(IScene* previous, IScene* current) override;
    void update(float elapsed) override;
    TurretAI* clone() const override { return new TurretAI(*this); }
    bool updatesInParallel() const override { return true; }

    // The AI aims and fires: autonomous and the turret automatic.
    bool isAutonomous() const;
    bool isAutonomousFlagSet() const { return autonomous; }
    // The pilot's aim for the turret's group while a control unit is known and
    // the AI is not in control; otherwise the AI's own aim point.
    glm::vec3 getAimPoint() const;
    void setAimPoint(const glm::vec3& point) { aimPoint = point; }
    // The target's index while it lives, else nil.
    ut::uuid getTargetId() const;
    // The target's entity while it lives, else null.
    Entity* getTarget() const;
    // Looks the index up in the scene; nil or unknown drops the target.
    void setTargetById(const ut::uuid& index);
    void setCachedTargetId(const ut::uuid& index);
    ut::uuid getCachedTargetId() const;
    // The fire bit in the actions for the turret's group.
    bool isPilotFiring() const;
    // Asked by the turret every frame.
    bool shouldFire() const;
    bool isAimPointOutOfReach() const;
    // The target's block nearest to the turret; null without a target with a
    // block tree.
    BlockPlanItem* getTargetBlock() const;

    // Target management (server): keep, drop or choose, by the weapons'
    // category and the group's fire mode.
    void updateTarget(float elapsed);
    bool isTargetLost() const;
    void findCombatTarget(int fireMode);
    void findMiningTarget();
    void findSalvagingTarget();
    void findRepairTarget();

    uint32_t getAimBlock() const { return aimBlock; }
    void setAimBlock(uint32_t value) { aimBlock = value; }
    bool isLineFree() const { return lineFree; }
    bool hasOwnBoarders() const { return ownBoarders; }
    float getReach() const { return reach; }
    float getShotSpeed() const { return shotSpeed; }
    WeaponCategory getCategory() const { return category; }

private:
    // The order of the turret's group: the shared default order (mode 0, no
    // target) without controller or for a group outside 0 to 9.
    const TurretController::Group& groupOrder() const;
    int fireMode() const { return groupOrder().fireMode; }
    void evaluateMode(float elapsed);
    // Aims at a block of the target with lead; false when the target was dropped.
    bool aim(float elapsed);
    void dropTarget();
    bool targetAlive() const;
    bool aboveHorizon(const Entity& candidate) const;

    Entity* parent = nullptr;
    Turret* turret = nullptr;
    ControlUnit* controlUnit = nullptr;
    TurretController* turretController = nullptr;
    AIComponentView* shipAI = nullptr;
    // Index into the target's plan items, counted modulo their number.
    uint32_t aimBlock = 0;
    glm::vec3 aimPoint{0.0f};
    bool autonomous = false;
    float modeTimer = 0.0f;
    bool lineFree = false;
    bool ownBoarders = false;
    EntityReference target;
    float selectionTimer = 0.0f;
    ut::uuid lastTargetIndex;
    int32_t lastTargetFaction = 0;
    float reach = 0.0f;
    float shotSpeed = 0.0f;
    WeaponCategory category = WeaponCategory::None;
    mutable std::mutex cachedTargetIdMutex;
    ut::uuid cachedTargetId;
    RepeatingUpdate updates{0.5};
};

} // namespace cp
