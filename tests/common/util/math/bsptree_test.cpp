#include "common/util/math/bsptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{

// A plan item as the tree reads it: its index in the plan, its block type and box.
struct TestItem
{
    int index;
    int blockType;
    ShapedBox box;
};

// The collision classes of the block type table: stones 1, holograms and portals 2.
int collisionClassOf(int blockType)
{
    static const std::set<int> stones = {4, 197, 198, 202, 510, 520};
    static const std::set<int> holograms = {190, 199, 200, 203, 500};
    return holograms.count(blockType) ? 2 : stones.count(blockType) ? 1 : 0;
}

} // namespace

template <>
struct BspItemTraits<TestItem>
{
    static const ShapedBox& shape(const TestItem& item) { return item.box; }
    static int collisionClass(const TestItem& item) { return collisionClassOf(item.blockType); }
};

namespace
{

using IndexTree = BspTree<int>;

TestItem block(int index, glm::vec3 lower, glm::vec3 upper, int blockType = 1)
{
    return {index, blockType, ShapedBox(Box::fromCorners(lower, upper))};
}

IndexTree buildIndexTree(const std::vector<TestItem>& items, bool overlap)
{
    IndexTree tree;
    tree.build(overlap, items, [](const TestItem& item) { return item.index; });
    return tree;
}

// Entry indices held by a node and every linked node below it.
std::multiset<int> heldBelow(const IndexTree& tree, int node)
{
    std::multiset<int> held;
    if (node == -1)
        return held;
    const IndexTree::Node& n = tree.nodes.at(node);
    if (n.indices)
        held.insert(n.indices->begin(), n.indices->end());
    for (int child : {n.child0, n.child1})
    {
        std::multiset<int> below = heldBelow(tree, child);
        held.insert(below.begin(), below.end());
    }
    return held;
}

std::vector<int> indicesOf(const IndexTree::Node& node)
{
    return node.indices ? *node.indices : std::vector<int>{};
}

std::vector<TestItem> rowOfTen()
{
    std::vector<TestItem> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(block(i, {float(i), 0, 0}, {float(i + 1), 1, 1}));
    return items;
}

} // namespace

TEST(BspTree, DefaultTreeIsOneEmptyRoot)
{
    IndexTree tree;
    EXPECT_EQ(tree.minCellSize, glm::vec3(0.0f));
    EXPECT_FALSE(tree.overlapping);
    EXPECT_TRUE(tree.entries.empty());
    ASSERT_EQ(tree.nodes.size(), 1u);
    const IndexTree::Node& root = tree.nodes[0];
    EXPECT_EQ(root.tree, &tree);
    EXPECT_EQ(root.region.lower, glm::vec3(0.0f));
    EXPECT_EQ(root.region.upper, glm::vec3(0.0f));
    EXPECT_EQ(root.region.kind, BlockShape::Default);
    EXPECT_EQ(root.region.look, CartesianDirection::PosZ);
    EXPECT_EQ(root.region.up, CartesianDirection::PosY);
    EXPECT_EQ(root.child0, -1);
    EXPECT_EQ(root.child1, -1);
    EXPECT_FALSE(root.indices);
}

TEST(BspTree, SingleBlockIsHeldByTheRootInBothModes)
{
    for (bool overlap : {true, false})
    {
        IndexTree tree = buildIndexTree({block(7, {0, 0, 0}, {1, 1, 1})}, overlap);
        EXPECT_EQ(tree.overlapping, overlap);
        EXPECT_EQ(tree.minCellSize, glm::vec3(3.0f));
        ASSERT_EQ(tree.nodes.size(), 1u);
        EXPECT_EQ(indicesOf(tree.nodes[0]), std::vector<int>{0});
        EXPECT_EQ(tree.entries.at(0).element, 7);
        EXPECT_EQ(tree.nodes[0].region.upper, glm::vec3(1.0f));
        EXPECT_EQ(tree.nodes[0].shape.vertexCount, 8u);
        EXPECT_EQ(tree.nodes.capacity(), tree.nodes.size());
    }
}

TEST(BspTree, OverlapModeSendsBlocksEndingOnACutIntoBothHalves)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    EXPECT_EQ(tree.minCellSize, glm::vec3(3.0f));
    const IndexTree::Node& root = tree.nodes[0];
    ASSERT_NE(root.child0, -1);
    ASSERT_NE(root.child1, -1);
    // The root (10 long) is cut across x at 5; child0 is the upper half.
    std::multiset<int> upper = heldBelow(tree, root.child0), lower = heldBelow(tree, root.child1);
    EXPECT_EQ(std::set<int>(upper.begin(), upper.end()), (std::set<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(std::set<int>(lower.begin(), lower.end()), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(indicesOf(root).empty());
    // Regions are clipped to what they hold, within the cut.
    EXPECT_EQ(tree.nodes[root.child0].region.lower.x, 5.0f);
    EXPECT_EQ(tree.nodes[root.child1].region.upper.x, 5.0f);
}

TEST(BspTree, ContainmentModeKeepsBlocksTouchingTheBoundsInTheRoot)
{
    IndexTree tree = buildIndexTree(rowOfTen(), false);
    const IndexTree::Node& root = tree.nodes[0];
    EXPECT_EQ(indicesOf(root), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first split made two empty children; the clean-up unlinked them.
    EXPECT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(root.child0, -1);
    EXPECT_EQ(root.child1, -1);
    EXPECT_EQ(root.region.lower, glm::vec3(0, 0, 0));
    EXPECT_EQ(root.region.upper, glm::vec3(10, 1, 1));
    // The unlinked children end empty (inverted).
    EXPECT_GT(tree.nodes[1].region.lower.x, tree.nodes[1].region.upper.x);
}

TEST(BspTree, PullsSmallOverlappingSiblingsUpIntoTheParent)
{
    // Three blocks 2 long at x 0, 1 and 2: the root (4 long) is cut at 2 into
    // leaves holding {0, 1, 2} and {0, 1}: 5 entries for 3 blocks.
    std::vector<TestItem> items = {block(0, {0, 0, 0}, {2, 0.1f, 0.1f}), block(1, {1, 0, 0}, {3, 0.1f, 0.1f}),
                                   block(2, {2, 0, 0}, {4, 0.1f, 0.1f})};
    IndexTree tree = buildIndexTree(items, true);
    EXPECT_NEAR(tree.minCellSize.x, 2.2f, 1e-6f);
    const IndexTree::Node& root = tree.nodes[0];
    EXPECT_EQ(indicesOf(root), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(root.child0, -1);
    EXPECT_EQ(root.child1, -1);
    EXPECT_EQ(indicesOf(tree.nodes[1]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(indicesOf(tree.nodes[2]), (std::vector<int>{0, 1}));
}

TEST(BspTree, LeavesOutHologramsAndKeepsPlanIndices)
{
    std::vector<TestItem> items = {block(10, {0, 0, 0}, {1, 1, 1}, 1),   block(11, {1, 0, 0}, {2, 1, 1}, 190),
                                   block(12, {2, 0, 0}, {3, 1, 1}, 197), block(13, {3, 0, 0}, {4, 1, 1}, 500),
                                   block(14, {4, 0, 0}, {5, 1, 1}, 203), block(15, {9, 0, 0}, {10, 1, 1}, 4)};
    IndexTree tree = buildIndexTree(items, false);
    ASSERT_EQ(tree.entries.size(), 3u);
    EXPECT_EQ(tree.entries[0].element, 10);
    EXPECT_EQ(tree.entries[1].element, 12);
    EXPECT_EQ(tree.entries[2].element, 15);
    EXPECT_EQ(tree.entries[2].box.lower.x, 9.0f);
    EXPECT_EQ(tree.entries[2].shape.vertexCount, 8u);

    // Pointer trees hold the items' addresses.
    BspTree<const TestItem*> pointers;
    pointers.build(true, items, [](const TestItem& item) { return &item; });
    ASSERT_EQ(pointers.entries.size(), 3u);
    EXPECT_EQ(pointers.entries[1].element, &items[2]);
}

TEST(BspTree, EmptyBuildLeavesOneInvertedRoot)
{
    std::vector<TestItem> onlyHolograms = {block(0, {0, 0, 0}, {1, 1, 1}, 199)};
    for (const std::vector<TestItem>& items : {std::vector<TestItem>{}, onlyHolograms})
    {
        IndexTree tree = buildIndexTree(items, true);
        EXPECT_TRUE(tree.entries.empty());
        ASSERT_EQ(tree.nodes.size(), 1u);
        const IndexTree::Node& root = tree.nodes[0];
        EXPECT_EQ(root.child0, -1);
        EXPECT_EQ(root.child1, -1);
        EXPECT_TRUE(indicesOf(root).empty());
        EXPECT_GT(root.region.lower.x, root.region.upper.x);
    }
}

TEST(BspTree, SplitRefusesToGrowTheNodeVector)
{
    IndexTree tree;
    tree.nodes.shrink_to_fit();
    ASSERT_EQ(tree.nodes.capacity(), 1u);
    tree.nodes[0].region = ShapedBox(Box::fromCorners({0, 0, 0}, {2, 2, 2}));
    EXPECT_THROW(tree.nodes[0].split(), ut::out_of_nodes);
    EXPECT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].child0, -1);

    tree.nodes.reserve(3);
    tree.nodes[0].split();
    ASSERT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(tree.nodes[0].child0, 1);
    EXPECT_EQ(tree.nodes[0].child1, 2);
    EXPECT_EQ(tree.nodes[1].region.lower, glm::vec3(0, 0, 1)); // the upper half first
    EXPECT_EQ(tree.nodes[2].region.upper, glm::vec3(2, 2, 1));
    EXPECT_EQ(tree.nodes[1].tree, &tree);
}

TEST(BspTree, AddIndexStartsListsWithRoomForTen)
{
    IndexTree tree;
    tree.nodes[0].addIndex(3);
    ASSERT_TRUE(tree.nodes[0].indices);
    EXPECT_GE(tree.nodes[0].indices->capacity(), 10u);
    EXPECT_EQ(*tree.nodes[0].indices, std::vector<int>{3});
    EXPECT_TRUE(tree.nodes[0].getIndices() == std::vector<int>{3});
}

TEST(BspTree, BuildsCompleteTreesWhenFiveNodesPerBlockAreNotEnough)
{
    // Two unit blocks 100 apart: splitting towards each of them in overlap mode
    // needs far more than ten nodes.
    IndexTree tree = buildIndexTree({block(0, {0, 0, 0}, {1, 1, 1}), block(1, {100, 0, 0}, {101, 1, 1})}, true);
    EXPECT_GT(tree.nodes.size(), 10u);
    EXPECT_EQ(heldBelow(tree, 0), (std::multiset<int>{0, 1}));
    for (const IndexTree::Node& node : tree.nodes)
        EXPECT_EQ(node.tree, &tree);
}

TEST(BspTree, EveryBlockIsReachableInRandomPlans)
{
    std::mt19937 engine(12345);
    auto random = [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    for (int plan = 0; plan < 20; ++plan)
    {
        std::vector<TestItem> items;
        int count = random(1, 60);
        for (int i = 0; i < count; ++i)
        {
            glm::vec3 lower(float(random(-20, 20)), float(random(-5, 5)), float(random(-8, 8)));
            glm::vec3 size(float(random(1, 4)), float(random(1, 3)), float(random(1, 2)));
            items.push_back(block(i, lower, lower + size, i % 7 == 3 ? 200 : 1));
        }
        for (bool overlap : {true, false})
        {
            IndexTree tree = buildIndexTree(items, overlap);
            std::multiset<int> held = heldBelow(tree, 0);
            for (int e = 0; e < int(tree.entries.size()); ++e)
            {
                if (overlap)
                    EXPECT_GE(held.count(e), 1u) << "plan " << plan << " entry " << e;
                else
                    EXPECT_EQ(held.count(e), 1u) << "plan " << plan << " entry " << e;
            }
            // Every linked node's region bounds what it holds in containment mode.
            for (std::size_t n = 0; !overlap && n < tree.nodes.size(); ++n)
            {
                const IndexTree::Node& node = tree.nodes[n];
                for (int e : indicesOf(node))
                {
                    const ShapedBox& box = tree.entries[e].box;
                    EXPECT_TRUE(glm::all(glm::lessThanEqual(node.region.lower, box.lower)) &&
                                glm::all(glm::lessThanEqual(box.upper, node.region.upper)));
                }
            }
            // No list holds an index twice.
            for (const IndexTree::Node& node : tree.nodes)
            {
                std::vector<int> list = indicesOf(node);
                EXPECT_EQ(std::set<int>(list.begin(), list.end()).size(), list.size());
            }
        }
    }
}

TEST(BspTree, CopiesAndMovesPointTheirNodesAtThemselves)
{
    auto original = std::make_unique<IndexTree>(buildIndexTree(rowOfTen(), true));
    IndexTree copy(*original);
    std::vector<int> rootChildren = {original->nodes[0].child0, original->nodes[0].child1};
    int leaf = 0;
    for (std::size_t n = 0; n < copy.nodes.size(); ++n)
    {
        EXPECT_EQ(copy.nodes[n].tree, &copy);
        if (copy.nodes[n].indices && !copy.nodes[n].indices->empty())
            leaf = int(n);
    }
    // The copy's index lists are its own.
    copy.nodes[leaf].addIndex(99);
    EXPECT_EQ(std::count(original->nodes[leaf].getIndices().begin(), original->nodes[leaf].getIndices().end(), 99), 0);
    original.reset();
    EXPECT_EQ(copy.nodes[0].child0, rootChildren[0]);

    IndexTree moved(std::move(copy));
    for (const IndexTree::Node& node : moved.nodes)
        EXPECT_EQ(node.tree, &moved);
    IndexTree assigned;
    assigned = moved;
    for (const IndexTree::Node& node : assigned.nodes)
        EXPECT_EQ(node.tree, &assigned);
    assigned = buildIndexTree({block(0, {0, 0, 0}, {1, 1, 1})}, false);
    ASSERT_EQ(assigned.nodes.size(), 1u);
    EXPECT_EQ(assigned.nodes[0].tree, &assigned);
}

TEST(BspTree, FailedBuildLeavesTheTreeAsItWas)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    std::size_t nodeCount = tree.nodes.size();
    std::vector<TestItem> broken = {block(0, {0, 0, 0}, {1, 1, 1})};
    broken[0].box.kind = BlockShape(12);
    EXPECT_THROW(tree.build(false, broken, [](const TestItem& item) { return item.index; }), std::runtime_error);
    EXPECT_EQ(tree.entries.size(), 10u);
    EXPECT_EQ(tree.nodes.size(), nodeCount);
    EXPECT_TRUE(tree.overlapping);
    EXPECT_EQ(heldBelow(tree, 0).size(), heldBelow(buildIndexTree(rowOfTen(), true), 0).size());
}
