#include "common/entity/plan/planmaxdurability.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"

namespace cp
{

PlanMaxDurability::PlanMaxDurability(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void PlanMaxDurability::setFactor(float value)
{
    factor = value;
    updateHull(true);
}

void PlanMaxDurability::updateHull(bool withMaximum)
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    Durability* durability = entity->getComponent<Durability>();
    Plan* plan = entity->getComponent<Plan>();
    const std::shared_ptr<const BlockStatistics> statistics = plan->getStatistics();
    const double limit = double(factor) * (statistics ? statistics->durability : 0.0);
    if (withMaximum)
        durability->setMaxDurability(limit);
    if (!plan->empty() && durability->getDurability() > limit)
        durability->setDurability(limit);
}

void PlanMaxDurability::connect()
{
    Plan* plan = getEntity()->getComponent<Plan>();
    plan->addChangeReceiver(0, static_cast<PlanChangeCallbackReceiver*>(this));
    plan->addBuildReceiver(0, static_cast<PlanBuildCallbackReceiver*>(this));
}

void PlanMaxDurability::serialize(IOutDataStream& out) const
{
    out << factor;
}

void PlanMaxDurability::deserialize(IInDataStream& in)
{
    in >> factor;
}

void PlanMaxDurability::writeUpdate(IOutDataStream& out) const
{
    out << factor;
}

void PlanMaxDurability::readUpdate(IInDataStream& in)
{
    in >> factor;
    updateHull(true);
}

void PlanMaxDurability::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("factor", factor);
}

void PlanMaxDurability::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    factor = row.get("factor", 1.0f);
}

PlanMaxDurability* PlanMaxDurability::clone() const
{
    return new PlanMaxDurability(*this);
}

void PlanMaxDurability::onPlanChanged(Plan&, bool)
{
}

void PlanMaxDurability::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket& work)
{
    updateHull(work.allBlocksChanged || work.byBuilding);
}

void PlanMaxDurability::onDamaged(Durability&, double, DamageSource, DamageType, const ut::uuid&)
{
    updateHull(false);
}

void PlanMaxDurability::onHealed(Durability&, double, const ut::uuid&)
{
    updateHull(false);
}

void PlanMaxDurability::onBlocksRemove(Plan&, const std::vector<BlockPlanItem*>&)
{
}

void PlanMaxDurability::onBlocksRemoved(Plan&, const std::vector<int32_t>&)
{
}

void PlanMaxDurability::onBlocksAdded(Plan&, const std::vector<BlockPlanItem*>&, bool)
{
}

void PlanMaxDurability::onPlanModifiedByBuilding(Plan&)
{
}

} // namespace cp
