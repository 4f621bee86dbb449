#pragma once

#include "common/entity/plan/blockplanitem.h"
#include "common/util/math/bsptree.h"

#include <memory>
#include <vector>

// How the BSP tree reads a plan item: the block's shaped box, and its block
// type's matter as collision class (2, holographic, is left out).
template <>
struct BspItemTraits<BlockPlanItem>
{
    static const ShapedBox& shape(const BlockPlanItem& item) { return item.block.getBox(); }
    static int collisionClass(const BlockPlanItem& item);
};

// Builders of the BSP trees over a plan's items. The pointer trees hold the
// items' addresses, valid while the items do not move; the index trees hold
// the items' block indices. overlap chooses how entries go into the nodes.
namespace gut
{

BspTree<BlockPlanItem*> bspTree(std::vector<BlockPlanItem>& items, bool overlap);
std::shared_ptr<BspTree<BlockPlanItem*>> bspTreePtr(std::vector<BlockPlanItem>& items, bool overlap);
std::unique_ptr<BspTree<BlockPlanItem*>> bspTreeUPtr(std::vector<BlockPlanItem>& items, bool overlap);
BspTree<const BlockPlanItem*> constBspTree(const std::vector<BlockPlanItem>& items, bool overlap);
std::shared_ptr<BspTree<const BlockPlanItem*>> constBspTreePtr(const std::vector<BlockPlanItem>& items, bool overlap);
std::unique_ptr<BspTree<const BlockPlanItem*>> constBspTreeUPtr(const std::vector<BlockPlanItem>& items,
                                                                bool overlap);
std::shared_ptr<BspTree<int>> indexBspTreePtr(const std::vector<BlockPlanItem>& items, bool overlap);
std::unique_ptr<BspTree<int>> indexBspTreeUPtr(const std::vector<BlockPlanItem>& items, bool overlap);

} // namespace gut
