#include "common/components/combat/torpedo.h"

#include "common/components/combat/shotintersection.h"
#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/shield.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"
#include "common/world/rules/gamesettings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace cp
{

namespace
{

// The frame times of the two programs, seconds.
constexpr float ClientFrameTime = 1.0f / 60.0f;
constexpr float ServerFrameTime = 0.05f;

// The torpedo's entity position in single precision.
glm::vec3 torpedoPoint(const Entity& entity)
{
    return glm::vec3(entity.getPreciseTranslation());
}

} // namespace

Torpedo::Torpedo(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void Torpedo::setShootingCraft(const ut::uuid& craft)
{
    if (craft == shootingCraft)
        return;
    shootingCraft = craft;
    markForSync(true);
}

void Torpedo::setCollisionWithParent(bool collision)
{
    if (collision == collisionWithParent)
        return;
    collisionWithParent = collision;
    markForSync(true);
}

void Torpedo::detonate()
{
    if (detonated)
        return;
    detonated = true;
    torpedoTemplate.shieldPenetration = false;
    torpedoTemplate.hullDamage *= 0.5f;
    torpedoTemplate.shieldDamage *= 0.5f;
}

void Torpedo::postInitialize()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    installHooks();
    applySpeed();

    // Both programs compute it alike: a double power with the float third.
    bodyScale = float(std::pow(double(2.0f * torpedoTemplate.size), double(1.0f / 3.0f)));
    resizeBoundingBox();
}

void Torpedo::onAddedToScene()
{
    // The owner knows its faction's kind only once the entity is in the scene.
    applySpeed();
}

void Torpedo::applySpeed()
{
    Entity* entity = getEntity();
    float speedFactor = 1.0f;
    if (entity->isAIOwned())
    {
        // 0.4 of the speed on the easiest difficulty, full speed from Veteran up.
        const float difficulty = float(GameSettings::current()->difficulty);
        speedFactor = 0.4f + 0.6f * std::min(std::max((difficulty + 3.0f) / 3.0f, 0.0f), 1.0f);
    }
    entity->getComponent<DirectFlightPhysics>()->maxVelocity = speedFactor * torpedoTemplate.maxVelocity;
}

void Torpedo::installHooks()
{
    ShotIntersection* shot = getEntity()->findComponent<ShotIntersection>();
    if (!shot)
        return;

    shot->hullTest = [this](const IShotIntersection&, const Intersection& hull, int32_t& block, glm::vec3& point)
    {
        const Entity* own = getEntity();
        if (hull.getEntity() == own)
            return false;
        const glm::vec3 origin = torpedoPoint(*own);
        if (!detonated)
            return hull.intersectRay(Ray(origin, own->getLook() * lastStepDistance), block, point);
        if (!hull.intersectsSphere(Sphere(origin, torpedoTemplate.explosionRadius)))
            return false;
        const Entity* hit = hull.getEntity();
        block = hit ? hit->getRootBlockIndex() : -1;
        point = origin;
        return true;
    };

    shot->shieldTest = [this](const IShotIntersection&, const Shield& shield, glm::vec3& point)
    {
        const Entity* own = getEntity();
        if (shield.getEntity() == own)
            return false;
        const glm::vec3 origin = torpedoPoint(*own);
        if (detonated)
        {
            point = origin;
            return shield.intersectsSphere(Sphere(origin, torpedoTemplate.explosionRadius));
        }
        return shield.intersectRay(Ray(origin, own->getLook() * lastStepDistance), point);
    };

    shot->candidateSearch = [](const IShotIntersection& self, std::vector<Entity*>& candidates, IScene* scene)
    {
        if (!scene)
            return false;
        Sphere sphere = self.getSphere();
        sphere.radius += 5.0f;
        const std::vector<Entity*> found = scene->getEntitiesInSphere(sphere);
        candidates.insert(candidates.end(), found.begin(), found.end());
        return !found.empty();
    };
}

void Torpedo::resizeBoundingBox()
{
    Entity* entity = getEntity();
    BoundingBox* box = entity ? entity->findComponent<BoundingBox>() : nullptr;
    if (!box)
        return;
    const float width = 0.8f * bodyScale + 0.2f * lastStepDistance;
    box->setCenter(glm::vec3(0.0f));
    box->setSize(glm::vec3(width, width, 4.0f * bodyScale + lastStepDistance));
}

void Torpedo::onSceneChanged(IScene*, IScene*)
{
    if (Entity* entity = getEntity())
        if (ShotIntersection* shot = entity->findComponent<ShotIntersection>())
            shot->registerForShotCollisions();
    registerForUpdate();
}

void Torpedo::update(float timeStep)
{
    Entity* entity = getEntity();
    if (!entity)
        return;

    if (ShotIntersection* shot = entity->findComponent<ShotIntersection>())
    {
        shot->position = entity->getTranslation();
        shot->ignoredEntity = collisionWithParent ? ut::uuid() : shootingCraft;
        shot->shieldPenetration = torpedoTemplate.shieldPenetration;
        if (detonated)
        {
            shot->areaHit = true;
            shot->sphere = Sphere(shot->position, torpedoTemplate.explosionRadius);
        }
        else
        {
            shot->sphere = Sphere(shot->position, lastStepDistance);
        }
    }

    if (Velocity* velocity = entity->findComponent<Velocity>())
    {
        lastStepDistance = float(velocity->getSpeed() * double(timeStep));
        flownDistance += lastStepDistance;
    }

    // The client's copy waits for the server's deletion.
    if (flownDistance > torpedoTemplate.reach)
    {
        const LockedScene locked = getLockedScene();
        if (locked.scene && !locked.scene->isOnClient())
        {
            std::lock_guard lock(*locked.mutex);
            locked.scene->setForDeletion(entity, 0);
        }
    }

    if (BoundingSphere* sphere = entity->findComponent<BoundingSphere>())
    {
        const IScene* scene = getScene();
        const float frameTime = scene && scene->isOnClient() ? ClientFrameTime : ServerFrameTime;
        const float frames = timeStep / frameTime;
        const float margin = frames > 1.0f ? 2.0f * frames : 2.0f;
        sphere->setRadius(0.5f * lastStepDistance + margin);
    }

    resizeBoundingBox();
}

void Torpedo::serialize(IOutDataStream& out) const
{
    torpedoTemplate.serialize(out);
    out << shootingCraft << flownDistance << collisionWithParent << intendedTargetFaction
        << firedByAIControlledPlayerShip;
}

void Torpedo::deserialize(IInDataStream& in)
{
    torpedoTemplate.deserialize(in);
    in >> shootingCraft >> flownDistance >> collisionWithParent >> intendedTargetFaction >>
        firedByAIControlledPlayerShip;
}

void Torpedo::writeUpdate(IOutDataStream& out) const
{
    out << shootingCraft << flownDistance << collisionWithParent;
}

void Torpedo::readUpdate(IInDataStream& in)
{
    in >> shootingCraft >> flownDistance >> collisionWithParent;
}

void Torpedo::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    torpedoTemplate.toTable(row, "");
    row.set<ut::uuid>("shooting_craft", shootingCraft);
    row.set<float>("flown_distance", flownDistance);
    row.set<bool>("collision_with_parent", collisionWithParent);
    row.set<int>("intended_target_faction", intendedTargetFaction);
    row.set<bool>("fired_by_ai_controlled_player_ship", firedByAIControlledPlayerShip);
}

void Torpedo::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    torpedoTemplate.fromTable(row, "");
    shootingCraft = row.get<ut::uuid>("shooting_craft", ut::uuid());
    flownDistance = row.get<float>("flown_distance", 0.0f);
    collisionWithParent = row.get<bool>("collision_with_parent", false);
    intendedTargetFaction = row.get<int>("intended_target_faction", 0);
    firedByAIControlledPlayerShip = row.get<bool>("fired_by_ai_controlled_player_ship", false);
}

} // namespace cp
