#include "common/util/math/splitboxtree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{

ShapedBox cube(glm::vec3 lower, glm::vec3 size)
{
    return ShapedBox(Box::fromCorners(lower, lower + size));
}

} // namespace

TEST(SplitBoxTree, HalvesAcrossTheLongestAxisUpperHalfFirst)
{
    SplitBoxTree tree(ShapedBox(Box::fromCorners({0, 0, 0}, {2, 2, 2}), BlockShape::Edge), glm::vec3(0.5f));
    tree.createChildren();
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].region.lower, glm::vec3(0, 0, 1)); // a cube is cut across z
    EXPECT_EQ(tree.children[1].region.upper, glm::vec3(2, 2, 1));
    EXPECT_EQ(tree.children[0].region.kind, BlockShape::Default);
    EXPECT_EQ(tree.children[1].minSize, glm::vec3(0.5f));
    EXPECT_EQ(tree.region.kind, BlockShape::Edge);

    try
    {
        tree.createChildren();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Can not create children when there are already children present.");
    }
    EXPECT_EQ(tree.children.size(), 2u);
}

TEST(SplitBoxTree, InsertsIntoEveryTouchedLeafOncePerIndex)
{
    SplitBoxTree tree(cube({0, 0, 0}, {4, 1, 1}), glm::vec3(0.4f, 0.1f, 0.1f));
    // Ends on the cut at x = 2: both halves. Starts on it: the upper half only.
    tree.insert(1, cube({1, 0, 0}, {1, 1, 1}));
    tree.insert(2, cube({2, 0, 0}, {1, 1, 1}));
    tree.insert(2, cube({2, 0, 0}, {1, 1, 1}));
    std::set<int> upper, lower;
    tree.children.at(0).queryBox(Box::fromCorners(glm::vec3(-10), glm::vec3(10)), upper);
    tree.children.at(1).queryBox(Box::fromCorners(glm::vec3(-10), glm::vec3(10)), lower);
    EXPECT_EQ(upper, (std::set<int>{1, 2}));
    EXPECT_EQ(lower, (std::set<int>{1}));
    // No leaf holds an index twice.
    std::vector<const SplitBoxTree*> open = {&tree};
    while (!open.empty())
    {
        const SplitBoxTree* node = open.back();
        open.pop_back();
        std::set<int> seen;
        for (const SplitBoxTree::Item& item : node->items)
            EXPECT_TRUE(seen.insert(item.first).second);
        if (!node->children.empty())
        {
            EXPECT_TRUE(node->items.empty());
        }
        for (const SplitBoxTree& child : node->children)
            open.push_back(&child);
    }

    // A node not larger than minSize on every axis keeps its blocks itself.
    SplitBoxTree flat(cube({0, 0, 0}, {4, 4, 0.05f}), glm::vec3(0.1f));
    flat.insert(7, cube({0, 0, 0}, {1, 1, 0.05f}));
    EXPECT_TRUE(flat.children.empty());
    EXPECT_EQ(flat.items.size(), 1u);
}

TEST(SplitBoxTree, QueryEqualsABruteForceScan)
{
    std::mt19937 engine(77);
    auto random = [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    std::vector<ShapedBox> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(cube(glm::vec3(random(0, 19), random(0, 9), random(0, 4)),
                              glm::vec3(random(1, 3), random(1, 2), 1)));
    SplitBoxTree tree(cube({0, 0, 0}, {22, 11, 5}), glm::vec3(2.2f, 1.1f, 0.5f));
    for (int i = 0; i < int(blocks.size()); ++i)
        tree.insert(i, blocks[i]);

    for (int q = 0; q < 500; ++q)
    {
        Box box = Box::fromCorners(glm::vec3(random(-1, 20), random(-1, 10), random(-1, 5)), glm::vec3(0));
        box.upper = box.lower + glm::vec3(random(0, 3), random(0, 3), random(0, 2));
        if (q % 3 == 0)
            box.setSize(box.size() * 1.001f); // as the plan asks for neighbours
        std::set<int> found = {-5}; // kept
        tree.queryBox(box, found);
        std::set<int> expected = {-5};
        for (int i = 0; i < int(blocks.size()); ++i)
        {
            if (blocks[i].overlaps(box))
                expected.insert(i);
        }
        ASSERT_EQ(found, expected) << q;
    }

    // An empty root adds nothing.
    std::set<int> kept = {3};
    SplitBoxTree().queryBox(Box::fromCorners(glm::vec3(-1), glm::vec3(1)), kept);
    EXPECT_EQ(kept, std::set<int>{3});
}
