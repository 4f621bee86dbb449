#pragma once

#include "common/entity/plan/blockplanitem.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/work/workpacket.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class BlockPlan;
template <typename T>
class BspTree;

// Background work on a private copy of a plan's items, taken on the owning
// thread at construction; the live plan is never read again. Kinds supply run()
// and turn the copy into a plan (preparePlan) or take the raw items (getItems)
// on the worker. cancel() may come from the owner at any time and frees the copy.
class PlanBasedWorkPacket : public ut::WorkPacket
{
public:
    explicit PlanBasedWorkPacket(const BlockPlan& plan);

    // Builds a plan from the copied items (an empty plan once they are taken or
    // freed), keeps it as the prepared plan and returns it.
    virtual std::shared_ptr<BlockPlan> preparePlan();
    // Exchanges the copied items with out; the items still link into the source plan.
    void getItems(std::vector<BlockPlanItem>& out);
    void cancel() override;
    // The plan that preparePlan built; null before. Read once the packet is finished.
    const std::shared_ptr<BlockPlan>& getPreparedPlan() const { return preparedPlan; }

protected:
    // Guards the items and the prepared plan.
    ut::TrackedMutex<std::mutex> itemsMutex;
    std::shared_ptr<BlockPlan> preparedPlan;
    // Recorded only for a non-empty copy; used only for the root's position.
    const BlockPlanItem* sourceRoot = nullptr;
    const BlockPlanItem* sourceStart = nullptr;
    std::vector<BlockPlanItem> items;
};

// Builds an index BSP tree over the plan's blocks, optionally only over one
// block type and one material (-1 accepts all). The owner reads tree once the
// packet is finished.
class BuildBspTreeWorkPacket : public PlanBasedWorkPacket
{
public:
    BuildBspTreeWorkPacket(const BlockPlan& plan, int32_t blockType, int32_t material);

    void run() override;

    int32_t blockTypeFilter = -1;
    int32_t materialFilter = -1;
    std::shared_ptr<BspTree<int>> tree;
};
