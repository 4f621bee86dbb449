// The moving half of the docking positions: starting and stopping the
// procedures, the per-frame movement of docking and undocking ships, and the
// check that pushes idle ships out of the docks.
#include "common/components/spatial/dockingpositions.h"

#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/matrix.h"
#include "common/util/math/shapedbox.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <mutex>

namespace cp
{

namespace
{

constexpr float idleCheckInterval = 5.0f;
// Seconds a ship with its own drive may idle in a dock's light area.
constexpr float maxIdleTime = 300.0f;

DockingProcedure makeProcedure(const Entity& ship, int32_t dock, bool forced)
{
    DockingProcedure procedure;
    procedure.entityId = ship.getIndex();
    procedure.dock = dock;
    if (forced)
    {
        procedure.distance = 550.0f;
        procedure.speed = 15.0f;
    }
    return procedure;
}

// Stations update in parallel and may act on one ship in the same frame, so
// the ship's partner record is read and written under the ship's mutex.
ut::uuid partnerOf(Entity& ship)
{
    ut::TimedLockGuard<std::mutex> guard(ship.getMutex(), UT_LOCK_SITE, "ship.mutex");
    return ship.getDockingPartner();
}

void setShipVelocity(Entity& ship, Velocity& velocity, const glm::vec3& value)
{
    ut::TimedLockGuard<std::mutex> guard(ship.getMutex(), UT_LOCK_SITE, "ship.mutex");
    velocity.setVelocity(value);
    velocity.markForSync(false);
}

bool steeredByPlayer(const Entity& entity)
{
    return entity.hasPilotInFirstSeat();
}

// Removes the first equal record of each finished procedure.
void removeFinished(std::vector<DockingProcedure>& procedures, const std::vector<DockingProcedure>& finished)
{
    for (const DockingProcedure& done : finished)
    {
        const auto found = std::find(procedures.begin(), procedures.end(), done);
        if (found != procedures.end())
            procedures.erase(found);
    }
}

bool hasProcedure(const std::vector<DockingProcedure>& procedures, const ut::uuid& id)
{
    return std::any_of(procedures.begin(), procedures.end(),
                       [&id](const DockingProcedure& procedure) { return procedure.entityId == id; });
}

const DockingProcedure* findProcedure(const std::vector<DockingProcedure>& procedures, const ut::uuid& id)
{
    const auto found = std::find_if(procedures.begin(), procedures.end(),
                                    [&id](const DockingProcedure& procedure) { return procedure.entityId == id; });
    return found == procedures.end() ? nullptr : &*found;
}

} // namespace

bool DockingPositions::startDocking(Entity& ship, int32_t dock)
{
    if (&ship == getEntity() || isDocking(ship) || alwaysDocked)
        return false;
    if (withinTransporterRange(ship) || atAnyEntrance(ship))
        return false;
    DockingPartner* partner = ship.findComponent<DockingPartner>();
    if (!partner)
        return false;
    if (isUndocking(ship))
        stopUndocking(ship);
    if (isDockInUse(dock))
        return false;

    dockingProcedures.push_back(makeProcedure(ship, dock, false));
    {
        ut::TimedLockGuard<std::mutex> guard(ship.getMutex(), UT_LOCK_SITE, "ship.mutex");
        partner->setPartnerId(station().getIndex());
    }
    markForSync(true);
    return true;
}

bool DockingPositions::startUndocking(Entity& ship, int32_t dock, bool forced)
{
    if (&ship == getEntity() || isUndocking(ship))
        return false;
    DockingPartner* partner = ship.findComponent<DockingPartner>();
    if (!partner)
        return false;
    if (isDocking(ship))
        stopDocking(ship);

    const ut::uuid& stationId = station().getIndex();
    {
        ut::TimedLockGuard<std::mutex> guard(ship.getMutex(), UT_LOCK_SITE, "ship.mutex");
        const DockingPartner::Partner* record = partner->getPartner();
        if (record && record->id != stationId)
            return false;
        partner->setPartnerId(stationId);
    }
    // The partner set above stays even when the dock is taken.
    if (isDockInUse(dock))
        return false;

    undockingProcedures.push_back(makeProcedure(ship, dock, forced));
    ship.wakeUp("Undocking from station");
    markForSync(true);
    return true;
}

bool DockingPositions::removeProcedures(std::vector<DockingProcedure>& procedures, Entity& ship)
{
    DockingPartner* partner = ship.findComponent<DockingPartner>();
    if (!partner)
        return false;
    const ut::uuid& id = ship.getIndex();
    const auto removed = std::remove_if(procedures.begin(), procedures.end(),
                                        [&id](const DockingProcedure& procedure) { return procedure.entityId == id; });
    if (removed == procedures.end())
        return false;
    procedures.erase(removed, procedures.end());
    {
        ut::TimedLockGuard<std::mutex> guard(ship.getMutex(), UT_LOCK_SITE, "ship.mutex");
        partner->clearPartner();
    }
    markForSync(true);
    return true;
}

void DockingPositions::stopDocking(Entity& ship)
{
    removeProcedures(dockingProcedures, ship);
}

void DockingPositions::stopUndocking(Entity& ship)
{
    removeProcedures(undockingProcedures, ship);
}

bool DockingPositions::isDocking(const Entity& ship) const
{
    return hasProcedure(dockingProcedures, ship.getIndex());
}

bool DockingPositions::isUndocking(const Entity& ship) const
{
    return hasProcedure(undockingProcedures, ship.getIndex());
}

bool DockingPositions::isDockingOrUndocking(const Entity& ship) const
{
    return isDocking(ship) || isUndocking(ship);
}

const DockingProcedure* DockingPositions::findDockingProcedure(const ut::uuid& id) const
{
    return findProcedure(dockingProcedures, id);
}

const DockingProcedure* DockingPositions::findUndockingProcedure(const ut::uuid& id) const
{
    return findProcedure(undockingProcedures, id);
}

void DockingPositions::update(float timeStep)
{
    moveDockingShips();
    moveUndockingShips();
    checkIdleShips(timeStep);
}

Entity* DockingPositions::validShip(const DockingProcedure& procedure) const
{
    if (procedure.dock < 0 || size_t(procedure.dock) >= docks.size())
        return nullptr;
    IScene* scene = getScene();
    if (!scene)
        return nullptr;
    Entity* ship = scene->getEntity(procedure.entityId);
    if (!ship || partnerOf(*ship) != station().getIndex() || !ship->findComponent<Velocity>())
        return nullptr;
    return ship;
}

void DockingPositions::moveDockingShips()
{
    std::vector<DockingProcedure> finished;
    for (const DockingProcedure& procedure : dockingProcedures)
    {
        Entity* ship = validShip(procedure);
        if (!ship)
        {
            finished.push_back(procedure);
            continue;
        }
        Velocity& velocity = *ship->findComponent<Velocity>();
        if (isAtDockEntrance(*ship, procedure.dock))
        {
            // Docked: the ship stays partnered with the station.
            setShipVelocity(*ship, velocity, glm::vec3(0.0f));
            finished.push_back(procedure);
            continue;
        }
        // Outside the light area the ship has to come closer by other means.
        if (!inLightArea(*ship, procedure.dock))
            continue;
        const glm::vec3 target = station().getMatrix().transformCoord(docks[size_t(procedure.dock)].position);
        const glm::vec3 toTarget = target - ship->getTranslation();
        const glm::vec3 heading = toTarget == glm::vec3(0.0f) ? glm::vec3(0.0f) : glm::normalize(toTarget);
        setShipVelocity(*ship, velocity, procedure.speed * heading);
    }
    removeFinished(dockingProcedures, finished);
}

void DockingPositions::moveUndockingShips()
{
    std::vector<DockingProcedure> finished;
    for (const DockingProcedure& procedure : undockingProcedures)
    {
        Entity* ship = validShip(procedure);
        if (!ship)
        {
            finished.push_back(procedure);
            continue;
        }
        const Dock& dock = docks[size_t(procedure.dock)];
        const Matrix& world = station().getMatrix();
        const glm::vec3 offset = ship->getTranslation() - world.transformCoord(dock.position);
        if (glm::dot(offset, offset) < procedure.distance * procedure.distance ||
            isAtDockEntrance(*ship, procedure.dock))
        {
            setShipVelocity(*ship, *ship->findComponent<Velocity>(),
                            procedure.speed * world.transformNormal(dock.direction));
            continue;
        }
        finished.push_back(procedure);
    }
    removeFinished(undockingProcedures, finished);
}

void DockingPositions::checkIdleShips(float timeStep)
{
    if (isOnClient())
        return;
    idleCheckTimer += timeStep;
    if (idleCheckTimer < idleCheckInterval)
        return;
    idleCheckTimer = 0.0f;

    std::map<ut::uuid, float> seen;
    for (int32_t index = 0; index < int32_t(docks.size()); ++index)
    {
        if (isDockInUse(index))
            continue;
        const Dock& dock = docks[size_t(index)];
        const ShapedBox area = dock.getLightArea();
        for (Entity* entity : entitiesNearLightArea(dock))
        {
            if (entity == getEntity() || !entity->findComponent<Plan>() ||
                entity->findComponent<DirectFlightPhysics>() || steeredByPlayer(*entity) || !meets(*entity, area))
                continue;
            const ut::uuid& id = entity->getIndex();
            seen[id] = 0.0f;
            // Ships that can fly away are given time; anything else is pushed out at once.
            if (entity->findComponent<Engine>() || entity->findComponent<Thrusters>())
            {
                const auto known = idleTimes.find(id);
                if (known == idleTimes.end() || known->second < maxIdleTime)
                    continue;
            }
            startUndocking(*entity, index, true);
        }
    }
    for (auto& [id, time] : seen)
    {
        const auto known = idleTimes.find(id);
        time = (known == idleTimes.end() ? 0.0f : known->second) + idleCheckInterval;
    }
    idleTimes = std::move(seen);
}

} // namespace cp
