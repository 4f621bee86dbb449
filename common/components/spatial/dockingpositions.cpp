#include "common/components/spatial/dockingpositions.h"

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/intersection.h"
#include "common/components/systems/transporter.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/matrix.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"
#include "common/util/random.h"

#include <glm/common.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace cp
{

namespace
{

constexpr int dockBlockType = 11;
// Hull, blank hull, cargo bay, crew quarters: blocks next to which ships may wait.
constexpr int hullBlockTypes[] = {1, 2, 5, 6};

constexpr uint64_t dockBytes = 24;
constexpr uint64_t procedureBytes = 28;

// Reads a list count and checks it against the bytes left before anything
// is allocated for it.
size_t readCount(IInDataStream& in, uint64_t recordBytes)
{
    int32_t count = 0;
    in >> count;
    if (count < 0)
        throw std::runtime_error("docking positions stream holds a negative count: " + std::to_string(count));
    in.requireRemaining(uint64_t(count) * recordBytes);
    return size_t(count);
}

void writeProcedures(IOutDataStream& out, const std::vector<DockingProcedure>& procedures)
{
    out << int32_t(procedures.size());
    for (const DockingProcedure& procedure : procedures)
        out << procedure.entityId << procedure.dock << procedure.distance << procedure.speed;
}

std::vector<DockingProcedure> readProcedures(IInDataStream& in)
{
    std::vector<DockingProcedure> procedures(readCount(in, procedureBytes));
    for (DockingProcedure& procedure : procedures)
        in >> procedure.entityId >> procedure.dock >> procedure.distance >> procedure.speed;
    return procedures;
}

} // namespace

DockingPositions::Dock::Dock(const glm::vec3& position, const glm::vec3& direction)
    : position(position), direction(direction)
{
}

ShapedBox DockingPositions::Dock::getEntranceBox() const
{
    return ShapedBox(Box(position + 11.0f * direction, glm::vec3(20.0f)));
}

ShapedBox DockingPositions::Dock::getApproachBox() const
{
    return ShapedBox(Box(position + 81.0f * direction, glm::abs(direction) * 100.0f + 60.0f));
}

ShapedBox DockingPositions::Dock::getLightArea() const
{
    return ShapedBox(Box(position + 200.0f * direction, glm::abs(direction) * 340.0f + 60.0f));
}

void DockingPositions::Dock::serialize(IOutDataStream& out) const
{
    out << position << direction;
}

void DockingPositions::Dock::deserialize(IInDataStream& in)
{
    glm::vec3 readPosition, readDirection;
    in >> readPosition >> readDirection;
    position = readPosition;
    direction = readDirection;
}

DockingPositions::DockingPositions(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void DockingPositions::serialize(IOutDataStream& out) const
{
    out << alwaysDocked << int32_t(docks.size());
    for (const Dock& dock : docks)
        dock.serialize(out);
    writeProcedures(out, dockingProcedures);
    writeProcedures(out, undockingProcedures);
}

void DockingPositions::deserialize(IInDataStream& in)
{
    bool readAlwaysDocked = false;
    in >> readAlwaysDocked;
    std::vector<Dock> readDocks(readCount(in, dockBytes));
    for (Dock& dock : readDocks)
        dock.deserialize(in);
    std::vector<DockingProcedure> readDocking = readProcedures(in);
    std::vector<DockingProcedure> readUndocking = readProcedures(in);

    alwaysDocked = readAlwaysDocked;
    docks = std::move(readDocks);
    dockingProcedures = std::move(readDocking);
    undockingProcedures = std::move(readUndocking);
}

void DockingPositions::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void DockingPositions::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void DockingPositions::connect()
{
    station().getComponent<Plan>()->addChangeReceiver(0, this);
}

void DockingPositions::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

DockingPositions* DockingPositions::clone() const
{
    return new DockingPositions(*this);
}

void DockingPositions::onPlanChanged(Plan&, bool)
{
}

void DockingPositions::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    docks.clear();
    const BlockPlan::ItemList& found = plan.getPlan().getBlocksByType(dockBlockType);
    std::vector<const BlockPlanItem*> dockBlocks(found.begin(), found.end());
    std::sort(dockBlocks.begin(), dockBlocks.end(),
              [](const BlockPlanItem* a, const BlockPlanItem* b) { return a->index < b->index; });

    BspTree* tree = nullptr;
    const auto isFree = [&](const Dock& candidate) {
        if (!tree)
            tree = station().getComponent<BspTree>();
        const ShapedBox approach = candidate.getApproachBox();
        if (tree->intersectsBox(approach, -1))
            return false;
        return std::none_of(docks.begin(), docks.end(),
                            [&](const Dock& accepted) { return accepted.getApproachBox().overlaps(approach); });
    };

    for (const BlockPlanItem* item : dockBlocks)
    {
        if (docks.size() >= maxDocks)
            break;
        const ShapedBox& box = item->block.getBox();
        const glm::vec3 center = box.center();
        const glm::vec3 look = box.getLook().toVector();
        // The extent along x, whichever way the dock faces.
        const float reach = (box.upper.x - box.lower.x) / 2.0f + 0.5f;
        for (const Dock& candidate : {Dock(center + reach * look, look), Dock(center - reach * look, -look)})
        {
            if (isFree(candidate))
            {
                docks.push_back(candidate);
                break;
            }
        }
    }
    markForSync(true);
}

Entity& DockingPositions::station() const
{
    Entity* entity = getEntity();
    if (!entity)
        throw std::logic_error("DockingPositions needs an entity");
    return *entity;
}

std::vector<Entity*> DockingPositions::entitiesNearLightArea(const Dock& dock) const
{
    IScene* scene = getScene();
    if (!scene)
        return {};
    Sphere sphere = dock.getLightArea().boundingSphere();
    sphere.center = station().getMatrix().transformCoord(sphere.center);
    return scene->getEntitiesInSphere(sphere);
}

bool DockingPositions::meets(Entity& entity, const ShapedBox& box) const
{
    const Matrix& stationMatrix = station().getMatrix();
    const Matrix& entityMatrix = entity.getMatrix();
    const ShapedBox bounds(static_cast<const Box&>(*entity.getComponent<BoundingBox>()));
    return intersects(bounds, entityMatrix, box, stationMatrix);
}

bool DockingPositions::withinTransporterRange(Entity& entity) const
{
    const Transporter* transporter = entity.findComponent<Transporter>();
    if (!transporter || !(transporter->range > 0.0f))
        return false;
    const Intersection* own = station().findComponent<Intersection>();
    const Intersection* other = entity.findComponent<Intersection>();
    if (!own || !other)
        return false;
    return own->getDistance(*other) < transporter->range;
}

bool DockingPositions::isDocked(Entity& entity) const
{
    if (alwaysDocked)
        return true;
    return withinTransporterRange(entity) || atAnyEntrance(entity);
}

bool DockingPositions::atAnyEntrance(Entity& entity) const
{
    for (int32_t dock = 0; dock < int32_t(docks.size()); ++dock)
    {
        if (isAtDockEntrance(entity, dock))
            return true;
    }
    return false;
}

bool DockingPositions::isDockFree(int32_t dock, const Entity* except) const
{
    if (isDockInUse(dock))
        return false;
    const Dock& checked = docks.at(size_t(dock));
    const ShapedBox area = checked.getLightArea();
    for (Entity* entity : entitiesNearLightArea(checked))
    {
        if (entity == getEntity() || entity == except)
            continue;
        if (!entity->findComponent<Plan>() || entity->findComponent<DirectFlightPhysics>())
            continue;
        if (meets(*entity, area))
            return false;
    }
    return true;
}

bool DockingPositions::inLightArea(Entity& entity, int32_t dock) const
{
    return meets(entity, docks.at(size_t(dock)).getLightArea());
}

bool DockingPositions::isAtDockEntrance(Entity& entity, int32_t dock) const
{
    return meets(entity, docks.at(size_t(dock)).getEntranceBox());
}

bool DockingPositions::isDockInUse(int32_t dock) const
{
    const auto uses = [dock](const DockingProcedure& procedure) { return procedure.dock == dock; };
    return std::any_of(dockingProcedures.begin(), dockingProcedures.end(), uses) ||
           std::any_of(undockingProcedures.begin(), undockingProcedures.end(), uses);
}

void DockingPositions::deleteRemovableObstacles()
{
    if (isOnClient())
        return;
    for (const Dock& dock : docks)
    {
        const ShapedBox area = dock.getLightArea();
        for (Entity* entity : entitiesNearLightArea(dock))
        {
            if (entity == getEntity())
                continue;
            const EntityType* type = entity->findComponent<EntityType>();
            if (!type || !(type->is(EntityType::Asteroid) || type->is(EntityType::Wreckage)))
                continue;
            if (!meets(*entity, area))
                continue;
            const LockedScene locked = getLockedScene();
            if (!locked.scene)
                return;
            ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
            locked.scene->setForDeletion(entity, 0);
        }
    }
}

glm::vec3 DockingPositions::getRandomDockingPosition(float radius) const
{
    Entity& self = station();
    const Matrix& world = self.getMatrix();
    const BlockPlan& plan = self.getComponent<Plan>()->getPlan();

    std::vector<glm::vec3> candidates;
    for (int type : hullBlockTypes)
    {
        for (const BlockPlanItem* item : plan.getBlocksByType(type))
        {
            if (item->children.empty())
                continue;
            const ShapedBox& box = item->block.getBox();
            const glm::vec3 center = box.center();
            const float x = box.size().x / 2.0f + 3.0f + radius;
            const float z = box.size().z / 2.0f + 3.0f + radius;
            for (const glm::vec3& offset : {glm::vec3(x, 0.0f, 0.0f), glm::vec3(-x, 0.0f, 0.0f),
                                            glm::vec3(0.0f, 0.0f, z), glm::vec3(0.0f, 0.0f, -z)})
                candidates.push_back(world.transformCoord(center + offset));
        }
    }

    std::vector<glm::vec3> order;
    order.reserve(candidates.size());
    while (!candidates.empty())
    {
        const int pick = ut::random().getInt(0, int(candidates.size()) - 1);
        order.push_back(candidates[size_t(pick)]);
        candidates.erase(candidates.begin() + pick);
    }

    if (IScene* scene = getScene())
    {
        for (const glm::vec3& point : order)
        {
            const std::vector<Entity*> near = scene->getEntitiesInSphere(Sphere(point, radius + 1.0f));
            if (near.size() == 1 && near.front() == &self)
                return point;
        }
    }
    throw std::runtime_error("No free docking positions found for station");
}

} // namespace cp
