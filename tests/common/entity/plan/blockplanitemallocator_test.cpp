#include "common/entity/plan/blockplanitemallocator.h"

#include "common/entity/plan/blocktyperegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Checks every invariant of the store: one tree under root, links that agree
// both ways and point into the array, and maps that list each item exactly
// under its index, type, appearance and material.
void expectConsistent(BlockPlanItemAllocator& store)
{
    const auto& items = store.getItems();
    if (items.empty())
    {
        EXPECT_EQ(store.getRoot(), nullptr);
        EXPECT_TRUE(store.getIndexMap().empty());
        EXPECT_TRUE(store.getTypeMap().empty());
        return;
    }
    ASSERT_TRUE(store.contains(store.getRoot()));
    EXPECT_EQ(store.getRoot()->parent, nullptr);
    for (const BlockPlanItem& item : items)
    {
        if (&item != store.getRoot())
        {
            ASSERT_TRUE(store.contains(item.parent)) << item.index;
            EXPECT_EQ(std::count(item.parent->children.begin(), item.parent->children.end(), &item), 1) << item.index;
        }
        for (const BlockPlanItem* child : item.children)
        {
            ASSERT_TRUE(store.contains(child)) << item.index;
            EXPECT_EQ(child->parent, &item) << item.index;
        }
    }
    EXPECT_EQ(BlockPlanItem::collectSubtree(static_cast<const BlockPlanItem*>(store.getRoot())).size(), items.size());

    EXPECT_EQ(store.getIndexMap().size(), items.size());
    for (const BlockPlanItem& item : items)
        EXPECT_EQ(store.getItem(item.index), &item) << item.index;

    std::size_t typed = 0;
    for (const auto& [type, list] : store.getTypeMap())
        for (const BlockPlanItem* item : list)
        {
            ++typed;
            ASSERT_TRUE(store.contains(item));
            EXPECT_EQ(item->block.getBlockTypeNumber(), type);
        }
    EXPECT_EQ(typed, items.size());

    std::size_t grouped = 0;
    for (const auto& [key, list] : store.getItemsByAppearanceAndMaterial())
        for (const BlockPlanItem* item : list)
        {
            ++grouped;
            ASSERT_TRUE(store.contains(item));
            EXPECT_EQ(item->block.getAppearanceKey(), key);
        }
    EXPECT_EQ(grouped, items.size());
    std::size_t byAppearance = 0;
    for (const auto& [appearance, list] : store.getItemsByAppearance())
        byAppearance += list.size();
    EXPECT_EQ(byAppearance, items.size());
}

// root(0) with children 1 and 2; 1 has 3, 3 has 4.
BlockPlanItemAllocator fiveItems()
{
    BlockPlanItemAllocator store;
    BlockPlanItem* root = store.addItem(nullptr, 0, 1);
    store.addItem(root, 1, 8);
    store.addItem(store.getItem(0), 2, 50);
    store.addItem(store.getItem(1), 3, 1);
    store.addItem(store.getItem(3), 4, 190);
    return store;
}

std::vector<int32_t> indicesByPosition(const BlockPlanItemAllocator& store)
{
    std::vector<int32_t> indices;
    for (const BlockPlanItem& item : store.getItems())
        indices.push_back(item.index);
    return indices;
}

TEST(BlockPlanItemAllocator, AddingGrowsByDoublingAndKeepsLinksInside)
{
    BlockPlanItemAllocator store;
    std::vector<std::size_t> capacities;
    BlockPlanItem* parent = nullptr;
    for (int32_t i = 0; i < 5; ++i)
    {
        parent = store.addItem(parent, i * 10, 1 + i);
        capacities.push_back(store.capacity());
        expectConsistent(store);
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
    EXPECT_EQ(store.getRoot()->index, 0);
    EXPECT_EQ(store.getItem(40)->parent, store.getItem(30));
}

TEST(BlockPlanItemAllocator, RefusedAddsLeaveTheStoreAsItWas)
{
    BlockPlanItemAllocator store = fiveItems();
    BlockPlanItemAllocator other = fiveItems();
    struct Case
    {
        BlockPlanItem* parent;
        int32_t index;
        const char* message;
    };
    const Case cases[] = {
        {store.getItem(0), 3, "index is already taken"},
        {other.getItem(0), 9, "item is not part of this allocator"},
        {nullptr, 9, "tree already has a root"},
        {store.getItem(0), 2147483647, "index is out of range"},
    };
    for (const Case& c : cases)
    {
        try
        {
            store.addItem(c.parent, c.index, 1);
            FAIL() << c.message;
        }
        catch (const std::exception& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(store.numItems(), 5u);
        expectConsistent(store);
    }

    BlockPlanItemAllocator empty;
    EXPECT_THROW(empty.addItem(store.getItem(0), 1, 1), std::out_of_range);
    BlockPlanItem stray;
    EXPECT_THROW(store.addItem(&stray, 9, 1), std::out_of_range);
}

TEST(BlockPlanItemAllocator, RemovingFillsHolesFromTheEnd)
{
    // Positions: 0 root, 1 A, 2 A's child, 3 and 4 children of the root.
    BlockPlanItemAllocator store;
    BlockPlanItem* root = store.addItem(nullptr, 10, 1);
    store.addItem(root, 11, 1);
    store.addItem(store.getItem(11), 12, 1);
    store.addItem(store.getItem(10), 13, 1);
    store.addItem(store.getItem(10), 14, 1);

    store.removeItem(store.getItem(11));
    EXPECT_EQ(indicesByPosition(store), (std::vector<int32_t>{10, 14, 13}));
    EXPECT_EQ(store.getItem(11), nullptr);
    EXPECT_EQ(store.getItem(12), nullptr);
    expectConsistent(store);
    // Moved survivors end last among their siblings, in the order they moved.
    EXPECT_EQ(store.getRoot()->children, (std::vector<BlockPlanItem*>{store.getItem(14), store.getItem(13)}));

    store.removeItem(store.getRoot());
    EXPECT_EQ(store.numItems(), 0u);
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, RemovingRefusesForeignItems)
{
    BlockPlanItemAllocator store = fiveItems();
    BlockPlanItemAllocator other = fiveItems();
    EXPECT_THROW(store.removeItem(other.getItem(1)), std::out_of_range);
    EXPECT_EQ(store.numItems(), 5u);
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, SettingItemsAdoptsOneTreeOrNothing)
{
    BlockPlanItemAllocator store = fiveItems();

    std::vector<BlockPlanItem> twoRoots(2);
    twoRoots[1].index = 1;
    EXPECT_THROW(
        {
            try
            {
                store.setItems(std::move(twoRoots));
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ(e.what(), "multiple roots in items");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_EQ(store.numItems(), 5u);

    std::vector<BlockPlanItem> cycle(2);
    cycle[0].parent = &cycle[1];
    cycle[1].parent = &cycle[0];
    EXPECT_THROW(store.setItems(std::move(cycle)), std::invalid_argument);
    expectConsistent(store);

    std::vector<BlockPlanItem> pair(2);
    pair[1].index = 7;
    pair[1].parent = &pair[0];
    pair[0].children.push_back(&pair[1]);
    pair[1].block = Block::Block(8);
    store.setItems(std::move(pair));
    EXPECT_EQ(indicesByPosition(store), (std::vector<int32_t>{0, 7}));
    expectConsistent(store);

    store.setItems({});
    EXPECT_EQ(store.numItems(), 0u);
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, PositionsAndIndices)
{
    BlockPlanItemAllocator store = fiveItems();
    BlockPlanItem outside;
    EXPECT_EQ(store.positionOf(&outside), -1);
    EXPECT_EQ(store.positionOf(store.getItem(2)), 2);
    EXPECT_EQ(store.itemAt(5), nullptr);
    EXPECT_EQ(store.itemAt(-1), nullptr);
    EXPECT_EQ(store.itemAt(4)->index, 4);
    EXPECT_THROW(store.checkedPositionOf(&outside), std::out_of_range);

    EXPECT_THROW(store.changeIndex(2, 2), std::invalid_argument);
    EXPECT_THROW(store.changeIndex(2, 3), std::invalid_argument);
    store.changeIndex(99, 100);
    store.changeIndex(2, 20);
    EXPECT_EQ(store.getItem(2), nullptr);
    EXPECT_EQ(store.getItem(20), store.itemAt(2));
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, AppearanceMapsFollowChanges)
{
    BlockPlanItemAllocator store = fiveItems();
    const int glass = getBlockType(170).appearance;
    EXPECT_EQ(store.getItemsByAppearance().count(glass), 0u);
    store.addItem(store.getItem(4), 5, 170);
    ASSERT_EQ(store.getItemsByAppearance().count(glass), 1u);
    EXPECT_EQ(store.getItemsByAppearance().at(glass).front(), store.getItem(5));

    BlockPlanItem* hull = store.getItem(3);
    store.unregisterItem(hull);
    hull->block.setMaterial(Material(4));
    store.registerItem(hull);
    const auto key = std::make_pair(getBlockType(1).appearance, 4);
    ASSERT_EQ(store.getItemsByAppearanceAndMaterial().count(key), 1u);
    EXPECT_EQ(store.getItemsByAppearanceAndMaterial().at(key), (std::vector<BlockPlanItem*>{hull}));
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, CopiesAndMovesPointIntoTheirOwnArray)
{
    BlockPlanItemAllocator store = fiveItems();
    store.getItemsByAppearance();

    BlockPlanItemAllocator copy(store);
    EXPECT_NE(copy.getRoot(), store.getRoot());
    expectConsistent(copy);
    copy.removeItem(copy.getItem(1));
    EXPECT_EQ(store.numItems(), 5u);
    expectConsistent(store);

    BlockPlanItemAllocator assigned;
    assigned = store;
    expectConsistent(assigned);

    BlockPlanItemAllocator moved(std::move(assigned));
    expectConsistent(moved);
    expectConsistent(assigned);
    EXPECT_EQ(assigned.numItems(), 0u);

    // A store built from items copied elsewhere.
    std::vector<BlockPlanItem> copied = store.getItems();
    BlockPlanItemAllocator adopted(std::move(copied), store.getRoot(), store.getItems().data());
    expectConsistent(adopted);
    EXPECT_EQ(adopted.getItem(4)->parent, adopted.getItem(3));

    store.addItem(store.getRoot(), 8, 1);
    store.compact();
    EXPECT_EQ(store.capacity(), store.numItems());
    expectConsistent(store);
}

TEST(BlockPlanItemAllocator, SeededRandomEditsKeepEveryInvariant)
{
    std::mt19937 random(20261217);
    const int32_t types[] = {1, 8, 50, 170, 190, 104};
    BlockPlanItemAllocator store;
    std::set<int32_t> expected;
    int32_t nextIndex = 0;
    for (int step = 0; step < 400; ++step)
    {
        const bool add = store.numItems() == 0 || random() % 3 != 0;
        if (add)
        {
            BlockPlanItem* parent = store.numItems() ? store.itemAt(random() % store.numItems()) : nullptr;
            const int32_t index = nextIndex++;
            store.addItem(parent, index, types[random() % 6]);
            expected.insert(index);
        }
        else
        {
            BlockPlanItem* victim = store.itemAt(random() % store.numItems());
            for (const BlockPlanItem* item : BlockPlanItem::collectSubtree(static_cast<const BlockPlanItem*>(victim)))
                expected.erase(item->index);
            store.removeItem(victim);
        }
        if (step % 50 == 0)
            store.compact();
        std::set<int32_t> actual;
        for (const BlockPlanItem& item : store.getItems())
            actual.insert(item.index);
        ASSERT_EQ(actual, expected) << step;
        expectConsistent(store);
        if (testing::Test::HasFailure())
            FAIL() << "step " << step;
    }
}

} // namespace
