#include "common/components/crew/mineablematerial.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/entity/plan/plan.h"

#include <vector>

namespace cp
{

MineableMaterial::MineableMaterial(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void MineableMaterial::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
}

void MineableMaterial::onPlanChanged(Plan& plan, bool)
{
    recompute(plan.getPlan());
}

void MineableMaterial::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

void MineableMaterial::recompute(const BlockPlan& plan)
{
    resources = Resources();
    std::vector<double> totals(Material::count, 0.0);
    for (const BlockPlanItem& item : plan.getItems())
    {
        const std::vector<double> cost = item.block.getResourceCost();
        const double yield = item.block.getBlockType().yieldFactor;
        for (size_t i = 0; i < totals.size() && i < cost.size(); ++i)
            totals[i] += cost[i] * yield;
    }
    resources.fromDoubles(totals);
}

Material MineableMaterial::getMineableMaterial() const
{
    int64_t best = 0;
    Material result;
    for (const Material& material : Material::getMaterials())
        if (resources[material] > best)
        {
            best = resources[material];
            result = material;
        }
    return result;
}

Material MineableMaterial::getLowestMineableMaterial() const
{
    for (const Material& material : Material::getMaterials())
        if (resources[material] > 0)
            return material;
    return Material();
}

void MineableMaterial::setObviouslyMineable(bool value)
{
    if (value == obviouslyMineable)
        return;
    obviouslyMineable = value;
    markForSync(true);
}

void MineableMaterial::serialize(IOutDataStream& out) const
{
    out << obviouslyMineable;
}

void MineableMaterial::deserialize(IInDataStream& in)
{
    in >> obviouslyMineable;
}

void MineableMaterial::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<bool>("obviously_mineable", obviouslyMineable);
}

void MineableMaterial::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    obviouslyMineable = row.get<bool>("obviously_mineable", true);
}

} // namespace cp
