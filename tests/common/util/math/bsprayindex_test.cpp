#include "common/util/math/bsprayindex.h"

#include "common/util/math/bsptree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace
{

struct RayItem
{
    int index;
    ShapedBox box;
};

} // namespace

template <>
struct BspItemTraits<RayItem>
{
    static const ShapedBox& shape(const RayItem& item) { return item.box; }
    static int collisionClass(const RayItem&) { return 0; }
};

namespace
{

using IndexTree = BspTree<int>;

IndexTree buildTree(const std::vector<RayItem>& items, bool overlap)
{
    IndexTree tree;
    tree.build(overlap, items, [](const RayItem& item) { return item.index; });
    return tree;
}

// Blocks of every shape kind and orientation: on a lattice (faces meet exactly),
// or at random places and sizes (long thin blocks among them).
std::vector<RayItem> randomPlan(std::mt19937& engine, int count, bool lattice)
{
    auto random = [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<RayItem> items;
    for (int i = 0; i < count; ++i)
    {
        glm::vec3 lower, size;
        if (lattice)
        {
            lower = glm::vec3(float(random(0, 9)), float(random(0, 9)), float(random(0, 9)));
            size = glm::vec3(1.0f);
        }
        else
        {
            lower = glm::vec3(unit(engine) * 30 - 15, unit(engine) * 10 - 5, unit(engine) * 16 - 8);
            size = glm::vec3(0.05f + unit(engine) * 6, 0.05f + unit(engine) * 2, 0.05f + unit(engine) * 3);
        }
        int look = random(0, 5), up = random(0, 3);
        up = (look / 2 * 2 + 2 + up) % 6;
        items.push_back({1000 + i, ShapedBox(Box::fromCorners(lower, lower + size), BlockShape(random(0, 8)),
                                             CartesianDirection::Type(look), CartesianDirection::Type(up))});
    }
    return items;
}

// The ray queries as a walk over the tree's own nodes: a child is entered when
// the ray meets its region grown by half the thickness; every entry of a reached
// node is clipped.
void walkQuery(const IndexTree& tree, int node, const Ray& ray, float tMin, float tMax, std::set<int>& out)
{
    const IndexTree::Node& n = tree.nodes[node];
    for (int child : {n.child0, n.child1})
    {
        if (child == -1)
            continue;
        Box grown = tree.nodes[child].region;
        grown.lower -= glm::vec3(0.5f * ray.thickness);
        grown.upper += glm::vec3(0.5f * ray.thickness);
        if (grown.intersect(ray, tMin, tMax))
            walkQuery(tree, child, ray, tMin, tMax, out);
    }
    if (n.indices)
    {
        for (int i : *n.indices)
        {
            if (clipRay(tree.entries[i].shape.planes, ray, tMin, tMax))
                out.insert(tree.entries[i].element);
        }
    }
}

bool walkNearest(const IndexTree& tree, int node, const Ray& ray, float tMin, float tMax, glm::vec3& best,
                 int& element)
{
    const IndexTree::Node& n = tree.nodes[node];
    bool replaced = false;
    if (n.indices)
    {
        for (int i : *n.indices)
        {
            glm::vec3 point;
            if (clipRay(tree.entries[i].shape.planes, ray, point, tMin, tMax) &&
                glm::dot(point - ray.origin, point - ray.origin) < glm::dot(best - ray.origin, best - ray.origin))
            {
                best = point;
                element = tree.entries[i].element;
                replaced = true;
            }
        }
    }
    for (int child : {n.child0, n.child1})
    {
        if (child == -1)
            continue;
        Box grown = tree.nodes[child].region;
        grown.lower -= glm::vec3(0.5f * ray.thickness);
        grown.upper += glm::vec3(0.5f * ray.thickness);
        if (grown.intersect(ray, tMin, tMax) && walkNearest(tree, child, ray, tMin, tMax, best, element))
            replaced = true;
    }
    return replaced;
}

struct Probe
{
    Ray ray;
    float tMin;
    float tMax;
};

// Rays of every kind the callers make, and the awkward ones: along faces,
// grazing, thick, far away, with a zero or non-finite direction, empty ranges.
Probe randomProbe(std::mt19937& engine, int q)
{
    std::uniform_real_distribution<float> unit(0, 1), sign(-1, 1);
    auto point = [&] { return glm::vec3(unit(engine) * 36 - 18, unit(engine) * 16 - 8, unit(engine) * 20 - 10); };
    glm::vec3 from = point(), to = point();
    if (q % 4 == 1)
    {
        // Along a lattice face or edge.
        from = glm::round(from);
        to = from;
        to[q % 3] += sign(engine) * 12;
    }
    Probe p{Ray(from, to - from), 0.0f, 1.0f + 2 * unit(engine)};
    switch (q % 11)
    {
    case 2:
        p.ray.thickness = unit(engine) * 1.5f;
        break;
    case 3:
        p.ray.thickness = -unit(engine) * 0.5f;
        break;
    case 4:
        p.ray = Ray(from * 300.0f, (to - from * 300.0f));
        break;
    case 5:
        p.ray = Ray(from, glm::vec3(0.0f, 0.0f, 0.0f));
        break;
    case 6:
        p.tMax = std::numeric_limits<float>::infinity();
        p.tMin = -unit(engine);
        break;
    case 7:
        p.tMin = 2.0f;
        p.tMax = 1.0f;
        break;
    case 8:
        p.ray = Ray(from, glm::vec3(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f));
        break;
    case 9:
        p.ray = Ray(from, glm::vec3(0.0f, -0.0f, sign(engine)));
        break;
    default:
        break;
    }
    return p;
}

} // namespace

TEST(BspRayIndex, RayQueriesEqualAWalkOverTheNodes)
{
    std::mt19937 engine(97);
    for (int plan = 0; plan < 24; ++plan)
    {
        const std::vector<RayItem> items = randomPlan(engine, 20 + plan * 15, plan % 2 == 0);
        for (bool overlap : {true, false})
        {
            const IndexTree tree = buildTree(items, overlap);
            for (int q = 0; q < 200; ++q)
            {
                SCOPED_TRACE(testing::Message() << "plan " << plan << " overlap " << overlap << " ray " << q);
                const Probe p = randomProbe(engine, q);
                std::set<int> expected, found;
                walkQuery(tree, 0, p.ray, p.tMin, p.tMax, expected);
                tree.queryRay(p.ray, p.tMin, p.tMax, found);
                EXPECT_EQ(found, expected);

                const int ignored = expected.size() == 1 ? *expected.begin() : -1;
                EXPECT_EQ(tree.intersectsRay(p.ray, p.tMin, p.tMax, ignored),
                          expected.size() > (ignored == -1 ? 0u : 1u));

                glm::vec3 best = p.ray.origin + glm::vec3(1e5f), expectedBest = best;
                int element = -1, expectedElement = -1;
                const bool replaced = walkNearest(tree, 0, p.ray, p.tMin, p.tMax, expectedBest, expectedElement);
                EXPECT_EQ(tree.nearestRayHit(p.ray, p.tMin, p.tMax, best, element), replaced);
                EXPECT_EQ(element, expectedElement);
                if (replaced)
                {
                    EXPECT_EQ(best, expectedBest);
                }
            }
        }
    }
}

TEST(BspRayIndex, ManyBlocksOfOneNodeAreFoundThroughItsHierarchy)
{
    // A lattice in containment mode: the blocks on the outer faces all stay in
    // the root, far more than the hierarchy's threshold.
    std::vector<RayItem> items;
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y)
            for (int z = 0; z < 12; ++z)
                items.push_back({int(items.size()), ShapedBox(Box::fromCorners(glm::vec3(x, y, z),
                                                                               glm::vec3(x + 1, y + 1, z + 1)))});
    const IndexTree tree = buildTree(items, false);
    ASSERT_GT(tree.nodes[0].indices->size(), 100u);
    std::mt19937 engine(5);
    for (int q = 0; q < 300; ++q)
    {
        SCOPED_TRACE(q);
        const Probe p = randomProbe(engine, q);
        std::set<int> expected, found;
        walkQuery(tree, 0, p.ray, p.tMin, p.tMax, expected);
        tree.queryRay(p.ray, p.tMin, p.tMax, found);
        EXPECT_EQ(found, expected);
        glm::vec3 best(1e5f), expectedBest(1e5f);
        int element = -1, expectedElement = -1;
        EXPECT_EQ(tree.nearestRayHit(p.ray, p.tMin, p.tMax, best, element),
                  walkNearest(tree, 0, p.ray, p.tMin, p.tMax, expectedBest, expectedElement));
        EXPECT_EQ(element, expectedElement);
        EXPECT_EQ(best, expectedBest);
    }
}

TEST(BspRayIndex, CopiesAndMovedTreesAnswerAlike)
{
    std::mt19937 engine(11);
    const std::vector<RayItem> items = randomPlan(engine, 80, true);
    const IndexTree tree = buildTree(items, true);
    IndexTree copy(tree);
    IndexTree moved(std::move(copy));
    for (int q = 0; q < 50; ++q)
    {
        const Probe p = randomProbe(engine, q);
        std::set<int> a, b;
        tree.queryRay(p.ray, p.tMin, p.tMax, a);
        moved.queryRay(p.ray, p.tMin, p.tMax, b);
        EXPECT_EQ(a, b);
    }
}
