#pragma once

#include "common/entity/plan/blockplanitem.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// The item store of a block plan: every item by value in one contiguous array,
// the root, and lookup maps by index, by block type, by appearance and by
// appearance and material. Links, root and map entries are pointers into the
// array; whenever the array moves they are all shifted along, so pointers held
// outside are valid only until the next add, remove, reserve, compact, clear
// or assignment. Not thread-safe: one thread changes a store at a time.
class BlockPlanItemAllocator
{
public:
    struct PairHash
    {
        std::size_t operator()(const std::pair<int32_t, int32_t>& key) const
        {
            return std::hash<uint64_t>()((uint64_t(uint32_t(key.first)) << 32) | uint32_t(key.second));
        }
    };
    using ItemList = std::vector<BlockPlanItem*>;
    using IndexMap = std::unordered_map<int32_t, BlockPlanItem*>;
    using TypeMap = std::unordered_map<int32_t, ItemList>;
    using AppearanceMap = std::unordered_map<int32_t, ItemList>;
    using AppearanceMaterialMap = std::unordered_map<std::pair<int32_t, int32_t>, ItemList, PairHash>;

    BlockPlanItemAllocator() = default;
    // Takes the items over; root and their links point into the array as it
    // was at formerBase and are shifted to where it is now.
    BlockPlanItemAllocator(std::vector<BlockPlanItem>&& items, BlockPlanItem* root, const BlockPlanItem* formerBase);
    BlockPlanItemAllocator(const BlockPlanItemAllocator& other);
    BlockPlanItemAllocator(BlockPlanItemAllocator&& other) noexcept;
    BlockPlanItemAllocator& operator=(const BlockPlanItemAllocator& other);
    BlockPlanItemAllocator& operator=(BlockPlanItemAllocator&& other) noexcept;
    virtual ~BlockPlanItemAllocator() = default;

    // Back to a new, empty store.
    virtual void clear();
    // Shrinks the array to the item count; a failed allocation keeps the old array.
    virtual void compact();
    // True when item points at one of the stored items.
    virtual bool contains(const BlockPlanItem* item) const;

    BlockPlanItem* getItem(int32_t index) const;
    // Null for a position outside 0..count-1.
    BlockPlanItem* itemAt(int64_t position) const;
    // -1 when the item is not stored here.
    int64_t positionOf(const BlockPlanItem* item) const;
    // Throws std::out_of_range "item is not part of this allocator" when the
    // item is not stored here.
    int64_t checkedPositionOf(const BlockPlanItem* item) const;

    std::size_t numItems() const { return items.size(); }
    std::size_t capacity() const { return items.capacity(); }
    const std::vector<BlockPlanItem>& getItems() const { return items; }
    BlockPlanItem* getRoot() const { return root; }
    const IndexMap& getIndexMap() const { return indexMap; }
    const TypeMap& getTypeMap() const { return typeMap; }
    // Rebuilt first when stale.
    const AppearanceMap& getItemsByAppearance();
    const AppearanceMaterialMap& getItemsByAppearanceAndMaterial();

    // Adds an item under parent (or as the root when parent is null) and
    // returns it. Throws, changing nothing: std::invalid_argument "index is
    // already taken", std::out_of_range "item is not part of this allocator",
    // std::runtime_error "tree already has a root" or "root must not have a parent".
    BlockPlanItem* addItem(BlockPlanItem* parent, int32_t index, int32_t blockType);
    // Adopts items whose links already point into this very array. Empty
    // clears; std::invalid_argument "multiple roots in items" or "no root in
    // items" change nothing.
    void setItems(std::vector<BlockPlanItem>&& items);
    // Removes the item with its subtree; survivors may move (their indices
    // stay, a moved one ends last among its siblings). Throws std::out_of_range
    // "item is not part of this allocator", changing nothing.
    void removeItem(BlockPlanItem* item);
    // Nothing without an item under oldIndex; std::invalid_argument "new index
    // is already taken" when newIndex is registered (also the item's own).
    void changeIndex(int32_t oldIndex, int32_t newIndex);

    // Enter and leave the maps; call around every change of an item's index,
    // block type or material.
    void registerItem(BlockPlanItem* item);
    void unregisterItem(BlockPlanItem* item);

    // Makes room for count items: at least count, at least twice the current number.
    void reserve(std::size_t count);
    // Shifts root, links and map entries from an array at oldBase to one at newBase.
    void relocate(const BlockPlanItem* newBase, const BlockPlanItem* oldBase);

protected:
    void rebuildAppearanceMaps();

    std::vector<BlockPlanItem> items;
    BlockPlanItem* root = nullptr;
    IndexMap indexMap;
    TypeMap typeMap;
    bool appearanceMapsStale = true;
    AppearanceMap appearanceMap;
    AppearanceMaterialMap appearanceMaterialMap;

private:
    void moveItem(std::size_t from, std::size_t to);
    // Takes over other's state; other keeps its array only when copy is true.
    void copyFrom(const BlockPlanItemAllocator& other);
    void takeFrom(BlockPlanItemAllocator& other) noexcept;
};
