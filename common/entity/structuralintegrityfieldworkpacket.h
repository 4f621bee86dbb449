#pragma once

#include "common/util/work/workpacket.h"

#include <cstdint>
#include <memory>
#include <vector>

class BlockPlan;
template <typename T>
class BspTree;

namespace cp
{

// Background work of the structural integrity component: the indices of the
// blocks that the plan's integrity field generators cover. Each generator
// spans its own box scaled by 9.375 about its centre; a block is covered when
// its bounds overlap such a box. Inputs are taken at construction and only
// read; the result is read once the packet is finished.
class StructuralIntegrityFieldWorkPacket : public ut::WorkPacket
{
public:
    static constexpr int32_t generatorBlockType = 53;

    // Either input may be null; without a tree nothing is covered.
    StructuralIntegrityFieldWorkPacket(std::shared_ptr<const BlockPlan> plan, std::shared_ptr<const ::BspTree<int>> tree);

    void run() override;

    std::shared_ptr<const BlockPlan> plan;
    std::shared_ptr<const ::BspTree<int>> tree;
    // Ascending, without duplicates.
    std::vector<int32_t> result;
    // Set at the end of a run that did not throw.
    bool completed = false;
};

} // namespace cp
