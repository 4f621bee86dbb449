#include "common/components/spatial/boundingsphere.h"

#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "common/util/math/sphere.h"

namespace cp
{

BoundingSphere::BoundingSphere(Entity* entity)
    : BaseComponent(entity, Type, Slot), sphere(std::make_unique<Sphere>())
{
}

BoundingSphere::BoundingSphere(const BoundingSphere& other)
    : BaseComponent(other), PlanChangeCallbackReceiver(other), Position::CallbackReceiver(other),
      sphere(std::make_unique<Sphere>(*other.sphere))
{
}

BoundingSphere::~BoundingSphere() = default;

float BoundingSphere::getRadius() const
{
    return sphere->radius;
}

void BoundingSphere::setRadius(float radius)
{
    sphere->radius = radius;
}

void BoundingSphere::recompute()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    if (const Plan* plan = entity->findComponent<Plan>())
    {
        *sphere = plan->getBoundingSphere();
        sphere->center = entity->getMatrix().transformCoord(sphere->center);
    }
    else
    {
        sphere->center = entity->getTranslation();
    }
}

void BoundingSphere::connect()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    if (Plan* plan = entity->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
    Position* position = entity->getComponent<Position>();
    position->translationReceivers.add(this, 0);
    position->orientationReceivers.add(this, 0);
}

BoundingSphere* BoundingSphere::clone() const
{
    return new BoundingSphere(*this);
}

void BoundingSphere::onPlanChanged(Plan&, bool)
{
    recompute();
}

void BoundingSphere::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

void BoundingSphere::onTranslationChanged(Position&)
{
    recompute();
}

void BoundingSphere::onOrientationChanged(Position&)
{
    recompute();
}

} // namespace cp
