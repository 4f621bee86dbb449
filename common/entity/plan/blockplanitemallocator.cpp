#include "common/entity/plan/blockplanitemallocator.h"

#include "common/entity/plan/blocktyperegistry.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <set>
#include <stdexcept>

namespace
{

std::ptrdiff_t distanceBetween(const BlockPlanItem* newBase, const BlockPlanItem* oldBase)
{
    return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(newBase) -
                                       reinterpret_cast<std::uintptr_t>(oldBase));
}

BlockPlanItem* shifted(BlockPlanItem* item, std::ptrdiff_t distance)
{
    return reinterpret_cast<BlockPlanItem*>(reinterpret_cast<std::uintptr_t>(item) + distance);
}

void shiftAll(std::vector<BlockPlanItem*>& list, std::ptrdiff_t distance)
{
    for (BlockPlanItem*& item : list)
        item = shifted(item, distance);
}

// Takes the item out of the list under key and drops the list once empty.
template <typename Map, typename Key>
void removeFromList(Map& map, const Key& key, const BlockPlanItem* item)
{
    auto found = map.find(key);
    if (found == map.end())
        return;
    auto& list = found->second;
    // From the back: an item is usually taken out right after it went in (a
    // block is added, then set up), and each item is listed once.
    auto entry = std::find(list.rbegin(), list.rend(), item);
    if (entry != list.rend())
        list.erase(std::next(entry).base());
    if (list.empty())
        map.erase(found);
}

} // namespace

BlockPlanItemAllocator::BlockPlanItemAllocator(std::vector<BlockPlanItem>&& array, BlockPlanItem* formerRoot,
                                               const BlockPlanItem* formerBase)
    : items(std::move(array)), root(formerRoot)
{
    relocate(items.data(), formerBase);
    for (BlockPlanItem& item : items)
    {
        indexMap[item.index] = &item;
        typeMap[item.block.getBlockTypeNumber()].push_back(&item);
    }
}

BlockPlanItemAllocator::BlockPlanItemAllocator(const BlockPlanItemAllocator& other)
{
    copyFrom(other);
}

BlockPlanItemAllocator::BlockPlanItemAllocator(BlockPlanItemAllocator&& other) noexcept
{
    takeFrom(other);
}

BlockPlanItemAllocator& BlockPlanItemAllocator::operator=(const BlockPlanItemAllocator& other)
{
    if (this != &other)
    {
        BlockPlanItemAllocator copy(other);
        takeFrom(copy);
    }
    return *this;
}

BlockPlanItemAllocator& BlockPlanItemAllocator::operator=(BlockPlanItemAllocator&& other) noexcept
{
    if (this != &other)
        takeFrom(other);
    return *this;
}

void BlockPlanItemAllocator::copyFrom(const BlockPlanItemAllocator& other)
{
    items = other.items;
    root = other.root;
    indexMap = other.indexMap;
    typeMap = other.typeMap;
    appearanceMap.clear();
    appearanceMaterialMap.clear();
    appearanceMapsStale = true;
    relocate(items.data(), other.items.data());
}

void BlockPlanItemAllocator::takeFrom(BlockPlanItemAllocator& other) noexcept
{
    // A moved vector keeps its buffer, so every pointer stays valid.
    items = std::move(other.items);
    root = other.root;
    indexMap = std::move(other.indexMap);
    typeMap = std::move(other.typeMap);
    appearanceMap = std::move(other.appearanceMap);
    appearanceMaterialMap = std::move(other.appearanceMaterialMap);
    appearanceMapsStale = other.appearanceMapsStale;

    other.items.clear();
    other.root = nullptr;
    other.indexMap.clear();
    other.typeMap.clear();
    other.appearanceMap.clear();
    other.appearanceMaterialMap.clear();
    other.appearanceMapsStale = true;
}

void BlockPlanItemAllocator::clear()
{
    std::vector<BlockPlanItem>().swap(items);
    root = nullptr;
    indexMap.clear();
    typeMap.clear();
    appearanceMap.clear();
    appearanceMaterialMap.clear();
    appearanceMapsStale = true;
}

void BlockPlanItemAllocator::compact()
{
    if (items.capacity() > items.size())
    {
        try
        {
            std::vector<BlockPlanItem> exact;
            exact.reserve(items.size());
            exact.insert(exact.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            const BlockPlanItem* oldBase = items.data();
            items.swap(exact);
            relocate(items.data(), oldBase);
        }
        catch (const std::bad_alloc&)
        {
            // Keeping the larger array is fine.
        }
    }
    appearanceMap.clear();
    appearanceMaterialMap.clear();
    appearanceMapsStale = true;
}

bool BlockPlanItemAllocator::contains(const BlockPlanItem* item) const
{
    if (items.empty() || !item)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(item);
    const auto first = reinterpret_cast<std::uintptr_t>(items.data());
    const auto end = reinterpret_cast<std::uintptr_t>(items.data() + items.size());
    return address >= first && address < end && (address - first) % sizeof(BlockPlanItem) == 0;
}

BlockPlanItem* BlockPlanItemAllocator::getItem(int32_t index) const
{
    auto found = indexMap.find(index);
    return found == indexMap.end() ? nullptr : found->second;
}

BlockPlanItem* BlockPlanItemAllocator::itemAt(int64_t position) const
{
    if (position < 0 || position >= static_cast<int64_t>(items.size()))
        return nullptr;
    return const_cast<BlockPlanItem*>(&items[static_cast<std::size_t>(position)]);
}

int64_t BlockPlanItemAllocator::positionOf(const BlockPlanItem* item) const
{
    if (!contains(item))
        return -1;
    return static_cast<int64_t>((reinterpret_cast<std::uintptr_t>(item) -
                                 reinterpret_cast<std::uintptr_t>(items.data())) /
                                sizeof(BlockPlanItem));
}

int64_t BlockPlanItemAllocator::checkedPositionOf(const BlockPlanItem* item) const
{
    const int64_t position = positionOf(item);
    if (position < 0)
        throw std::out_of_range("item is not part of this allocator");
    return position;
}

const BlockPlanItemAllocator::AppearanceMap& BlockPlanItemAllocator::getItemsByAppearance()
{
    if (appearanceMapsStale)
        rebuildAppearanceMaps();
    return appearanceMap;
}

const BlockPlanItemAllocator::AppearanceMaterialMap& BlockPlanItemAllocator::getItemsByAppearanceAndMaterial()
{
    if (appearanceMapsStale)
        rebuildAppearanceMaps();
    return appearanceMaterialMap;
}

BlockPlanItem* BlockPlanItemAllocator::addItem(BlockPlanItem* parent, int32_t index, int32_t blockType)
{
    if (index == std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("index is out of range");
    if (indexMap.count(index))
        throw std::invalid_argument("index is already taken");
    if (parent && !contains(parent))
        throw std::out_of_range("item is not part of this allocator");
    if (!parent && root)
        throw std::runtime_error("tree already has a root");
    if (parent && !root)
        throw std::runtime_error("root must not have a parent");

    const int64_t parentPosition = positionOf(parent);
    reserve(items.size() + 1);
    parent = itemAt(parentPosition);
    if (parent)
        parent->children.reserve(parent->children.size() + 1);

    items.emplace_back(nullptr, blockType);
    BlockPlanItem* item = &items.back();
    item->parent = parent;
    item->index = index;
    if (parent)
        parent->addChild(item);
    else
        root = item;
    registerItem(item);
    return item;
}

void BlockPlanItemAllocator::setItems(std::vector<BlockPlanItem>&& array)
{
    if (array.empty())
    {
        clear();
        return;
    }

    BlockPlanItem* newRoot = nullptr;
    for (BlockPlanItem& item : array)
    {
        if (item.parent)
            continue;
        if (newRoot)
            throw std::invalid_argument("multiple roots in items");
        newRoot = &item;
    }
    if (!newRoot)
        throw std::invalid_argument("no root in items");

    items = std::move(array);
    root = newRoot;
    indexMap.clear();
    typeMap.clear();
    appearanceMap.clear();
    appearanceMaterialMap.clear();
    for (BlockPlanItem& item : items)
        registerItem(&item);
}

void BlockPlanItemAllocator::removeItem(BlockPlanItem* item)
{
    if (!contains(item))
        throw std::out_of_range("item is not part of this allocator");
    const std::vector<BlockPlanItem*> subtree = BlockPlanItem::collectSubtree(item);
    for (const BlockPlanItem* member : subtree)
        if (!contains(member))
            throw std::out_of_range("item is not part of this allocator");

    if (item->parent)
        item->parent->removeChild(item);
    if (root == item)
        root = nullptr;

    std::set<int64_t> holes;
    for (BlockPlanItem* member : subtree)
    {
        unregisterItem(member);
        holes.insert(positionOf(member));
    }

    // Fill the holes from the end so only as many items move as were removed.
    int64_t last = static_cast<int64_t>(items.size()) - 1;
    for (int64_t hole : holes)
    {
        while (last >= 0 && holes.count(last))
            --last;
        if (hole >= last)
            break;
        moveItem(static_cast<std::size_t>(last), static_cast<std::size_t>(hole));
        --last;
    }
    items.erase(items.end() - static_cast<std::ptrdiff_t>(holes.size()), items.end());
}

void BlockPlanItemAllocator::moveItem(std::size_t from, std::size_t to)
{
    BlockPlanItem* source = &items[from];
    BlockPlanItem* target = &items[to];
    unregisterItem(target);
    unregisterItem(source);

    target->parent = source->parent;
    if (from != to)
        target->children = source->children;
    target->index = source->index;
    target->block = source->block;
    target->maxDurability = source->maxDurability;
    target->durability = source->durability;

    if (target->parent)
    {
        target->parent->removeChild(source);
        target->parent->addChild(target);
    }
    for (BlockPlanItem* child : target->children)
        child->parent = target;
    if (root == source)
        root = target;
    registerItem(target);
}

void BlockPlanItemAllocator::changeIndex(int32_t oldIndex, int32_t newIndex)
{
    auto found = indexMap.find(oldIndex);
    if (found == indexMap.end())
        return;
    if (indexMap.count(newIndex))
        throw std::invalid_argument("new index is already taken");
    if (newIndex == std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("index is out of range");
    BlockPlanItem* item = found->second;
    indexMap.erase(found);
    item->index = newIndex;
    indexMap[newIndex] = item;
}

void BlockPlanItemAllocator::registerItem(BlockPlanItem* item)
{
    indexMap[item->index] = item;
    typeMap[item->block.getBlockTypeNumber()].push_back(item);
    appearanceMapsStale = true;
}

void BlockPlanItemAllocator::unregisterItem(BlockPlanItem* item)
{
    indexMap.erase(item->index);
    removeFromList(typeMap, item->block.getBlockTypeNumber(), item);
    const auto key = item->block.getAppearanceKey();
    removeFromList(appearanceMap, key.first, item);
    removeFromList(appearanceMaterialMap, key, item);
}

void BlockPlanItemAllocator::reserve(std::size_t count)
{
    if (items.capacity() >= count)
        return;
    std::vector<BlockPlanItem> larger;
    larger.reserve(std::max(count, 2 * items.size()));
    larger.insert(larger.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    const BlockPlanItem* oldBase = items.data();
    items.swap(larger);
    relocate(items.data(), oldBase);
}

void BlockPlanItemAllocator::relocate(const BlockPlanItem* newBase, const BlockPlanItem* oldBase)
{
    const std::ptrdiff_t distance = distanceBetween(newBase, oldBase);
    if (distance == 0)
        return;
    if (root)
        root = shifted(root, distance);
    for (BlockPlanItem& item : items)
        item.relocate(distance);
    for (auto& entry : indexMap)
        entry.second = shifted(entry.second, distance);
    for (auto& entry : typeMap)
        shiftAll(entry.second, distance);
    for (auto& entry : appearanceMap)
        shiftAll(entry.second, distance);
    for (auto& entry : appearanceMaterialMap)
        shiftAll(entry.second, distance);
}

void BlockPlanItemAllocator::rebuildAppearanceMaps()
{
    appearanceMapsStale = false;
    appearanceMap.clear();
    appearanceMaterialMap.clear();
    for (BlockPlanItem& item : items)
    {
        const auto key = item.block.getAppearanceKey();
        appearanceMap[key.first].push_back(&item);
        appearanceMaterialMap[key].push_back(&item);
    }
}
