#include "common/components/combat/shotintersection.h"

#include "common/entity/entity.h"
#include "common/entity/iscene.h"

#include <mutex>

namespace cp
{

ShotIntersection::ShotIntersection(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

ShotIntersection* ShotIntersection::clone() const
{
    return new ShotIntersection(nullptr);
}

void ShotIntersection::registerForShotCollisions()
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene || !locked.mutex)
        return;
    std::lock_guard lock(*locked.mutex);
    locked.scene->addShotIntersection(this);
}

void ShotIntersection::unregisterFromShotCollisions()
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene || !locked.mutex)
        return;
    std::lock_guard lock(*locked.mutex);
    locked.scene->removeShotIntersection(this);
}

void ShotIntersection::onHullHit(Plan& plan, BlockPlanItem& block, const glm::vec3& point)
{
    hullHitReceivers.notify([&](HullHitCallbackReceiver& r) { r.onHullHit(*this, plan, block, point); });
}

void ShotIntersection::onShieldHit(Shield& shield, const glm::vec3& point)
{
    shieldHitReceivers.notify([&](ShieldHitCallbackReceiver& r) { r.onShieldHit(*this, shield, point); });
}

void ShotIntersection::onEntityHit(Entity& entity, const glm::vec3& point)
{
    entityHitReceivers.notify([&](EntityHitCallbackReceiver& r) { r.onEntityHit(*this, entity, point); });
}

bool ShotIntersection::testHullHit(const Intersection& hull, int32_t& block, glm::vec3& point) const
{
    return hullTest ? hullTest(*this, hull, block, point) : false;
}

bool ShotIntersection::testShieldHit(const Shield& shield, glm::vec3& point) const
{
    return shieldTest ? shieldTest(*this, shield, point) : false;
}

bool ShotIntersection::findCandidates(std::vector<Entity*>& candidates, IScene* scene) const
{
    return candidateSearch ? candidateSearch(*this, candidates, scene) : false;
}

bool ShotIntersection::isActive() const
{
    const Entity* entity = getEntity();
    return active && !(entity && entity->markedForDeletion);
}

} // namespace cp
