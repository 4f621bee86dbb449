#include "common/util/math/obstaclevisitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{

// A block as the test entity's tree reads it.
struct Block
{
    int index;
    ShapedBox box;
};

// An entity as the obstacle visitors see it: an id, an optional block tree and
// its transform.
struct TestEntity
{
    ut::uuid id = ut::uuid::random();
    std::shared_ptr<BspTree<int>> tree;
    Matrix transform;
};

} // namespace

template <>
struct BspItemTraits<Block>
{
    static const ShapedBox& shape(const Block& block) { return block.box; }
    static int collisionClass(const Block&) { return 0; }
};

template <>
struct ObstacleTraits<TestEntity*>
{
    static ut::uuid id(TestEntity* entity) { return entity->id; }
    static std::shared_ptr<const BspTree<int>> bspTree(TestEntity* entity) { return entity->tree; }
    static Matrix matrix(TestEntity* entity) { return entity->transform; }
    static Matrix inverseMatrix(TestEntity* entity) { return entity->transform.getInverse(); }
};

namespace
{

using Grid = HierarchicalGrid<TestEntity*>;
using Entry = Grid::Entry;
constexpr float infinity = std::numeric_limits<float>::infinity();

std::shared_ptr<BspTree<int>> treeOf(const std::vector<Box>& boxes)
{
    std::vector<Block> blocks;
    for (const Box& box : boxes)
        blocks.push_back({int(blocks.size()), ShapedBox(box)});
    auto tree = std::make_shared<BspTree<int>>();
    tree->build(true, blocks, [](const Block& block) { return block.index; });
    return tree;
}

// A random scene of sphere-tested entities, with the grid's entries in a list
// for the brute-force scans.
struct Scene
{
    Grid grid;
    std::vector<TestEntity> entities;
    std::vector<Entry> entries;

    Scene(unsigned seed, int count) : entities(count)
    {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<float> coordinate(-7000, 7000), unit(0, 1);
        for (int i = 0; i < count; ++i)
        {
            glm::vec3 centre(coordinate(engine), coordinate(engine), coordinate(engine));
            if (i % 11 == 0)
                centre = glm::round(centre / 150.0f) * 150.0f;
            // Mostly small; a few too large for any cell.
            Sphere sphere(centre, i % 200 == 0 ? 3000.0f : std::pow(unit(engine), 4.0f) * 1200.0f);
            if (i % 101 == 0)
                sphere.center.y = std::nanf("");
            entries.push_back({&entities[i], sphere});
            grid.insert(&entities[i], sphere);
        }
    }

    // The visitor's verdict over every entry, in list order.
    template <typename Visitor>
    bool bruteForce(Visitor& visitor) const
    {
        for (const Entry& entry : entries)
        {
            if (visitor.visitEntry(entry))
                return true;
        }
        return false;
    }
};

} // namespace

TEST(ObstacleVisitor, SphereAndSegmentVisitorsEqualABruteForceScan)
{
    Scene scene(31, 2500);
    std::mt19937 engine(32);
    std::uniform_real_distribution<float> coordinate(-7500, 7500), unit(0, 1), sign(-1, 1);
    std::set<TestEntity*> excluded;
    for (int i = 0; i < 2500; i += 7)
        excluded.insert(&scene.entities[i]);
    int hits = 0;
    for (int q = 0; q < 2000; ++q)
    {
        SCOPED_TRACE(testing::Message() << "query " << q);
        glm::vec3 centre(coordinate(engine), coordinate(engine), coordinate(engine));
        if (q % 9 == 0)
            centre = glm::round(centre / 150.0f) * 150.0f;
        float radius = std::pow(unit(engine), 4.0f) * 2000.0f;
        const std::set<TestEntity*>* skip = q % 2 ? &excluded : nullptr;

        SphereObstacleVisitor<TestEntity*> sphere(Sphere(centre, radius)), sphereScan = sphere;
        sphere.excluded = sphereScan.excluded = skip;
        bool hit = scene.grid.visit(sphere);
        ASSERT_EQ(hit, scene.bruteForce(sphereScan));
        hits += hit;

        SphereHitObstacleVisitor<TestEntity*> withHit(Sphere(centre, radius));
        withHit.excluded = skip;
        ASSERT_EQ(scene.grid.visit(withHit), hit);

        glm::vec3 vector = glm::vec3(sign(engine), sign(engine), sign(engine)) * std::pow(unit(engine), 3.0f) * 12000.0f;
        if (q % 5 == 0)
            vector[q % 3] = 0.0f;
        RaySegment segment(centre, vector);
        float width = std::pow(unit(engine), 3.0f) * 800.0f;
        ThickSegmentObstacleVisitor<TestEntity*> thick(segment, width), thickScan = thick;
        thick.excluded = thickScan.excluded = skip;
        ASSERT_EQ(scene.grid.visit(thick), scene.bruteForce(thickScan)) << "width " << width;

        NearestThickSegmentObstacleVisitor<TestEntity*> nearest(segment, width), nearestScan = nearest;
        nearest.excluded = nearestScan.excluded = skip;
        EXPECT_FALSE(scene.grid.visit(nearest));
        scene.bruteForce(nearestScan);
        ASSERT_EQ(nearest.bestDistance, nearestScan.bestDistance);
        if (nearest.bestDistance != infinity)
        {
            ASSERT_EQ(nearest.hit.radius, nearestScan.hit.radius);
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 1900);
}

TEST(ObstacleVisitor, TriangleVisitorFindsWhatTouchesTheTriangle)
{
    Scene scene(41, 2500);
    std::mt19937 engine(42);
    std::uniform_real_distribution<float> coordinate(-7500, 7500), unit(0, 1), sign(-1, 1);
    int hits = 0;
    for (int q = 0; q < 1500; ++q)
    {
        SCOPED_TRACE(testing::Message() << "query " << q);
        glm::vec3 p0(coordinate(engine), coordinate(engine), coordinate(engine));
        if (q % 2)
            p0 = glm::round(p0 / 4800.0f) * 4800.0f + glm::vec3(sign(engine), sign(engine), sign(engine)) * 300.0f;
        float size = std::pow(unit(engine), 2.0f) * 3000.0f;
        glm::vec3 p1 = p0 + glm::vec3(sign(engine), sign(engine), sign(engine)) * size;
        glm::vec3 p2 = p0 + glm::vec3(sign(engine), sign(engine), sign(engine)) * size;
        float margin = std::pow(unit(engine), 3.0f) * 500.0f;
        Triangle triangle(p0, p1, p2);
        TriangleObstacleVisitor<TestEntity*> visitor(triangle, margin), scan = visitor;
        bool hit = scene.grid.visit(visitor);
        hits += hit;
        ASSERT_EQ(hit, scene.bruteForce(scan));
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 1400);
}

namespace
{

// Records which layers' cells the visitor tests.
struct RecordingThickSegment : ThickSegmentObstacleVisitor<TestEntity*>
{
    using ThickSegmentObstacleVisitor::ThickSegmentObstacleVisitor;
    std::vector<const Grid::Layer*> tested;
    std::vector<TestEntity*> visited;

    bool testCell(const Grid::Layer& layer, const Grid::Layer::Cell& cell)
    {
        tested.push_back(&layer);
        return ThickSegmentObstacleVisitor::testCell(layer, cell);
    }
    bool visitEntry(const Entry& entry)
    {
        visited.push_back(entry.value);
        return ThickSegmentObstacleVisitor::visitEntry(entry);
    }
};

} // namespace

TEST(ObstacleVisitor, ThickSegmentInOneCellIsAnsweredFromThatCell)
{
    Grid grid;
    std::vector<TestEntity> e(4);
    grid.insert(&e[0], Sphere(glm::vec3(1000, 1040, 1040), 5));  // layer 0, cell (6, 6, 6)
    grid.insert(&e[1], Sphere(glm::vec3(600, 600, 600), 500));   // layer 3, cell (0, 0, 0): an ancestor
    grid.insert(&e[2], Sphere(glm::vec3(3000, 75, 75), 10));     // elsewhere
    grid.insert(&e[3], Sphere(glm::vec3(0), 9000));              // loose

    RecordingThickSegment visitor(RaySegment(glm::vec3(1010, 1010, 1010), glm::vec3(30, 0, 0)), 5);
    EXPECT_TRUE(grid.visit(visitor)); // only the loose entry is hit
    // The one finest cell (the staggered cell it fits is empty); no coarsest-layer walk.
    EXPECT_EQ(visitor.tested, std::vector<const Grid::Layer*>{&grid.layers[0]});
    EXPECT_EQ(visitor.visited, (std::vector<TestEntity*>{&e[0], &e[1], &e[3]}));

    // Crossing faces in every layer: the walk through the coarsest layer.
    RecordingThickSegment crossing(RaySegment(glm::vec3(-10, 75, 75), glm::vec3(3010, 0, 0)), 5);
    EXPECT_TRUE(grid.visit(crossing));
    EXPECT_EQ(crossing.tested.front(), &grid.layers[5]);
    EXPECT_EQ(crossing.visited.back(), &e[2]);
}

TEST(ObstacleVisitor, EntryHandlingSkipsExcludedAndTinyEntities)
{
    Grid grid;
    TestEntity big, tiny;
    grid.insert(&big, Sphere(glm::vec3(75), 50));
    grid.insert(&tiny, Sphere(glm::vec3(500, 75, 75), 0.2f));

    std::set<TestEntity*> excluded = {&big};
    SphereObstacleVisitor<TestEntity*> inside(Sphere(glm::vec3(75), 1));
    EXPECT_TRUE(grid.visit(inside));
    inside.excluded = &excluded;
    EXPECT_FALSE(grid.visit(inside));

    // 0.2 is below 0.03 × 10 but not below 0.03 × 6.
    EXPECT_FALSE(grid.visit(SphereObstacleVisitor<TestEntity*>(Sphere(glm::vec3(500, 75, 80), 10))));
    EXPECT_TRUE(grid.visit(SphereObstacleVisitor<TestEntity*>(Sphere(glm::vec3(500, 75, 80), 6))));
}

namespace
{

// An entity of radius 100 whose only block sits at its local +x end; turned a
// quarter about z and moved, so the block lies near world (1000, 1090, 1000).
struct Ship
{
    Grid grid;
    TestEntity entity;

    explicit Ship(bool withTree)
    {
        if (withTree)
            entity.tree = treeOf({Box::fromCorners({80, -5, -5}, {90, 5, 5})});
        entity.transform = translate(rotate(1.5707964f, glm::vec3(0, 0, 1)), glm::vec3(1000));
        grid.insert(&entity, Sphere(glm::vec3(1000), 100));
    }
};

} // namespace

TEST(ObstacleVisitor, LargeEntitiesAreTestedByTheirBlocksWhenTheyHaveATree)
{
    const Sphere nearBlock(glm::vec3(1000, 1097, 1000), 10);
    const Sphere nearCentre(glm::vec3(1000, 1000, 1040), 10);
    for (bool withTree : {true, false})
    {
        Ship ship(withTree);
        SphereObstacleVisitor<TestEntity*> block(nearBlock), centre(nearCentre);
        EXPECT_TRUE(ship.grid.visit(block));
        EXPECT_EQ(ship.grid.visit(centre), !withTree) << withTree;

        SphereHitObstacleVisitor<TestEntity*> hit(nearBlock);
        ASSERT_TRUE(ship.grid.visit(hit));
        if (withTree)
        {
            // The grown block's bounding sphere, back in world space.
            EXPECT_TRUE(ut::equals(hit.hit.center, glm::vec3(1000, 1085, 1000), 1e-3f));
            EXPECT_FLOAT_EQ(hit.hit.radius, 0.5f * std::sqrt(3.0f * 30.0f * 30.0f));
        }
        else
        {
            EXPECT_EQ(hit.hit.center, glm::vec3(1000));
            EXPECT_EQ(hit.hit.radius, 110.0f);
        }

        RaySegment passing(glm::vec3(900, 1000, 1040), glm::vec3(200, 0, 0));
        EXPECT_EQ(ship.grid.visit(ThickSegmentObstacleVisitor<TestEntity*>(passing, 10)), !withTree);
        RaySegment throughBlock(glm::vec3(900, 1085, 1000), glm::vec3(200, 0, 0));
        EXPECT_TRUE(ship.grid.visit(ThickSegmentObstacleVisitor<TestEntity*>(throughBlock, 10)));

        Triangle offBlocks(glm::vec3(990, 990, 1040), glm::vec3(1010, 990, 1040), glm::vec3(1000, 1010, 1040));
        EXPECT_EQ(ship.grid.visit(TriangleObstacleVisitor<TestEntity*>(offBlocks, 10)), !withTree);
        Triangle onBlock(glm::vec3(990, 1085, 1000), glm::vec3(1010, 1085, 1000), glm::vec3(1000, 1095, 1000));
        EXPECT_TRUE(ship.grid.visit(TriangleObstacleVisitor<TestEntity*>(onBlock, 10)));
    }
}

TEST(ObstacleVisitor, FocusEntityIsTestedByItsBlocksWhateverItsSize)
{
    Ship ship(true);
    // Radius 100 is not above 5 × 30: the sphere decides, unless it is the focus.
    SphereObstacleVisitor<TestEntity*> visitor(Sphere(glm::vec3(1000, 1000, 1040), 30));
    EXPECT_TRUE(ship.grid.visit(visitor));
    visitor.focus = ship.entity.id;
    EXPECT_FALSE(ship.grid.visit(visitor));
}

TEST(ObstacleVisitor, NearestVisitorsReportTheNearestHitAndNeverStop)
{
    Grid grid;
    std::vector<TestEntity> e(3);
    grid.insert(&e[0], Sphere(glm::vec3(500, 0.5f, 0.5f), 20));
    grid.insert(&e[1], Sphere(glm::vec3(300, 10, 0.5f), 20));
    grid.insert(&e[2], Sphere(glm::vec3(-300, 0, 0), 20)); // behind the start

    NearestThickSegmentObstacleVisitor<TestEntity*> nothing(RaySegment(glm::vec3(0, 500, 0), glm::vec3(1000, 0, 0)), 5);
    EXPECT_FALSE(grid.visit(nothing));
    EXPECT_EQ(nothing.bestDistance, infinity);

    NearestThickSegmentObstacleVisitor<TestEntity*> visitor(RaySegment(glm::vec3(0.5f), glm::vec3(1000, 0, 0)), 5);
    EXPECT_FALSE(grid.visit(visitor));
    EXPECT_FLOAT_EQ(visitor.bestDistance, glm::length(glm::vec3(299.5f, 9.5f, 0)));
    EXPECT_EQ(visitor.hit.center, glm::vec3(300, 10, 0.5f));
    EXPECT_EQ(visitor.hit.radius, 25.0f);

    // Block-precise: the grown block's bounding sphere, in world space.
    Ship ship(true);
    NearestThickSegmentObstacleVisitor<TestEntity*> precise(RaySegment(glm::vec3(900, 1085, 1000), glm::vec3(200, 0, 0)),
                                                            10);
    EXPECT_FALSE(ship.grid.visit(precise));
    Sphere expected(glm::vec3(1000, 1085, 1000), 0.5f * std::sqrt(3.0f * 30.0f * 30.0f));
    EXPECT_TRUE(ut::equals(precise.hit.center, expected.center, 1e-3f));
    EXPECT_NEAR(precise.bestDistance, 100.0f - expected.radius, 1e-3f);
}
