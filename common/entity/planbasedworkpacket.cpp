#include "common/entity/planbasedworkpacket.h"

#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blockplanbsptree.h"
#include "common/util/diagnostics/log.h"

#include <typeinfo>

PlanBasedWorkPacket::PlanBasedWorkPacket(const BlockPlan& plan) : items(plan.getItems())
{
    if (!items.empty())
    {
        sourceRoot = plan.getRoot();
        sourceStart = plan.getItems().data();
    }
}

std::shared_ptr<BlockPlan> PlanBasedWorkPacket::preparePlan()
{
    ut::TimedLockGuard guard(itemsMutex, "std::shared_ptr<BlockPlan> PlanBasedWorkPacket::preparePlan()", "mutex");
    if (items.empty())
    {
        preparedPlan = std::make_shared<BlockPlan>();
    }
    else
    {
        // The copies still link into the source array; the plan shifts every link,
        // and the root, from there onto the taken vector.
        preparedPlan =
            std::make_shared<BlockPlan>(std::move(items), const_cast<BlockPlanItem*>(sourceRoot), sourceStart);
    }
    if (!items.empty())
        ut::err << typeid(*this).name() << ": items didn't get cleared!" << std::endl;
    return preparedPlan;
}

void PlanBasedWorkPacket::getItems(std::vector<BlockPlanItem>& out)
{
    ut::TimedLockGuard guard(itemsMutex, "void PlanBasedWorkPacket::getItems(std::vector<BlockPlanItem>&)", "mutex");
    items.swap(out);
}

void PlanBasedWorkPacket::cancel()
{
    ut::WorkPacket::cancel();
    ut::TimedLockGuard guard(itemsMutex, "virtual void PlanBasedWorkPacket::cancel()", "mutex");
    items.clear();
}

BuildBspTreeWorkPacket::BuildBspTreeWorkPacket(const BlockPlan& plan, int32_t blockType, int32_t material)
    : PlanBasedWorkPacket(plan), blockTypeFilter(blockType), materialFilter(material)
{
}

void BuildBspTreeWorkPacket::run()
{
    std::vector<BlockPlanItem> taken;
    getItems(taken);
    auto accept = [this](const BlockPlanItem& item)
    {
        if (blockTypeFilter != -1 && item.block.getBlockTypeNumber() != blockTypeFilter)
            return false;
        return materialFilter == -1 || item.block.getMaterial().value() == materialFilter;
    };
    auto built = std::make_shared<BspTree<int>>();
    built->build(true, taken, [](const BlockPlanItem& item) { return item.index; }, accept);
    tree = std::move(built);
}
