#pragma once

#include "common/entity/planbasedworkpacket.h"

#include <memory>

class BlockStatistics;

namespace cp
{

// Measures a copy of a plan away from its owner: the statistics, a BSP tree of
// block indices and whether every block is holographic. The plan component
// makes one after a change and hands the finished packet to its receivers,
// which read the results and the two flags of the change that caused it.
class PlanStatsWorkPacket : public PlanBasedWorkPacket
{
public:
    // An empty plan; both change flags false.
    PlanStatsWorkPacket();
    // Copies the plan's items on the calling thread.
    PlanStatsWorkPacket(const BlockPlan& plan, bool allBlocksChanged, bool byBuilding);

    void run() override;

    bool allBlocksChanged = false;
    bool byBuilding = false;

    // Results, valid once the packet is finished.
    bool allHolographic = false;
    std::shared_ptr<const BlockStatistics> statistics;
    std::shared_ptr<::BspTree<int>> bspTree;

    // What the run computes.
    bool computeStatistics = true;
    bool buildBspTree = true;
};

} // namespace cp
