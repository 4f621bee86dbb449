#include "common/components/combat/torpedoai.h"

#include "common/components/combat/torpedo.h"
#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace cp
{

namespace
{

// Seconds of flight before the torpedo aims at its target.
constexpr float AimingDelay = 0.5f;
// Seconds of the reaction to a miss: one straight on, then three at half speed.
constexpr float MissReaction = 4.0f;
constexpr float StraightAfterMiss = 3.0f;

// The fraction of the torpedo's maximum speed; 0 without a maximum.
float speedFraction(float speed, float maxVelocity)
{
    return maxVelocity > 0.0f ? speed / maxVelocity : 0.0f;
}

} // namespace

TorpedoAI::TorpedoAI(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void TorpedoAI::setDriftTime(float seconds)
{
    driftTime = seconds;
    originalDriftTime = seconds;
}

void TorpedoAI::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void TorpedoAI::update(float timeStep)
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    DirectFlightPhysics* flight = entity->getComponent<DirectFlightPhysics>();
    const Torpedo* torpedo = entity->getComponent<Torpedo>();
    ControlUnit* unit = entity->getComponent<ControlUnit>();

    if (driftTime > 0.0f)
    {
        driftTime -= timeStep;
        if (driftTime <= 0.0f)
        {
            // Keep the ejection speed once the engine takes over.
            flight->drifting = false;
            desiredVelocity = speedFraction(glm::length(entity->getVelocity()), torpedo->torpedoTemplate.maxVelocity);
        }
    }
    else
    {
        steer(timeStep);
    }
    unit->setDesiredVelocity(desiredVelocity);
}

void TorpedoAI::steer(float timeStep)
{
    Entity* entity = getEntity();
    Torpedo* torpedo = entity->getComponent<Torpedo>();
    ControlUnit* unit = entity->getComponent<ControlUnit>();
    const IScene* scene = getScene();

    flightTime += timeStep;
    missTimer = std::max(missTimer - timeStep, 0.0f);
    unit->setControlActions(0, 0);
    const float speedCap = missTimer > 0.0f && missTimer <= StraightAfterMiss ? 0.5f : 1.0f;
    const glm::vec3 position = entity->getTranslation();

    if (!target.isNil() && flightTime > AimingDelay)
    {
        const Entity* aimed = scene ? scene->getEntity(target) : nullptr;
        if (!aimed)
        {
            target = ut::uuid();
        }
        else if (!(missTimer > StraightAfterMiss && missTimer <= MissReaction))
        {
            const glm::vec3 aim = aimPoint(*aimed);
            // Its desired velocity gives way to the AI's own below.
            unit->flyToLocation(aim, 0.0f);
            const float forward = glm::dot(aim - position, entity->getLook());
            if (lastForwardDistance > 0.0f && forward < 0.0f)
            {
                missTimer = MissReaction;
                if (glm::distance(position, aim) < torpedo->torpedoTemplate.explosionRadius)
                    torpedo->detonate();
            }
            lastForwardDistance = forward;
        }
    }

    // Clear of the launching craft, the torpedo may hit it too.
    const Entity* shooter = scene ? scene->getEntity(torpedo->getShootingCraft()) : nullptr;
    const BoundingSphere* sphere = shooter ? shooter->findComponent<BoundingSphere>() : nullptr;
    if (sphere)
    {
        const Sphere& around = sphere->getSphere();
        if (glm::distance(position, around.center) > 1.5f * around.radius)
            torpedo->setCollisionWithParent(true);
    }
    else if (flightTime > AimingDelay)
    {
        torpedo->setCollisionWithParent(true);
    }

    const TorpedoTemplate& data = torpedo->torpedoTemplate;
    desiredVelocity = data.maxVelocity > 0.0f
                          ? std::min(desiredVelocity + (data.acceleration / data.maxVelocity) * timeStep, speedCap)
                          : 0.0f;
}

glm::vec3 TorpedoAI::aimPoint(const Entity& aimed) const
{
    if (const Plan* plan = aimed.findComponent<Plan>(); plan && plan->numBlocks() > 0)
    {
        // Each torpedo keeps its own block, so a salvo spreads over the target.
        const auto& items = plan->getItems();
        const BlockPlanItem& item = items[size_t(getEntity()->getIndex().secondWord() % items.size())];
        const ShapedBox& box = item.block.getBox();
        return aimed.getOrientation().transformCoord((box.lower + box.upper) / 2.0f);
    }
    if (const BoundingBox* box = aimed.findComponent<BoundingBox>())
        return aimed.getOrientation().transformCoord(box->center());
    return aimed.getTranslation();
}

void TorpedoAI::serialize(IOutDataStream& out) const
{
    out << state << target << driftTime;
}

void TorpedoAI::deserialize(IInDataStream& in)
{
    in >> state >> target >> driftTime;
}

void TorpedoAI::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>("state", state);
    row.set<ut::uuid>("target", target);
    row.set<float>("drift_time", driftTime);
}

void TorpedoAI::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    state = row.get<int>("state", 0);
    target = row.get<ut::uuid>("target", ut::uuid());
    driftTime = row.get<float>("drift_time", 0.0f);
}

} // namespace cp
