// Attaching plans, subtree copies and block removal of BlockPlan.

#include "common/entity/plan/blockplan.h"

#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/diagnostics/assertion.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/splitboxtree.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace
{

bool isHolographic(const BlockPlanItem& item)
{
    return item.block.getBlockType().matter == 2;
}

// The block's box grown by a factor about its centre.
Box grown(const Box& box, float factor)
{
    glm::vec3 center = box.center();
    glm::vec3 half = box.size() * (0.5f * factor);
    return Box::fromCorners(center - half, center + half);
}

void insertSubtree(SplitBoxTree& tree, const BlockPlanItem& item)
{
    for (const BlockPlanItem* member : BlockPlanItem::collectSubtreeByIndex(&item))
        tree.insert(member->index, member->block.getBox());
}

} // namespace

void makeRoot(BlockPlanItem& item)
{
    BlockPlanItem* top = &item;
    while (top->parent)
        top = top->parent;

    // List every link both ways first, then walk down from the new root and keep
    // only the direction that points away from it.
    for (BlockPlanItem* member : BlockPlanItem::collectSubtree(top))
    {
        if (member->parent)
            member->addChild(member->parent);
    }
    item.parent = nullptr;

    std::vector<BlockPlanItem*> queue = {&item};
    for (size_t next = 0; next < queue.size(); ++next)
    {
        BlockPlanItem* from = queue[next];
        for (BlockPlanItem* to : from->children)
        {
            to->removeChild(from);
            to->parent = from;
            queue.push_back(to);
        }
    }
}

void BlockPlan::assignSubtree(const BlockPlanItem& item)
{
    std::vector<const BlockPlanItem*> subtree = BlockPlanItem::collectSubtree(&item);
    std::vector<BlockPlanItem> copies;
    std::vector<int> parentIndices;
    copies.reserve(subtree.size());
    parentIndices.reserve(subtree.size());
    for (const BlockPlanItem* member : subtree)
    {
        parentIndices.push_back(member == &item ? -1 : member->parent->index);
        BlockPlanItem& copy = copies.emplace_back();
        copy.index = member->index;
        copy.block = member->block;
        copy.maxDurability = member->maxDurability;
        copy.durability = member->durability;
    }
    // The copies are complete before anything is replaced: item may be one of ours.
    buildTree(parentIndices, copies);
    setItems(std::move(copies));
    refreshDerivedData();
    convex = false;
}

BlockPlanItem* BlockPlan::addPlan(int parentIndex, const std::vector<BlockPlanItem>& otherItems, int attachmentIndex)
{
    BlockPlanItem* parent = getBlock(parentIndex);
    if (!parent)
        throw std::invalid_argument("parent item doesn't belong to plan");
    auto attachment = std::find_if(otherItems.begin(), otherItems.end(),
                                   [attachmentIndex](const BlockPlanItem& item) { return item.index == attachmentIndex; });
    if (attachment == otherItems.end())
        throw std::invalid_argument("attachment item doesn't belong to other plan");
    const size_t attachmentPosition = size_t(attachment - otherItems.begin());

    bool clash = std::any_of(otherItems.begin(), otherItems.end(),
                             [this](const BlockPlanItem& item) { return getBlock(item.index) != nullptr; });

    // Copies with their links as positions within the other items, taken before
    // any storage moves (the other items may be our own).
    const size_t count = otherItems.size();
    const BlockPlanItem* otherBase = otherItems.data();
    std::vector<BlockPlanItem> copies;
    std::vector<std::ptrdiff_t> parentPositions(count, -1);
    std::vector<std::vector<std::ptrdiff_t>> childPositions(count);
    copies.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const BlockPlanItem& original = otherItems[i];
        if (original.parent)
            parentPositions[i] = original.parent - otherBase;
        for (const BlockPlanItem* child : original.children)
            childPositions[i].push_back(child - otherBase);
        BlockPlanItem& copy = copies.emplace_back();
        copy.index = original.index;
        copy.block = original.block;
        copy.maxDurability = original.maxDurability;
        copy.durability = original.durability;
    }

    const std::ptrdiff_t parentPosition = positionOf(parent);
    reserve(items.size() + count);
    parent = &items[size_t(parentPosition)];
    const size_t start = items.size();
    for (BlockPlanItem& copy : copies)
        items.push_back(std::move(copy));
    BlockPlanItem* base = &items[start];
    for (size_t i = 0; i < count; ++i)
    {
        BlockPlanItem& copy = base[i];
        copy.parent = parentPositions[i] >= 0 ? base + parentPositions[i] : nullptr;
        for (std::ptrdiff_t child : childPositions[i])
            copy.addChild(base + child);
    }

    BlockPlanItem* attached = base + attachmentPosition;
    makeRoot(*attached);
    parent->addChild(attached);
    attached->parent = parent;

    if (clash)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (indexCounter == std::numeric_limits<int>::max())
                throw std::runtime_error("no free block index left");
            base[i].index = indexCounter++;
        }
    }
    for (size_t i = 0; i < count; ++i)
        registerItem(base + i);

    updateSubtreeDurabilities(base[0], accumulateHealth);
    if (accumulateHealth)
        updateAncestorDurabilities(base[0]);

    refreshDerivedData();
    convex = false;
    return attached;
}

BlockPlanItem* BlockPlan::addPlan(int parentIndex, const BlockPlan& other, int attachmentIndex)
{
    if (empty() && !other.empty())
    {
        *this = other;
        return root;
    }
    if (!other.getBlock(attachmentIndex))
        throw std::invalid_argument("attachment item doesn't belong to other plan");
    return addPlan(parentIndex, other.items, attachmentIndex);
}

void BlockPlan::removeBlocks(const std::set<int>& indices, std::vector<BlockPlan>* cutOff)
{
    std::vector<int> removed;
    for (int index : indices)
    {
        if (getBlock(index))
            removed.push_back(index);
    }
    if (removed.empty())
        return;

    const Box before = bounds;

    // Cut every removed block from its children; those that stay are the roots
    // of the detached parts.
    std::set<int> detached;
    for (int index : removed)
    {
        BlockPlanItem* item = getBlock(index);
        for (BlockPlanItem* child : item->children)
        {
            child->parent = nullptr;
            detached.insert(child->index);
        }
        item->clearChildren();
    }
    for (int index : removed)
        detached.erase(index);

    for (int index : removed)
    {
        // Each removal moves items in storage, so look the item up again.
        BlockPlanItem* item = getBlock(index);
        if (!item)
        {
            reportAssertion("BlockPlan::removeBlocks removedItem was null");
            continue;
        }
        if (item == root && !detached.empty())
        {
            root = getBlock(*detached.begin());
            detached.erase(detached.begin());
        }
        deleteSubTree(*item);
    }

    if (!root)
    {
        if (!items.empty())
            reportAssertion("BlockPlan::removeBlocks plan not empty after full deletion of plan");
        if (!detached.empty())
            reportAssertion("BlockPlan::removeBlocks children not empty after full deletion of plan");
        return;
    }

    reattachDetached(detached, before);

    for (int index : detached)
    {
        BlockPlanItem* item = getBlock(index);
        if (item->parent)
            reportAssertion("BlockPlan::removeBlocks detached child still had a parent");
        if (cutOff)
            cutOff->emplace_back(*item, false);
        deleteSubTree(*item);
    }

    updateBounds();
    emptyStatistics();
    convex = false;
}

void BlockPlan::removeBlock(int index)
{
    removeBlocks({index}, nullptr);
}

void BlockPlan::reattachDetached(std::set<int>& detached, const Box& box)
{
    SplitBoxTree tree(ShapedBox(box), box.size() * 0.1f);
    insertSubtree(tree, *root);

    bool attachedOne = true;
    while (attachedOne && !detached.empty())
    {
        attachedOne = false;
        for (int part : detached)
        {
            for (const BlockPlanItem* member : BlockPlanItem::collectSubtreeByIndex(getBlock(part)))
            {
                BlockPlanItem* candidate = getBlock(member->index);
                std::set<int> touching;
                tree.queryBox(grown(candidate->block.getBox(), 1.001f), touching);
                for (int index : touching)
                {
                    BlockPlanItem* holder = getBlock(index);
                    // A holographic block carries only holographic blocks.
                    if (isHolographic(*holder) && !isHolographic(*candidate))
                        continue;
                    makeRoot(*candidate);
                    holder->addChild(candidate);
                    candidate->parent = holder;
                    updateSubtreeDurabilities(*candidate, accumulateHealth);
                    if (accumulateHealth)
                        updateAncestorDurabilities(*candidate);
                    insertSubtree(tree, *candidate);
                    attachedOne = true;
                    break;
                }
                if (attachedOne)
                    break;
            }
            if (attachedOne)
            {
                detached.erase(part);
                break;
            }
        }
    }
}

std::set<const BlockPlanItem*> BlockPlan::getBlocksToRemove(const std::set<int>& indices) const
{
    BlockPlan copy(*this);
    std::vector<BlockPlan> parts;
    copy.removeBlocks(indices, &parts);

    std::set<const BlockPlanItem*> result;
    for (int index : indices)
    {
        if (const BlockPlanItem* item = getBlock(index))
            result.insert(item);
    }
    for (const BlockPlan& part : parts)
    {
        for (const BlockPlanItem& item : part.items)
        {
            if (const BlockPlanItem* own = getBlock(item.index))
                result.insert(own);
        }
    }
    return result;
}
