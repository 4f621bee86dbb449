#include "common/entity/plan/planstatsworkpacket.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blockplanbsptree.h"
#include "common/entity/plan/blocktyperegistry.h"

namespace cp
{

PlanStatsWorkPacket::PlanStatsWorkPacket() : PlanBasedWorkPacket(BlockPlan())
{
}

PlanStatsWorkPacket::PlanStatsWorkPacket(const BlockPlan& plan, bool allBlocksChanged, bool byBuilding)
    : PlanBasedWorkPacket(plan), allBlocksChanged(allBlocksChanged), byBuilding(byBuilding)
{
}

void PlanStatsWorkPacket::run()
{
    const std::shared_ptr<BlockPlan> plan = preparePlan();

    std::shared_ptr<const BlockStatistics> newStatistics;
    if (computeStatistics)
        newStatistics = std::make_shared<const BlockStatistics>(*plan->getStatistics());

    std::shared_ptr<BspTree<int>> newTree;
    if (buildBspTree)
        newTree = gut::indexBspTreePtr(plan->getItems(), true);

    bool holographic = true;
    for (const BlockPlanItem& item : plan->getItems())
    {
        if (item.block.getBlockType().matter != 2)
        {
            holographic = false;
            break;
        }
    }

    allHolographic = holographic;
    statistics = std::move(newStatistics);
    bspTree = std::move(newTree);
}

} // namespace cp
