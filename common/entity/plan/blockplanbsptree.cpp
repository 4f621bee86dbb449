#include "common/entity/plan/blockplanbsptree.h"

#include "common/entity/plan/blocktyperegistry.h"

int BspItemTraits<BlockPlanItem>::collisionClass(const BlockPlanItem& item)
{
    return item.block.getBlockType().matter;
}

namespace gut
{

namespace
{

BlockPlanItem* address(BlockPlanItem& item)
{
    return &item;
}

const BlockPlanItem* constAddress(const BlockPlanItem& item)
{
    return &item;
}

int blockIndex(const BlockPlanItem& item)
{
    return item.index;
}

} // namespace

BspTree<BlockPlanItem*> bspTree(std::vector<BlockPlanItem>& items, bool overlap)
{
    BspTree<BlockPlanItem*> tree;
    tree.build(overlap, items, address);
    return tree;
}

std::shared_ptr<BspTree<BlockPlanItem*>> bspTreePtr(std::vector<BlockPlanItem>& items, bool overlap)
{
    auto tree = std::make_shared<BspTree<BlockPlanItem*>>();
    tree->build(overlap, items, address);
    return tree;
}

std::unique_ptr<BspTree<BlockPlanItem*>> bspTreeUPtr(std::vector<BlockPlanItem>& items, bool overlap)
{
    auto tree = std::make_unique<BspTree<BlockPlanItem*>>();
    tree->build(overlap, items, address);
    return tree;
}

BspTree<const BlockPlanItem*> constBspTree(const std::vector<BlockPlanItem>& items, bool overlap)
{
    BspTree<const BlockPlanItem*> tree;
    tree.build(overlap, items, constAddress);
    return tree;
}

std::shared_ptr<BspTree<const BlockPlanItem*>> constBspTreePtr(const std::vector<BlockPlanItem>& items, bool overlap)
{
    auto tree = std::make_shared<BspTree<const BlockPlanItem*>>();
    tree->build(overlap, items, constAddress);
    return tree;
}

std::unique_ptr<BspTree<const BlockPlanItem*>> constBspTreeUPtr(const std::vector<BlockPlanItem>& items,
                                                                bool overlap)
{
    auto tree = std::make_unique<BspTree<const BlockPlanItem*>>();
    tree->build(overlap, items, constAddress);
    return tree;
}

std::shared_ptr<BspTree<int>> indexBspTreePtr(const std::vector<BlockPlanItem>& items, bool overlap)
{
    auto tree = std::make_shared<BspTree<int>>();
    tree->build(overlap, items, blockIndex);
    return tree;
}

std::unique_ptr<BspTree<int>> indexBspTreeUPtr(const std::vector<BlockPlanItem>& items, bool overlap)
{
    auto tree = std::make_unique<BspTree<int>>();
    tree->build(overlap, items, blockIndex);
    return tree;
}

} // namespace gut
