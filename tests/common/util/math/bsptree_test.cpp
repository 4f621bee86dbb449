#include "common/util/math/bsptree.h"

#include "common/util/math/triangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace
{

// A random plan of integer blocks of every shape kind and orientation.
std::vector<TestItem> randomPlan(std::mt19937& engine, int count)
{
    auto random = [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    std::vector<TestItem> items;
    for (int i = 0; i < count; ++i)
    {
        glm::vec3 lower(float(random(-12, 12)), float(random(-4, 4)), float(random(-6, 6)));
        glm::vec3 size(float(random(1, 4)), float(random(1, 3)), float(random(1, 2)));
        TestItem item = block(100 + i, lower, lower + size);
        int look = random(0, 5), up = random(0, 3);
        up = (look / 2 * 2 + 2 + up) % 6; // on another axis
        item.box = ShapedBox(item.box, BlockShape(random(0, 8)), CartesianDirection::Type(look),
                             CartesianDirection::Type(up));
        items.push_back(item);
    }
    return items;
}

glm::vec3 randomPoint(std::mt19937& engine)
{
    std::uniform_real_distribution<float> x(-15, 17), y(-6, 8), z(-8, 9);
    return {x(engine), y(engine), z(engine)};
}

// Half of the values on whole numbers, so faces meet exactly.
float maybeWhole(std::mt19937& engine, float v)
{
    return engine() % 2 ? std::round(v) : v;
}

template <typename Test>
std::set<int> matching(const IndexTree& tree, Test test)
{
    std::set<int> found;
    for (const IndexTree::Entry& entry : tree.entries)
    {
        if (test(entry))
            found.insert(entry.element);
    }
    return found;
}

float distance2(glm::vec3 a, glm::vec3 b)
{
    return glm::dot(a - b, a - b);
}

} // namespace

TEST(BspTree, QueriesEqualABruteForceScanInBothModes)
{
    std::mt19937 engine(4242);
    std::uniform_real_distribution<float> unit(0, 1), sign(-1, 1);
    for (int plan = 0; plan < 12; ++plan)
    {
        std::vector<TestItem> items = randomPlan(engine, 10 + plan * 8);
        for (bool overlap : {true, false})
        {
            IndexTree tree = buildIndexTree(items, overlap);
            for (int q = 0; q < 150; ++q)
            {
                SCOPED_TRACE(testing::Message() << "plan " << plan << " overlap " << overlap << " query " << q);
                glm::vec3 p = randomPoint(engine);
                for (int a = 0; a < 3; ++a)
                    p[a] = maybeWhole(engine, p[a]);
                glm::vec3 extent(maybeWhole(engine, unit(engine) * 6), maybeWhole(engine, unit(engine) * 4),
                                 maybeWhole(engine, unit(engine) * 3));
                Box box = Box::fromCorners(p, p + extent);
                Sphere sphere(p, maybeWhole(engine, unit(engine) * 4));
                ShapedBox shaped(box, BlockShape(q % 9));
                SatShape shape(shaped);
                // Rays start off the faces: one leaving a block from a point of its face
                // touches it only there, which the entry test counts and the region test does not.
                glm::vec3 from = randomPoint(engine);
                Ray ray(from, glm::vec3(sign(engine), sign(engine), sign(engine)) * 30.0f);
                if (q % 5 == 0)
                    ray = Ray(from, glm::vec3(0, 0, sign(engine) * 20.0f));
                float tMax = q % 3 ? 1.0f : unit(engine);
                float margin = unit(engine) * 2;

                std::set<int> found;
                tree.queryBox(box, found);
                EXPECT_EQ(found, matching(tree, [&](const auto& e) { return e.box.overlaps(box); }));
                EXPECT_EQ(tree.intersectsBox(box), !found.empty());
                if (found.size() == 1)
                {
                    EXPECT_FALSE(tree.intersectsBox(box, *found.begin()));
                }

                found.clear();
                tree.querySphere(sphere, found);
                EXPECT_EQ(found, matching(tree, [&](const auto& e) { return e.box.intersects(sphere); }));
                EXPECT_EQ(tree.intersectsSphere(sphere), !found.empty());

                found.clear();
                tree.queryShape(shape, found);
                EXPECT_EQ(found, matching(tree, [&](const auto& e) { return detail::satOverlaps(e.shape, shape); }));

                found.clear();
                tree.queryRay(ray, 0.0f, tMax, found);
                std::set<int> hit = matching(tree, [&](const auto& e) { return clipRay(e.shape.planes, ray, 0.0f, tMax); });
                EXPECT_EQ(found, hit);
                EXPECT_EQ(tree.intersectsRay(ray, 0.0f, tMax, -1), !hit.empty());

                // The nearest entry point, from a best point far away.
                glm::vec3 best = ray.origin + glm::vec3(1e6f);
                int element = -7;
                float nearest = std::numeric_limits<float>::infinity();
                for (const IndexTree::Entry& e : tree.entries)
                {
                    glm::vec3 entry;
                    if (clipRay(e.shape.planes, ray, entry, 0.0f, tMax))
                        nearest = std::min(nearest, distance2(ray.origin, entry));
                }
                EXPECT_EQ(tree.nearestRayHit(ray, 0.0f, tMax, best, element), !hit.empty());
                if (!hit.empty())
                {
                    EXPECT_EQ(distance2(ray.origin, best), nearest);
                    EXPECT_TRUE(hit.count(element));
                }

                // The grown-box tests of the grid's obstacle queries.
                auto grown = [margin](const ShapedBox& b)
                {
                    ShapedBox g = b;
                    g.lower -= glm::vec3(margin);
                    g.upper += glm::vec3(margin);
                    return g;
                };
                Ray segment(ray.origin, ray.direction * tMax);
                EXPECT_EQ(tree.anyRayHit(segment, margin),
                          !matching(tree, [&](const auto& e) { return grown(e.box).intersect(segment, 0.0f, 1.0f); })
                               .empty());
                p = ray.origin;
                auto strictlyIn = [&](const Box& b)
                { return glm::all(glm::lessThan(b.lower, p)) && glm::all(glm::lessThan(p, b.upper)); };
                Sphere pointHit(glm::vec3(-99), -1);
                bool anyPoint = !matching(tree, [&](const auto& e) { return strictlyIn(grown(e.box)); }).empty();
                EXPECT_EQ(tree.anyPointHit(p, margin, pointHit), anyPoint);
                if (anyPoint)
                {
                    EXPECT_NE(pointHit.radius, -1.0f);
                }

                Triangle triangle(p, p + extent, p + glm::vec3(extent.x, 0, 0));
                std::vector<glm::vec3> packed;
                int corners, faceAxes, edgeAxes;
                triangle.getSatGeometry(packed, corners, faceAxes, edgeAxes);
                EXPECT_EQ(tree.anyShapeHit(packed.data(), 3, 1, 3, margin),
                          !matching(tree,
                                    [&](const auto& e)
                                    {
                                        std::vector<glm::vec3> g;
                                        std::uint32_t c, f, d;
                                        grown(e.box).getSatGeometry(g, c, f, d);
                                        return satIntersects(g.data(), c, f, d, packed.data(), 3, 1, 3);
                                    })
                               .empty());

                float bestDistance = std::numeric_limits<float>::infinity(), expected = bestDistance;
                for (const IndexTree::Entry& e : tree.entries)
                {
                    Box g = grown(e.box);
                    if (g.intersect(segment, 0.0f, 1.0f))
                    {
                        Sphere s = g.boundingSphere();
                        expected = std::min(expected, std::sqrt(distance2(segment.origin, s.center)) - s.radius);
                    }
                }
                Sphere nearestSphere;
                bool foundNearest = false;
                tree.nearestSegmentHit(segment, margin, bestDistance, nearestSphere, foundNearest);
                EXPECT_EQ(foundNearest, expected != std::numeric_limits<float>::infinity());
                EXPECT_EQ(bestDistance, expected);
            }
        }
    }
}

TEST(BspTree, BoxAndSphereQueriesCountTouchingAsTheSpecialCasesSay)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    std::set<int> found;
    // Touching from above (query lower on the entry's upper face) overlaps ...
    tree.queryBox(Box::fromCorners({3.2f, 1, 0}, {3.5f, 2, 1}), found);
    EXPECT_EQ(found, (std::set<int>{3}));
    // ... touching from below does not.
    found.clear();
    tree.queryBox(Box::fromCorners({3.2f, -1, 0}, {3.5f, 0, 1}), found);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(tree.intersectsBox(Box::fromCorners({3.2f, -1, 0}, {3.5f, 0, 1})));
    // A sphere whose surface touches a box reaches it.
    found.clear();
    tree.querySphere(Sphere(glm::vec3(3.5f, 0.5f, 3), 2), found);
    EXPECT_EQ(found, (std::set<int>{3}));
    // The only overlapping block, ignored.
    EXPECT_TRUE(tree.intersectsBox(Box::fromCorners({3.2f, 0.2f, 0.2f}, {3.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(tree.intersectsBox(Box::fromCorners({3.2f, 0.2f, 0.2f}, {3.5f, 0.5f, 0.5f}), 3));
    EXPECT_FALSE(tree.intersectsSphere(Sphere(glm::vec3(3.5f, 0.5f, 0.5f), 0.1f), 3));

    // Queries on an empty tree find nothing.
    IndexTree empty = buildIndexTree({}, true);
    found.clear();
    empty.queryBox(Box::fromCorners(glm::vec3(-1e9f), glm::vec3(1e9f)), found);
    empty.querySphere(Sphere(glm::vec3(0), 1e9f), found);
    empty.queryRay(Ray(glm::vec3(-5), glm::vec3(1)), 0, 100, found);
    empty.queryShape(SatShape(ShapedBox(Box::fromCorners(glm::vec3(-9), glm::vec3(9)))), found);
    EXPECT_TRUE(found.empty());
}

TEST(BspTree, VectorResultsListChildrenBeforeTheNodesOwnEntries)
{
    // Containment mode: the long block stays in the root, the others go down.
    std::vector<TestItem> items = rowOfTen();
    items.push_back(block(10, {0, 0, 0}, {10, 1, 1}));
    items.push_back(block(11, {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}));
    items.push_back(block(12, {9.2f, 0.2f, 0.2f}, {9.8f, 0.8f, 0.8f}));
    IndexTree tree = buildIndexTree(items, false);
    std::vector<int> found;
    tree.querySphere(Sphere(glm::vec3(5, 0.5f, 0.5f), 100), found);
    ASSERT_EQ(found.size(), items.size());
    // Block 12 lies in child0 (the upper half in x), block 11 in child1; the
    // blocks crossing the bounds stay in the root and come last.
    auto at = [&found](int element) { return std::find(found.begin(), found.end(), element) - found.begin(); };
    EXPECT_LT(at(12), at(11));
    EXPECT_EQ(found.back(), 10);
    EXPECT_LT(at(11), at(0));
}

TEST(BspTree, NearestRayHitKeepsABestPointThatIsNearer)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    Ray ray(glm::vec3(-5, 0.5f, 0.5f), glm::vec3(1, 0, 0));
    glm::vec3 best(-4, 0.5f, 0.5f);
    int element = -1;
    EXPECT_FALSE(tree.nearestRayHit(ray, 0, 100, best, element));
    EXPECT_EQ(best, glm::vec3(-4, 0.5f, 0.5f));
    EXPECT_EQ(element, -1);
    best = glm::vec3(100);
    EXPECT_TRUE(tree.nearestRayHit(ray, 0, 100, best, element));
    EXPECT_EQ(element, 0);
    EXPECT_EQ(best, glm::vec3(0, 0.5f, 0.5f));
}

TEST(BspTree, ThickRaysFindBlocksBesideTheNodesTheyPass)
{
    // Two blocks far apart: a ray passing just above the lower one misses its node
    // region but its thickness reaches the block.
    IndexTree tree = buildIndexTree({block(0, {0, 0, 0}, {1, 1, 1}), block(1, {100, 0, 0}, {101, 1, 1})}, true);
    Ray ray(glm::vec3(-5, 1.2f, 0.5f), glm::vec3(1, 0, 0));
    ray.thickness = 0.6f;
    std::set<int> found;
    tree.queryRay(ray, 0, 50, found);
    EXPECT_EQ(found, std::set<int>{0});
    EXPECT_TRUE(tree.intersectsRay(ray, 0, 50, 7));
    glm::vec3 best(1e6f);
    int element = -1;
    EXPECT_TRUE(tree.nearestRayHit(ray, 0, 50, best, element));
    EXPECT_EQ(element, 0);
}

TEST(BspTree, LevelBoxesCutTheTreeAtALevel)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    std::vector<ShapedBox> root = tree.getLevelBoxes(0);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].upper, tree.nodes[0].region.upper);
    EXPECT_EQ(tree.getLevelBoxes(-3).size(), 1u);
    std::vector<ShapedBox> halves = tree.getLevelBoxes(1);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].lower.x, 5.0f); // child0 first

    // Deeper than the tree: every leaf, each once.
    std::size_t leaves = 0;
    for (const IndexTree::Node& node : tree.nodes)
    {
        if (node.child0 == -1 && node.child1 == -1 && node.indices && !node.indices->empty())
            ++leaves;
    }
    EXPECT_EQ(tree.getLevelBoxes(100).size(), leaves);
}

TEST(BspTree, NodeLookupRefusesIndicesOutsideTheTree)
{
    IndexTree tree = buildIndexTree(rowOfTen(), true);
    EXPECT_EQ(tree.getNode(-1), nullptr);
    EXPECT_EQ(tree.getNode(0), &tree.nodes[0]);
    EXPECT_THROW(tree.getNode(int(tree.nodes.size())), std::out_of_range);
    EXPECT_THROW(tree.getNode(-2), std::out_of_range);
    // A damaged child link reaches the caller of a query the same way.
    tree.nodes[0].child0 = 1000;
    std::set<int> found;
    EXPECT_THROW(tree.queryBox(Box::fromCorners(glm::vec3(0), glm::vec3(1)), found), std::out_of_range);
}

TEST(BspTree, ShapeHitsUseTheBlocksOwnOrientation)
{
    ShapedBox turned(Box::fromCorners(glm::vec3(0), glm::vec3(1)), BlockShape::Edge, CartesianDirection::NegY,
                     CartesianDirection::PosX);
    ShapedBox unturned(turned, BlockShape::Edge);
    TestItem item{0, 1, turned};
    IndexTree tree = buildIndexTree({item}, true);

    // Points that only one of the two wedges holds.
    glm::vec3 onlyTurned(-1), onlyUnturned(-1);
    for (float x = 0.15f; x < 1; x += 0.1f)
        for (float y = 0.15f; y < 1; y += 0.1f)
            for (float z = 0.15f; z < 1; z += 0.1f)
            {
                glm::vec3 p(x, y, z);
                if (turned.contains(p) && !unturned.contains(p))
                    onlyTurned = p;
                if (!turned.contains(p) && unturned.contains(p))
                    onlyUnturned = p;
            }
    ASSERT_NE(onlyTurned, glm::vec3(-1));
    ASSERT_NE(onlyUnturned, glm::vec3(-1));
    auto hits = [&tree](glm::vec3 p)
    {
        Triangle tiny(p, p + glm::vec3(0.01f, 0, 0), p + glm::vec3(0, 0.01f, 0));
        std::vector<glm::vec3> packed;
        int corners, faceAxes, edgeAxes;
        tiny.getSatGeometry(packed, corners, faceAxes, edgeAxes);
        return tree.anyShapeHit(packed.data(), 3, 1, 3, 0.0f);
    };
    EXPECT_TRUE(hits(onlyTurned));
    EXPECT_FALSE(hits(onlyUnturned));
}
