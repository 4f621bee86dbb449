#include "common/entity/plan/blockplanitem.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace
{

BlockPlanItem* shifted(BlockPlanItem* item, std::ptrdiff_t distance)
{
    return reinterpret_cast<BlockPlanItem*>(reinterpret_cast<std::uintptr_t>(item) + distance);
}

// The highest index is kept free so that a plan's next index cannot overflow.
void checkIndex(int32_t index)
{
    if (index == std::numeric_limits<int32_t>::max())
        throw std::runtime_error("block index out of range");
}

template <typename Item, typename Container>
void collectLevelOrder(Item* item, Container& out)
{
    out.clear();
    out.push_back(item);
    if constexpr (std::is_same_v<typename std::iterator_traits<typename Container::iterator>::iterator_category,
                                 std::random_access_iterator_tag>)
    {
        // By position: appending may move a vector's storage.
        for (std::size_t next = 0; next < out.size(); ++next)
            for (BlockPlanItem* child : out[next]->children)
                out.push_back(child);
    }
    else
    {
        for (auto it = out.begin(); it != out.end(); ++it)
            for (BlockPlanItem* child : (*it)->children)
                out.push_back(child);
    }
}

} // namespace

BlockPlanItem::BlockPlanItem(BlockPlanItem* parent, int32_t blockType) : parent(parent), block(blockType)
{
}

BlockPlanItem::BlockPlanItem(BlockPlanItem* parent, int32_t blockType, const Box& box, const Matrix& orientation,
                             const Color& color)
    : BlockPlanItem(parent, blockType)
{
    block.setBox(box);
    block.setOrientation(orientation);
    block.setColor(color);
}

BlockPlanItem* BlockPlanItem::cloneDetached() const
{
    auto* copy = new BlockPlanItem();
    copy->index = index;
    copy->block = block;
    copy->maxDurability = maxDurability;
    copy->durability = durability;
    return copy;
}

BlockPlanItem* BlockPlanItem::cloneSubtree() const
{
    // Breadth first without recursion, so deep chains cannot exhaust the stack;
    // on failure every copy made so far is released.
    std::vector<std::unique_ptr<BlockPlanItem>> copies;
    std::vector<const BlockPlanItem*> originals;
    copies.emplace_back(cloneDetached());
    originals.push_back(this);
    for (std::size_t i = 0; i < originals.size(); ++i)
    {
        BlockPlanItem* copy = copies[i].get();
        copy->children.reserve(originals[i]->children.size());
        for (const BlockPlanItem* child : originals[i]->children)
        {
            copies.emplace_back(child->cloneDetached());
            originals.push_back(child);
            copies.back()->parent = copy;
            copy->children.push_back(copies.back().get());
        }
    }
    BlockPlanItem* root = copies.front().get();
    for (auto& copy : copies)
        copy.release();
    return root;
}

void BlockPlanItem::addChild(BlockPlanItem* item)
{
    children.push_back(item);
}

void BlockPlanItem::removeChild(BlockPlanItem* item)
{
    auto found = std::find(children.begin(), children.end(), item);
    if (found != children.end())
        children.erase(found);
}

void BlockPlanItem::clearChildren()
{
    children.clear();
}

BlockPlanItem* BlockPlanItem::getChild(std::size_t n) const
{
    return n < children.size() ? children[n] : nullptr;
}

bool BlockPlanItem::isAncestorOf(const BlockPlanItem* a, const BlockPlanItem* b)
{
    for (const BlockPlanItem* item = b->parent; item; item = item->parent)
        if (item == a)
            return true;
    return false;
}

void BlockPlanItem::relocate(std::ptrdiff_t distance)
{
    if (distance == 0)
        return;
    if (parent)
        parent = shifted(parent, distance);
    for (BlockPlanItem*& child : children)
        child = shifted(child, distance);
}

void BlockPlanItem::swapPlaces(BlockPlanItem* a, BlockPlanItem* b)
{
    if (a->parent)
    {
        a->parent->removeChild(a);
        a->parent->addChild(b);
    }
    if (b->parent)
    {
        b->parent->removeChild(b);
        b->parent->addChild(a);
    }
    std::swap(a->parent, b->parent);
    std::swap(a->children, b->children);
    // When one was the other's parent it is now listed among its own former
    // children, so the loops below also point it at the other.
    for (BlockPlanItem* child : a->children)
        child->parent = a;
    for (BlockPlanItem* child : b->children)
        child->parent = b;
}

void BlockPlanItem::absorb(BlockPlanItem* keep, BlockPlanItem* other)
{
    if (isAncestorOf(other, keep))
        swapPlaces(keep, other);
    for (BlockPlanItem* child : other->children)
    {
        keep->children.push_back(child);
        child->parent = keep;
    }
    other->children.clear();
    if (other->parent)
        other->parent->removeChild(other);
    other->parent = nullptr;

    const ShapedBox& a = keep->block.getBox();
    const ShapedBox& b = other->block.getBox();
    keep->block.setBox(glm::min(a.lower, b.lower), glm::max(a.upper, b.upper));
}

void BlockPlanItem::setMaxDurability(float value)
{
    const float increase = value - maxDurability;
    maxDurability = value;
    if (increase >= 0.0f)
        durability += increase;
    durability = std::min(value, durability);
}

float BlockPlanItem::damage(float amount)
{
    durability -= amount;
    return durability;
}

void BlockPlanItem::heal(float amount)
{
    durability = std::min(durability + amount, maxDurability);
}

std::vector<BlockPlanItem*> BlockPlanItem::collectSubtree(BlockPlanItem* item)
{
    std::vector<BlockPlanItem*> out;
    collectLevelOrder(item, out);
    return out;
}

std::vector<const BlockPlanItem*> BlockPlanItem::collectSubtree(const BlockPlanItem* item)
{
    std::vector<const BlockPlanItem*> out;
    collectLevelOrder(item, out);
    return out;
}

void BlockPlanItem::collectSubtree(const BlockPlanItem* item, std::vector<const BlockPlanItem*>& out)
{
    collectLevelOrder(item, out);
}

void BlockPlanItem::collectSubtree(const BlockPlanItem* item, std::list<const BlockPlanItem*>& out)
{
    collectLevelOrder(item, out);
}

std::vector<const BlockPlanItem*> BlockPlanItem::collectSubtreeByIndex(const BlockPlanItem* item)
{
    std::vector<const BlockPlanItem*> out = collectSubtree(item);
    std::sort(out.begin(), out.end(), [](const BlockPlanItem* a, const BlockPlanItem* b) { return a->index < b->index; });
    return out;
}

BlockStatistics BlockPlanItem::getStatistics() const
{
    return block.getStatistics();
}

BlockStatistics BlockPlanItem::getSubtreeStatistics(const BlockPlanItem* item)
{
    BlockStatistics sum;
    for (const BlockPlanItem* member : collectSubtreeByIndex(item))
        sum += member->getStatistics();
    return sum;
}

void BlockPlanItem::serialize(IOutDataStream& out) const
{
    out << index << durability << maxDurability << block;
}

void BlockPlanItem::deserialize(IInDataStream& in)
{
    int32_t readIndex = 0;
    float readDurability = 0.0f;
    float readMaxDurability = 0.0f;
    Block::Block readBlock;
    in >> readIndex >> readDurability >> readMaxDurability >> readBlock;
    checkIndex(readIndex);
    if (!std::isfinite(readDurability) || !std::isfinite(readMaxDurability))
        throw std::runtime_error("block has a non-finite durability");
    index = readIndex;
    durability = readDurability;
    maxDurability = readMaxDurability;
    block = readBlock;
}

void BlockPlanItem::toXml(boost::property_tree::ptree& node) const
{
    node.put("<xmlattr>.index", index);
    boost::property_tree::ptree& element = node.add_child("block", boost::property_tree::ptree());
    block.toXml(element);
}

void BlockPlanItem::fromXml(const boost::property_tree::ptree& node)
{
    const int32_t readIndex = node.get_optional<int32_t>("<xmlattr>.index").value_or(0);
    checkIndex(readIndex);
    Block::Block readBlock = block;
    for (const auto& [name, child] : node)
        if (name == "block")
            readBlock.fromXml(child);
    const int32_t type = node.get_optional<int32_t>("<xmlattr>.type").value_or(-1);
    if (type != -1)
        readBlock.setBlockType(type);
    index = readIndex;
    block = readBlock;
}
