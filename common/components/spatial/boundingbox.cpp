#include "common/components/spatial/boundingbox.h"

#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"

namespace cp
{

BoundingBox::BoundingBox(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void BoundingBox::connect()
{
    Entity* entity = getEntity();
    if (Plan* plan = entity ? entity->findComponent<Plan>() : nullptr)
        plan->addChangeReceiver(0, this);
}

BoundingBox* BoundingBox::clone() const
{
    return new BoundingBox(nullptr);
}

void BoundingBox::onPlanChanged(Plan& plan, bool)
{
    static_cast<Box&>(*this) = plan.getBoundingBox();
}

void BoundingBox::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

} // namespace cp
