#include "common/util/math/bsplayout.h"

#include "common/util/math/bsptree.h"
#include "common/util/math/outofnodes.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace
{

struct LayoutItem
{
    int index;
    ShapedBox box;
};

} // namespace

template <>
struct BspItemTraits<LayoutItem>
{
    static const ShapedBox& shape(const LayoutItem& item) { return item.box; }
    static int collisionClass(const LayoutItem&) { return 0; }
};

namespace
{

using IndexTree = BspTree<int>;

// The tree built node by node through the nodes' own insertion and clean-up,
// over the entries, cell size and mode of built.
IndexTree buildThroughNodes(const IndexTree& built)
{
    IndexTree tree;
    tree.entries = built.entries;
    tree.minCellSize = built.minCellSize;
    tree.overlapping = built.overlapping;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    Box bounds = Box::fromCorners(glm::vec3(infinity), glm::vec3(-infinity));
    for (const IndexTree::Entry& entry : tree.entries)
    {
        bounds.lower = glm::min(bounds.lower, entry.box.lower);
        bounds.upper = glm::max(bounds.upper, entry.box.upper);
    }
    for (std::size_t reserve = std::max<std::size_t>(5 * tree.entries.size(), 1);; reserve *= 2)
    {
        tree.nodes = std::vector<IndexTree::Node>();
        tree.nodes.reserve(reserve);
        IndexTree::Node root;
        root.tree = &tree;
        root.region = ShapedBox(bounds);
        tree.nodes.push_back(root);
        try
        {
            for (int i = 0; i < int(tree.entries.size()); ++i)
            {
                if (tree.overlapping)
                    tree.nodes[0].insertOverlapping(i, tree.entries[i].box, 0, IndexTree::maxDepth);
                else
                    tree.nodes[0].insertContained(i, tree.entries[i].box, 0, IndexTree::maxDepth);
            }
            break;
        }
        catch (const ut::out_of_nodes&)
        {
        }
    }
    tree.nodes[0].optimize();
    return tree;
}

std::vector<LayoutItem> randomPlan(std::mt19937& engine, int count, int kind)
{
    std::uniform_real_distribution<float> unit(0, 1);
    auto random = [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    std::vector<LayoutItem> items;
    for (int i = 0; i < count; ++i)
    {
        glm::vec3 lower, size;
        switch (kind)
        {
        case 0: // a lattice of unit blocks
            lower = glm::vec3(float(random(0, 7)), float(random(0, 7)), float(random(0, 7)));
            size = glm::vec3(1.0f);
            break;
        case 1: // whole-numbered blocks of several sizes
            lower = glm::vec3(float(random(-20, 20)), float(random(-5, 5)), float(random(-8, 8)));
            size = glm::vec3(float(random(1, 4)), float(random(1, 3)), float(random(1, 2)));
            break;
        default: // anything, thin slabs among them
            lower = glm::vec3(unit(engine) * 40 - 20, unit(engine) * 10, unit(engine) * 6);
            size = glm::vec3(0.02f + unit(engine) * 5, 0.02f + unit(engine) * 2, 0.02f + unit(engine) * 4);
            break;
        }
        items.push_back({i, ShapedBox(Box::fromCorners(lower, lower + size))});
    }
    return items;
}

} // namespace

TEST(BspLayout, TreesEqualTheNodeByNodeBuild)
{
    std::mt19937 engine(2026);
    for (int plan = 0; plan < 45; ++plan)
    {
        const std::vector<LayoutItem> items = randomPlan(engine, 1 + plan * 9, plan % 3);
        for (bool overlap : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "plan " << plan << " overlap " << overlap);
            IndexTree built;
            built.build(overlap, items, [](const LayoutItem& item) { return item.index; });
            const IndexTree expected = buildThroughNodes(built);
            ASSERT_EQ(built.nodes.size(), expected.nodes.size());
            EXPECT_EQ(built.nodes.capacity(), built.nodes.size());
            for (std::size_t n = 0; n < built.nodes.size(); ++n)
            {
                const IndexTree::Node& a = built.nodes[n];
                const IndexTree::Node& b = expected.nodes[n];
                SCOPED_TRACE(n);
                EXPECT_EQ(a.tree, &built);
                EXPECT_EQ(a.region.lower, b.region.lower);
                EXPECT_EQ(a.region.upper, b.region.upper);
                EXPECT_EQ(a.region.kind, BlockShape::Default);
                EXPECT_EQ(a.child0, b.child0);
                EXPECT_EQ(a.child1, b.child1);
                ASSERT_TRUE(a.indices);
                ASSERT_TRUE(b.indices);
                EXPECT_EQ(*a.indices, *b.indices);
                EXPECT_EQ(a.shape.geometry, b.shape.geometry);
                EXPECT_EQ(a.shape.vertexCount, b.shape.vertexCount);
            }
        }
    }
}
