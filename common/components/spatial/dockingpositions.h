#pragma once

#include "common/data/serializable.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <vector>

class Entity;
class ShapedBox;
class Sphere;

namespace cp
{

// A ship being flown into one of a station's docks or pushed out of it.
// Records are equal when ship and dock are.
struct DockingProcedure
{
    ut::uuid entityId;
    // Index into the station's docks; an index outside them ends the
    // procedure at the next update.
    int32_t dock = 0;
    // How far from the dock point an undocking ship is pushed, world units.
    float distance = 250.0f;
    // Units per second.
    float speed = 5.0f;

    bool operator==(const DockingProcedure& other) const
    {
        return entityId == other.entityId && dock == other.dock;
    }
};

// The docks of a station, derived from the dock blocks of its plan whenever
// the plan's statistics are ready, with the questions asked about them (is a
// ship docked, is a dock free, who is in a dock's light area), the procedures
// that fly ships in and push them out, and the check that pushes idle ships
// out of the docks.
//
// Docks and procedures belong to the station and are changed only by its own
// update and by callers on the scene's thread. Stations may update in
// parallel, so every write to a ship (velocity, docking partner) and the read
// of its partner happen under the ship entity's mutex; the station's own
// mutex is never taken here.
class DockingPositions : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 209;
    static constexpr int Slot = 26;
    static_assert(Slot == TypeToSlot(Type));

    // One dock in the station's frame: the point in front of the dock block's
    // face where ships dock, and the unit axis pointing out of the dock.
    class Dock : public Serializable
    {
    public:
        Dock() = default;
        Dock(const glm::vec3& position, const glm::vec3& direction);

        // Where a docked ship's bounding box touches the dock, 20 units wide.
        ShapedBox getEntranceBox() const;
        // The free room that a dock needs in front of it.
        ShapedBox getApproachBox() const;
        // The 400 units in front of the dock, 60 wide.
        ShapedBox getLightArea() const;

        // Position, then direction: 24 bytes.
        void serialize(IOutDataStream& out) const override;
        void deserialize(IInDataStream& in) override;

        glm::vec3 position{0.0f};
        glm::vec3 direction{0.0f};
    };

    static constexpr size_t maxDocks = 4;

    explicit DockingPositions(Entity* entity);

    // Flag byte, then docks, docking and undocking procedures, each list led
    // by an int32 count. Reading parses the whole form before anything
    // changes: a negative count throws std::runtime_error, a count that the
    // remaining bytes cannot hold throws the stream's std::out_of_range.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;

    // Registers with the plan, which is required.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Docking movement, undocking movement, then the idle check; seconds.
    void update(float timeStep) override;
    // Docks, procedures, flag, idle timer and idle times; no entity.
    DockingPositions* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // Derives the docks from the plan's dock blocks.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    // Whether the entity counts as docked: always while alwaysDocked is set,
    // within its transporter range of the station, or at a dock's entrance.
    bool isDocked(Entity& entity) const;
    // No procedure uses the dock and no plan entity but fighters, the station
    // and except (may be null) is in its light area. Throws std::out_of_range
    // for an index outside the docks.
    bool isDockFree(int32_t dock, const Entity* except) const;
    // The entity's bounding box meets the dock's light area or entrance box.
    // Throws std::out_of_range for an index outside the docks, and the
    // missing-component error without position or bounding box.
    bool inLightArea(Entity& entity, int32_t dock) const;
    bool isAtDockEntrance(Entity& entity, int32_t dock) const;
    // Some docking or undocking procedure uses the dock.
    bool isDockInUse(int32_t dock) const;
    // Sets asteroids and wreckage in the docks' light areas for deletion;
    // nothing on a client.
    void deleteRemovableObstacles();
    // A random free world point of the given clearance next to the hull.
    // Throws std::runtime_error "No free docking positions found for station"
    // when there is none.
    glm::vec3 getRandomDockingPosition(float radius) const;

    // Starts flying the ship into the dock; false (and no change) when it is
    // the station, is docking already, is docked already, the station docks
    // everybody, the ship cannot dock or the dock is in use. A running
    // undocking of the ship ends first.
    bool startDocking(Entity& ship, int32_t dock);
    // Starts pushing the ship out of the dock, forced ones farther and faster;
    // false when it is the station, is undocking already, cannot dock, is
    // partnered with another station, or the dock is used by another ship
    // (the partner set on the way stays then). A running docking ends first.
    bool startUndocking(Entity& ship, int32_t dock, bool forced);
    // End the ship's procedures of that kind and clear its partner.
    void stopDocking(Entity& ship);
    void stopUndocking(Entity& ship);
    bool isDocking(const Entity& ship) const;
    bool isUndocking(const Entity& ship) const;
    bool isDockingOrUndocking(const Entity& ship) const;
    // The first procedure of the ship, or null; valid until the list changes.
    const DockingProcedure* findDockingProcedure(const ut::uuid& id) const;
    const DockingProcedure* findUndockingProcedure(const ut::uuid& id) const;

    const std::vector<Dock>& getDocks() const { return docks; }
    const std::vector<DockingProcedure>& getDockingProcedures() const { return dockingProcedures; }
    const std::vector<DockingProcedure>& getUndockingProcedures() const { return undockingProcedures; }
    bool isAlwaysDocked() const { return alwaysDocked; }
    void setAlwaysDocked(bool value) { alwaysDocked = value; }
    // Seconds each entity has been seen idle in a free dock's light area.
    const std::map<ut::uuid, float>& getIdleTimes() const { return idleTimes; }

private:
    Entity& station() const;
    // The entities that the scene's grid holds around the dock's light area.
    std::vector<Entity*> entitiesNearLightArea(const Dock& dock) const;
    bool meets(Entity& entity, const ShapedBox& box) const;
    bool withinTransporterRange(Entity& entity) const;
    bool atAnyEntrance(Entity& entity) const;
    // Whether the procedure still applies to a ship of the scene; that ship.
    Entity* validShip(const DockingProcedure& procedure) const;
    void moveDockingShips();
    void moveUndockingShips();
    void checkIdleShips(float timeStep);
    bool removeProcedures(std::vector<DockingProcedure>& procedures, Entity& ship);

    std::vector<Dock> docks;
    std::vector<DockingProcedure> dockingProcedures;
    std::vector<DockingProcedure> undockingProcedures;
    bool alwaysDocked = false;
    float idleCheckTimer = 0.0f;
    std::map<ut::uuid, float> idleTimes;
};

} // namespace cp
