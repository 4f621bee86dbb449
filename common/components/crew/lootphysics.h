#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>

namespace cp
{

class CargoBay;
class CargoLoot;
class Crew;
class CrewLoot;
class Owner;

// Lets a loot entity drift and slow down, ends its life after a time, keeps
// its reservation for one player and the exclusion of another, chooses a
// collecting craft (the server only), pulls the loot into it and, on
// arrival, sets the loot for deletion and tells its receivers. Updated every
// frame, loot entities in parallel: an update writes only its own entity.
class LootPhysics : public BaseComponent
{
public:
    static constexpr int Type = 450;
    static constexpr int Slot = TypeToSlot(Type);

    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onCollected(LootPhysics& loot, Entity& collector) = 0;
    };

    explicit LootPhysics(Entity* entity = nullptr);
    // Every value; receivers start empty.
    LootPhysics(const LootPhysics& other);
    LootPhysics* clone() const override { return new LootPhysics(*this); }

    // The lowest priority is told first; told after the scene's lock is released.
    void registerCollectedReceiver(CallbackReceiver* receiver, int32_t priority = 0);

    void onSceneChanged(IScene* previous, IScene* current) override;
    // Throws "Component Velocity not found" (or Position) without them.
    void update(float timeStep) override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // Whether the entity may collect the loot now, distance aside.
    bool isCollectable(const Entity& collector) const;
    // The reservation and exclusion test.
    bool isAllowedToCollect(const Owner& owner) const;
    // Turret and upgrade loot that the faction's inventory cannot take; no
    // such loot exists yet, so nothing is refused.
    bool isRefusedByInventory(const Owner& owner) const;
    bool canTakeCargo(const Owner& owner, const CargoBay* bay) const;
    bool fitsCargoBay(const CargoBay& bay) const;
    bool isCargoAccepted(const Owner& owner, const CargoBay& bay, const CargoLoot& cargo) const;
    // The loot's crew fits the collector's free places (a signed difference).
    static bool fitsCrew(const Crew& crew, const CrewLoot& loot);
    // The collector's own cargo bay; null without one.
    static CargoBay* getCollectingCargoBay(const Entity& collector);

    Entity* findCollector(float timeStep);
    void pullTowards(float timeStep, Entity& collector, const glm::dvec3& velocity);
    void setTarget(const Entity& collector);
    void clearTarget();

    int32_t reservedPlayer = -1;
    int32_t excludedPlayer = -1;
    float timeAlive = 0.0f;
    float timeAliveThreshold = 300.0f;
    float reservedTime = 0.0f;
    float exclusionTime = 0.0f;
    ut::uuid target;
    float searchTimer = 0.0f;
    float pullSpeed = 0.0f;

    // reserved and excluded player, reserved and exclusion time, threshold.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // target, pull speed, age.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

private:
    // Sets the loot for deletion under the scene's lock.
    void deleteLoot();

    ReceiverRegistry<CallbackReceiver, std::less<>> collectedReceivers;
    // Set once the loot was handed to the scene for deletion; it then rests
    // until the scene removes it, so nothing is collected twice.
    bool deletionRequested = false;
};

} // namespace cp
