#include "common/util/math/quadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

using PointTree = QuadTree<glm::vec2>;

float pointDistance(const glm::vec2& a, const glm::vec2& b)
{
    return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

glm::vec2 pointPosition(const glm::vec2& p)
{
    return p;
}

PointTree pointTree(glm::vec2 lower, glm::vec2 upper, int depth)
{
    return PointTree(lower, upper, depth, pointDistance, pointPosition);
}

// A sector position as the tracked sectors keep it.
struct Sector
{
    std::int32_t x, y;
    bool operator==(const Sector&) const = default;
};

QuadTree<Sector> sectorTree()
{
    return QuadTree<Sector>(
        {-499, -499}, {500, 500}, 8,
        [](const Sector& a, const Sector& b)
        { return float((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); },
        [](const Sector& s) { return glm::vec2(float(s.x), float(s.y)); });
}

std::vector<glm::vec2> all(const PointTree& tree)
{
    std::vector<glm::vec2> values;
    tree.getAll(values);
    return values;
}

// Every child points at the node holding it, all the way down.
void expectLinked(const PointTree& node)
{
    for (const PointTree& child : node.children)
    {
        EXPECT_EQ(child.parent, &node);
        expectLinked(child);
    }
}

} // namespace

TEST(QuadTree, StoresValuesAtTheTreesDepthOnly)
{
    QuadTree<Sector> sectors = sectorTree();
    for (Sector s : {Sector{0, 0}, Sector{500, 500}, Sector{501, 0}, Sector{-499, -499}})
        sectors.insert(s);
    std::vector<Sector> stored;
    sectors.getAll(stored);
    EXPECT_EQ(stored.size(), 3u); // (501, 0) lies outside and is dropped
    EXPECT_EQ(std::count(stored.begin(), stored.end(), Sector{501, 0}), 0);
    // Each value sits at level 8.
    const QuadTree<Sector>* node = &sectors.getNode({500, 500});
    int level = 0;
    for (const QuadTree<Sector>* n = node; n->parent; n = n->parent)
        ++level;
    EXPECT_EQ(level, 8);
    EXPECT_EQ(node->items, (std::vector<Sector>{Sector{500, 500}}));

    // Depth 0 keeps everything in the root, wherever it lies.
    PointTree flat = pointTree({0, 0}, {1, 1}, 0);
    flat.insert({5, 5});
    flat.insert({-3, 0});
    EXPECT_TRUE(flat.children.empty());
    EXPECT_EQ(flat.items.size(), 2u);
}

TEST(QuadTree, PointsOnDividingLinesGoToTheLowerSide)
{
    PointTree tree = pointTree({0, 0}, {8, 8}, 1);
    tree.insert({4, 2});
    tree.insert({4, 4});
    tree.insert({6, 4.5f});
    ASSERT_EQ(tree.children.size(), 4u);
    EXPECT_EQ(tree.children[0].region.upper, glm::vec3(4, 4, 0));
    EXPECT_EQ(tree.children[0].items, (std::vector<glm::vec2>{{4, 2}, {4, 4}}));
    EXPECT_EQ(tree.children[3].items, std::vector<glm::vec2>{glm::vec2(6, 4.5f)});
    EXPECT_EQ(tree.children[1].region.lower, glm::vec3(4, 0, 0));
    EXPECT_EQ(tree.children[2].region.lower, glm::vec3(0, 4, 0));

    EXPECT_THROW(
        try { tree.createChildren(); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Can not create children when there are already children present.");
            throw;
        },
        std::runtime_error);
}

TEST(QuadTree, RadiusQueriesAreStrict)
{
    PointTree tree = pointTree({0, 0}, {16, 16}, 3);
    for (glm::vec2 p : {glm::vec2(5, 5), glm::vec2(8, 5), glm::vec2(5, 9), glm::vec2(15, 15)})
        tree.insert(p);
    std::vector<glm::vec2> found = {glm::vec2(-1)}; // appended to
    tree.getInRadius({5, 5}, 3, found);
    EXPECT_EQ(found, (std::vector<glm::vec2>{glm::vec2(-1), glm::vec2(5, 5)})); // (8, 5) lies exactly at 3
    found.clear();
    tree.getInRadius({5, 5}, 4.01f, found);
    std::sort(found.begin(), found.end(), [](auto a, auto b) { return a.x + 2 * a.y < b.x + 2 * b.y; });
    EXPECT_EQ(found, (std::vector<glm::vec2>{{5, 5}, {8, 5}, {5, 9}}));
}

TEST(QuadTree, NearestMatchesABruteForceScan)
{
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    PointTree tree = pointTree({-100, -100}, {100, 100}, 5);
    glm::vec2 out(-7);
    EXPECT_FALSE(tree.getNearest({0, 0}, out));
    EXPECT_EQ(out, glm::vec2(-7));

    tree.insert({30, 30});
    EXPECT_TRUE(tree.getNearest({-90, -90}, out));
    EXPECT_EQ(out, glm::vec2(30, 30));

    std::vector<glm::vec2> points = {{30, 30}};
    for (int i = 0; i < 300; ++i)
    {
        points.emplace_back(coordinate(engine), coordinate(engine));
        tree.insert(points.back());
    }
    for (int q = 0; q < 500; ++q)
    {
        glm::vec2 query(coordinate(engine) * 1.2f, coordinate(engine) * 1.2f);
        ASSERT_TRUE(tree.getNearest(query, out));
        float best = pointDistance(query, points[0]);
        for (glm::vec2 p : points)
            best = std::min(best, pointDistance(query, p));
        ASSERT_EQ(pointDistance(query, out), best) << q;
    }
}

TEST(QuadTree, NearestOfEquallyNearValuesIsTheLastFound)
{
    PointTree tree = pointTree({0, 0}, {16, 16}, 2);
    tree.insert({2, 8});  // the root's child 0
    tree.insert({14, 8}); // child 1
    tree.insert({8, 15}); // child 2
    glm::vec2 out;
    // The first candidate, (2, 8), is 6 away; the radius search finds nothing
    // strictly nearer, so it stays although (14, 8) is as near.
    ASSERT_TRUE(tree.getNearest({8, 8}, out));
    EXPECT_EQ(out, glm::vec2(2, 8));
    // Here the first candidate is (8, 15); of the two equally near values that
    // the radius search finds, the later one wins.
    ASSERT_TRUE(tree.getNearest({8, 8.5f}, out));
    EXPECT_EQ(out, glm::vec2(14, 8));
}

TEST(QuadTree, RemoveTakesEveryCopyAndFoldsEmptySubtrees)
{
    PointTree tree = pointTree({0, 0}, {8, 8}, 2);
    tree.insert({1, 1});
    tree.insert({1, 1});
    tree.insert({3, 3});
    tree.insert({7, 7});
    tree.remove({1, 1});
    EXPECT_EQ(all(tree).size(), 2u);
    // (3, 3) still lives below the same level-1 node: its children stay.
    ASSERT_EQ(tree.children.size(), 4u);
    EXPECT_EQ(tree.children[0].children.size(), 4u);
    tree.remove({3, 3});
    EXPECT_TRUE(tree.children[0].children.empty());
    EXPECT_EQ(all(tree), std::vector<glm::vec2>{glm::vec2(7, 7)});
    // Nothing further up is folded.
    tree.remove({7, 7});
    EXPECT_EQ(tree.children.size(), 4u);
    EXPECT_TRUE(all(tree).empty());
}

TEST(QuadTree, CopiesAndMovesPointChildrenAtThemselves)
{
    auto original = std::make_unique<PointTree>(pointTree({0, 0}, {64, 64}, 4));
    for (glm::vec2 p : {glm::vec2(1, 1), glm::vec2(60, 3), glm::vec2(33, 40)})
        original->insert(p);
    PointTree copy(*original);
    PointTree assigned = pointTree({0, 0}, {1, 1}, 0);
    assigned = *original;
    original.reset(); // the copies must not reach into freed nodes
    for (PointTree* tree : {&copy, &assigned})
    {
        EXPECT_EQ(tree->parent, nullptr);
        expectLinked(*tree);
        glm::vec2 out;
        ASSERT_TRUE(tree->getNearest({58, 5}, out));
        EXPECT_EQ(out, glm::vec2(60, 3));
        tree->remove({60, 3}); // climbs to the parent
        EXPECT_EQ(all(*tree).size(), 2u);
    }

    PointTree moved(std::move(copy));
    expectLinked(moved);
    PointTree target = pointTree({0, 0}, {1, 1}, 0);
    target = std::move(moved);
    expectLinked(target);
    glm::vec2 out;
    ASSERT_TRUE(target.getNearest({0, 0}, out));
    EXPECT_EQ(out, glm::vec2(1, 1));
    // A subtree moved into its own root's place.
    target = std::move(target.children[0]);
    expectLinked(target);
    EXPECT_EQ(all(target), std::vector<glm::vec2>{glm::vec2(1, 1)});
}

TEST(QuadTree, MissingFunctionsThrowBadFunctionCall)
{
    EXPECT_THROW(PointTree({0, 0}, {1, 1}, 1, pointDistance, nullptr), std::bad_function_call);
    PointTree tree({0, 0}, {8, 8}, 1, nullptr, pointPosition);
    tree.insert({1, 1});
    glm::vec2 out;
    EXPECT_THROW(tree.getNearest({2, 2}, out), std::bad_function_call);
}
