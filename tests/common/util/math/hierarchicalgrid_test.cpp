#include "common/util/math/hierarchicalgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace
{

struct Item
{
};
using Grid = HierarchicalGrid<Item*>;
using Layer = Grid::Layer;
using Cell = Layer::Cell;

// Inserts a new cell the way the grid's insertion does, then links it.
Cell* addCell(Layer& layer, glm::ivec3 c)
{
    auto [it, created] = layer.cells.try_emplace(c);
    EXPECT_TRUE(created);
    it->second.coordinates = c;
    layer.registerInParent(c, &it->second);
    return &it->second;
}

Cell* findCell(Layer& layer, glm::ivec3 c)
{
    auto it = layer.cells.find(c);
    return it == layer.cells.end() ? nullptr : &it->second;
}

std::size_t cellCount(const Grid& grid)
{
    std::size_t count = grid.staggeredLayer.cells.size();
    for (const Layer& layer : grid.layers)
        count += layer.cells.size();
    return count;
}

} // namespace

TEST(HierarchicalGrid, SetsUpTheScenesLayers)
{
    Grid grid;
    ASSERT_EQ(grid.layers.size(), 6u);
    const float sizes[] = {150, 300, 600, 1200, 2400, 4800};
    for (int i = 0; i < 6; ++i)
    {
        const Layer& layer = grid.layers[i];
        EXPECT_EQ(layer.cellSize, sizes[i]);
        EXPECT_EQ(layer.inverseCellSize, 1.0f / sizes[i]);
        EXPECT_EQ(layer.origin, glm::vec3(0.0f));
        EXPECT_EQ(layer.parent, i < 5 ? &grid.layers[i + 1] : nullptr);
        EXPECT_EQ(layer.child, i > 0 ? &grid.layers[i - 1] : nullptr);
        EXPECT_EQ(layer.cells.max_load_factor(), 0.25f);
    }
    EXPECT_EQ(grid.staggeredLayer.cellSize, 1200.0f);
    EXPECT_EQ(grid.staggeredLayer.origin, glm::vec3(600.0f));
    EXPECT_EQ(grid.staggeredLayer.parent, nullptr);
    EXPECT_EQ(grid.staggeredLayer.child, nullptr);

    // Moving keeps the links valid.
    Grid moved = std::move(grid);
    EXPECT_EQ(moved.layers[0].parent, &moved.layers[1]);
}

TEST(HierarchicalGrid, CellOfRoundsDownAndSaturates)
{
    Grid grid;
    const Layer& layer = grid.layers[0];
    struct Case
    {
        float x;
        int cell;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{0, 0},           {149.9f, 0},        {150, 1},
                          {-0.5f, -1},      {-75, -1},          {-150, -1},
                          {-225, -2},       {1e30f, INT32_MAX}, {-1e30f, INT32_MIN},
                          {inf, INT32_MAX}, {-inf, INT32_MIN},  {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(layer.cellOf({c.x, 0, 0}), glm::ivec3(c.cell, 0, 0)) << c.x;
    EXPECT_EQ(grid.staggeredLayer.cellOf({0, 0, 0}), glm::ivec3(-1, -1, -1));
}

TEST(HierarchicalGrid, HashesCoordinatesWithSignBitsAndShifts)
{
    detail::CellCoordinateHash hash;
    const std::uint64_t negative = 1u << 20;
    EXPECT_EQ(hash({0, 0, 0}), 0u);
    EXPECT_EQ(hash({5, 0, 0}), 5u);
    EXPECT_EQ(hash({-5, 0, 0}), 5u | negative);
    EXPECT_EQ(hash({0, 3, 0}), 3u << 21);
    EXPECT_EQ(hash({0, 0, -1}), (1u | negative) << 42);
    EXPECT_EQ(hash({1, 1, 0}), 1u ^ (1u << 21));
    EXPECT_EQ(hash({INT32_MIN, 0, 0}), std::uint64_t(1u << 31) | negative);
}

TEST(HierarchicalGrid, RegisteringTheFirstCellCreatesOneAncestorPerCoarserLayer)
{
    Grid grid;
    Cell* cell = addCell(grid.layers[0], {0, 0, 0});
    for (int i = 1; i < 6; ++i)
    {
        ASSERT_EQ(grid.layers[i].cells.size(), 1u) << i;
        Cell* ancestor = findCell(grid.layers[i], {0, 0, 0});
        ASSERT_NE(ancestor, nullptr);
        EXPECT_EQ(ancestor->coordinates, glm::ivec3(0, 0, 0));
        EXPECT_TRUE(ancestor->entries.empty());
        ASSERT_TRUE(ancestor->children);
        EXPECT_EQ(*ancestor->children, std::vector<Cell*>{cell}) << i;
        cell = ancestor;
    }
    EXPECT_FALSE(cell->children == nullptr);
    EXPECT_TRUE(grid.staggeredLayer.cells.empty());
}

TEST(HierarchicalGrid, LinksEachCellIntoTheCellHoldingItsCentre)
{
    struct Case
    {
        glm::ivec3 cell;
        std::vector<glm::ivec3> ancestors; // layers 1 to 5
    };
    const Case cases[] = {
        {{2, 3, 4}, {{1, 1, 2}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {{-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
        {{-3, 5, 0}, {{-2, 2, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        Grid grid;
        Cell* below = addCell(grid.layers[0], c.cell);
        for (int i = 1; i < 6; ++i)
        {
            ASSERT_EQ(grid.layers[i].cells.size(), 1u);
            Cell* ancestor = findCell(grid.layers[i], c.ancestors[i - 1]);
            ASSERT_NE(ancestor, nullptr) << "layer " << i;
            EXPECT_EQ(ancestor->childList(), std::vector<Cell*>{below});
            below = ancestor;
        }
    }
}

TEST(HierarchicalGrid, RegisteringBesideAnExistingCellOnlyAppendsToItsParent)
{
    Grid grid;
    Cell* first = addCell(grid.layers[0], {0, 0, 0});
    std::size_t before = cellCount(grid);
    Cell* second = addCell(grid.layers[0], {1, 0, 0});
    EXPECT_EQ(cellCount(grid), before + 1); // only the registered cell itself
    EXPECT_EQ(findCell(grid.layers[1], {0, 0, 0})->childList(), (std::vector<Cell*>{first, second}));
    EXPECT_EQ(findCell(grid.layers[2], {0, 0, 0})->childList().size(), 1u);

    // A cell whose parent exists but whose grandparent chain is shared stops at the parent.
    Cell* third = addCell(grid.layers[0], {2, 0, 0});
    Cell* parent = findCell(grid.layers[1], {1, 0, 0});
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->childList(), std::vector<Cell*>{third});
    EXPECT_EQ(findCell(grid.layers[2], {0, 0, 0})->childList().size(), 2u);
    EXPECT_EQ(grid.layers[3].cells.size(), 1u);
}

TEST(HierarchicalGrid, CoarsestAndStaggeredCellsLinkNothing)
{
    Grid grid;
    Cell* coarse = addCell(grid.layers[5], {3, -2, 1});
    Cell* staggered = addCell(grid.staggeredLayer, {0, 0, 0});
    EXPECT_EQ(cellCount(grid), 2u);
    EXPECT_FALSE(coarse->children);
    EXPECT_FALSE(staggered->children);
}

TEST(HierarchicalGrid, ParentOfEveryCellWithinTwoToTheTwentySecondIsHalfItsCoordinate)
{
    Grid grid;
    const int limit = 1 << 22;
    for (int i = 0; i < 5; ++i)
    {
        const Layer& layer = grid.layers[i];
        const Layer& coarser = grid.layers[i + 1];
        int failures = 0;
        for (int c = -limit; c <= limit && failures < 5; ++c)
        {
            // The same steps as the link, on one axis.
            float centre = (float(c) + 0.5f) * layer.cellSize + layer.origin.x;
            int parent = detail::cellCoordinate((centre - coarser.origin.x) * coarser.inverseCellSize);
            int expected = c >= 0 ? c / 2 : -((-c + 1) / 2);
            if (parent != expected)
            {
                ++failures;
                ADD_FAILURE() << "layer " << i << " cell " << c << " links to " << parent;
            }
        }
    }
    // The member operations agree with the axis arithmetic at the far ends.
    EXPECT_EQ(grid.layers[1].cellOf(grid.layers[0].cellCenter({-limit, limit, limit - 1})),
              glm::ivec3(-limit / 2, limit / 2, limit / 2 - 1));
}

namespace
{

// Where the grid holds a value: layer index 0-5, 6 for the staggered layer, 7 loose.
struct Place
{
    int layer;
    glm::ivec3 cell;
};

Place placeOf(const Grid& grid, Item* value)
{
    for (int i = 0; i < 6; ++i)
    {
        auto it = grid.layers[i].valueCells.find(value);
        if (it != grid.layers[i].valueCells.end())
            return {i, it->second};
    }
    auto it = grid.staggeredLayer.valueCells.find(value);
    if (it != grid.staggeredLayer.valueCells.end())
        return {6, it->second};
    EXPECT_TRUE(grid.looseValues.count(value));
    return {7, {0, 0, 0}};
}

// Every entry sits where the records say, every linked cell is in its
// ancestor's list, and no cell is empty and childless.
void expectConsistent(const Grid& grid)
{
    auto check = [](const Layer& layer)
    {
        for (const auto& [coordinates, cell] : layer.cells)
        {
            EXPECT_EQ(cell.coordinates, coordinates);
            EXPECT_TRUE(!cell.entries.empty() || (cell.children && !cell.children->empty()))
                << "unused cell " << coordinates.x << "," << coordinates.y << "," << coordinates.z;
            for (const Grid::Entry& entry : cell.entries)
            {
                auto record = layer.valueCells.find(entry.value);
                ASSERT_NE(record, layer.valueCells.end());
                EXPECT_EQ(record->second, coordinates);
            }
            if (layer.parent)
            {
                const Cell* ancestor = layer.parent->cellAt(layer.parent->cellOf(layer.cellCenter(coordinates)));
                ASSERT_NE(ancestor, nullptr);
                ASSERT_TRUE(ancestor->children);
                EXPECT_EQ(std::count(ancestor->children->begin(), ancestor->children->end(), &cell), 1);
            }
        }
        EXPECT_EQ(layer.valueCells.size(), std::accumulate(layer.cells.begin(), layer.cells.end(), std::size_t(0),
                                                           [](std::size_t n, const auto& c)
                                                           { return n + c.second.entries.size(); }));
    };
    for (const Layer& layer : grid.layers)
        check(layer);
    check(grid.staggeredLayer);
    EXPECT_EQ(grid.looseValues.size(), grid.looseEntries.size());
}

} // namespace

TEST(HierarchicalGrid, PlacesEachSphereInTheFinestLayerWhoseCellHoldsIt)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case
    {
        glm::vec3 centre;
        float radius;
        int layer;
        glm::ivec3 cell;
    };
    const Case cases[] = {
        {{75, 75, 75}, 10, 0, {0, 0, 0}},
        {{140, 75, 75}, 10, 0, {0, 0, 0}},   // touches the upper face from inside
        {{145, 75, 75}, 10, 1, {0, 0, 0}},   // crosses x = 150
        {{-75, 75, 75}, 75, 0, {-1, 0, 0}},  // touches both faces
        {{0, 0, 0}, 10, 6, {-1, -1, -1}},    // on the planes every regular layer shares
        {{2400, 2400, 2400}, 2400, 5, {0, 0, 0}},
        {{2400, 2400, 2401}, 2400, 7, {}},
        {{2400, 2400, 2400}, 2401, 7, {}},
        {{0, 0, 0}, 700, 7, {}},
        // Not finite, negative, or beyond 2^22 finest cells: always loose.
        {{nan, 0, 0}, 1, 7, {}},
        {{inf, 0, 0}, 1, 7, {}},
        {{75, 75, 75}, nan, 7, {}},
        {{75, 75, 75}, -1, 7, {}},
        {{7e8f, 75, 75}, 1, 7, {}},
        {{75, -1e30f, 75}, 1, 7, {}},
        {{6.2e8f, 75, 75}, 1, 0, {4133333, 0, 0}},
    };
    Grid grid;
    std::vector<Item> items(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        grid.insert(&items[i], Sphere(cases[i].centre, cases[i].radius));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        Place place = placeOf(grid, &items[i]);
        EXPECT_EQ(place.layer, cases[i].layer) << "case " << i;
        if (place.layer < 7)
        {
            EXPECT_EQ(place.cell, cases[i].cell) << "case " << i;
        }
    }
    expectConsistent(grid);
}

TEST(HierarchicalGrid, FitSphereWritesTheCellOnlyForRadiiWithinTheCellSize)
{
    Grid grid;
    const Layer& layer = grid.layers[0];
    glm::ivec3 cell(7, 7, 7);
    EXPECT_FALSE(layer.fitSphere(Sphere(glm::vec3(75), 151), cell));
    EXPECT_EQ(cell, glm::ivec3(7, 7, 7));
    EXPECT_FALSE(layer.fitSphere(Sphere(glm::vec3(295, 75, 75), 10), cell));
    EXPECT_EQ(cell, glm::ivec3(1, 0, 0)); // written, though the sphere does not fit
    EXPECT_TRUE(layer.fitSphere(Sphere(glm::vec3(-75), 75), cell));
    EXPECT_EQ(cell, glm::ivec3(-1, -1, -1));
}

TEST(HierarchicalGrid, RemovingTheLastEntriesRemovesEveryCell)
{
    Grid grid;
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> coordinate(-6000, 6000), radius(0, 800);
    std::vector<Item> items(2000);
    for (Item& item : items)
        grid.insert(&item, Sphere(glm::vec3(coordinate(engine), coordinate(engine), coordinate(engine)), radius(engine)));
    expectConsistent(grid);
    EXPECT_GT(grid.staggeredLayer.valueCells.size(), 0u);
    EXPECT_GT(grid.looseEntries.size(), 0u);

    // Remove in another order than inserted; a value removed twice is not found again.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), engine);
    for (std::size_t n = 0; n < order.size(); ++n)
    {
        EXPECT_TRUE(grid.remove(&items[order[n]]));
        EXPECT_FALSE(grid.remove(&items[order[n]]));
        if (n == order.size() / 2)
            expectConsistent(grid);
    }
    EXPECT_EQ(cellCount(grid), 0u);
    EXPECT_TRUE(grid.looseEntries.empty());
    EXPECT_TRUE(grid.looseValues.empty());
}

TEST(HierarchicalGrid, CellWithChildrenOutlivesItsLastEntry)
{
    Grid grid;
    Item big, small;
    grid.insert(&big, Sphere(glm::vec3(150), 140));  // layer 1, cell (0, 0, 0)
    grid.insert(&small, Sphere(glm::vec3(75), 10));  // layer 0, cell (0, 0, 0), below it
    ASSERT_EQ(placeOf(grid, &big).layer, 1);
    ASSERT_EQ(placeOf(grid, &small).layer, 0);

    EXPECT_TRUE(grid.remove(&big));
    const Cell* kept = grid.layers[1].cellAt({0, 0, 0});
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->entries.empty());
    ASSERT_TRUE(kept->children);
    EXPECT_EQ(kept->children->size(), 1u);

    EXPECT_TRUE(grid.remove(&small));
    EXPECT_EQ(cellCount(grid), 0u);
}

TEST(HierarchicalGrid, UnlinkChildFollowsItsFourSteps)
{
    Grid grid;
    Cell* a = addCell(grid.layers[0], {0, 0, 0});
    Cell* b = addCell(grid.layers[0], {1, 0, 0});
    Cell* parent = findCell(grid.layers[1], {0, 0, 0});
    // A pointer listed twice goes entirely, the rest keeps its order.
    parent->childList() = {a, b, a};
    Cell other;

    // 1. An absent ancestor: nothing happens.
    grid.layers[1].unlinkChild({5, 5, 5}, a);
    EXPECT_EQ(parent->childList().size(), 3u);
    // 2. Every occurrence goes; an unknown pointer changes nothing.
    grid.layers[1].unlinkChild({0, 0, 0}, &other);
    EXPECT_EQ(parent->childList().size(), 3u);
    grid.layers[1].unlinkChild({0, 0, 0}, a);
    EXPECT_EQ(parent->childList(), std::vector<Cell*>{b});
    // 3 and 4. The emptied list is released; the ancestor keeps entries it has.
    parent->entries.push_back({nullptr, Sphere()});
    grid.layers[1].unlinkChild({0, 0, 0}, b);
    ASSERT_EQ(findCell(grid.layers[1], {0, 0, 0}), parent);
    EXPECT_FALSE(parent->children);
    EXPECT_EQ(grid.layers[2].cellAt({0, 0, 0})->children->size(), 1u);

    // Without entries, the ancestor and then its whole empty chain goes; the
    // cells of layer 0 are still there, so the layer-1 cell is kept by step 1 of
    // the removal until they are gone too.
    parent->entries.clear();
    grid.layers[1].unlinkChild({0, 0, 0}, b);
    EXPECT_NE(findCell(grid.layers[1], {0, 0, 0}), nullptr);
    grid.layers[0].cells.clear();
    grid.layers[1].unlinkChild({0, 0, 0}, b);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(grid.layers[i].cells.empty()) << i;
}

TEST(HierarchicalGrid, UpdateMovesEntriesOnlyWhenTheyLeaveTheirCell)
{
    Grid grid;
    Item item, other;
    grid.insert(&other, Sphere(glm::vec3(80), 5));
    grid.insert(&item, Sphere(glm::vec3(75), 10));

    // In place: same cell, the entry keeps its position among the others.
    grid.update(&item, Sphere(glm::vec3(70), 20));
    const Cell* cell = grid.layers[0].cellAt({0, 0, 0});
    ASSERT_EQ(cell->entries.size(), 2u);
    EXPECT_EQ(cell->entries[1].value, &item);
    EXPECT_EQ(cell->entries[1].bounds.radius, 20.0f);

    struct Step
    {
        Sphere sphere;
        int layer;
    };
    const Step steps[] = {
        {Sphere(glm::vec3(150), 100), 1},          // grew out of its cell
        {Sphere(glm::vec3(160), 100), 1},          // moved within the coarser cell
        {Sphere(glm::vec3(225), 10), 0},           // shrank: a finer layer takes it
        {Sphere(glm::vec3(0), 10), 6},             // onto the planes of every layer
        {Sphere(glm::vec3(5), 10), 6},             // in place in the staggered cell
        {Sphere(glm::vec3(0), 5000), 7},           // too large for any cell
        {Sphere(glm::vec3(1), 6000), 7},           // stays loose
        {Sphere(glm::vec3(std::nanf("")), 1), 7},  // not finite
        {Sphere(glm::vec3(75), 10), 0},            // back into the finest layer
    };
    for (const Step& step : steps)
    {
        grid.update(&item, step.sphere);
        Place place = placeOf(grid, &item);
        EXPECT_EQ(place.layer, step.layer) << step.sphere.center.x << " " << step.sphere.radius;
        expectConsistent(grid);
    }
    EXPECT_TRUE(grid.looseEntries.empty());

    // A value the grid does not hold is inserted.
    Item fresh;
    grid.update(&fresh, Sphere(glm::vec3(0), 9000));
    EXPECT_EQ(grid.looseEntries.size(), 1u);
    // Loose entries are updated in place.
    grid.update(&fresh, Sphere(glm::vec3(1), 9001));
    ASSERT_EQ(grid.looseEntries.size(), 1u);
    EXPECT_EQ(grid.looseEntries[0].bounds.radius, 9001.0f);
}

namespace
{

// A random scene: spheres in every layer, the staggered layer and the loose
// entries, with a few that are not finite or lie far out.
struct Scene
{
    Grid grid;
    std::vector<Item> items;
    std::vector<Sphere> spheres;

    explicit Scene(unsigned seed, int count = 3000) : items(count)
    {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<float> coordinate(-7000, 7000), unit(0, 1);
        for (int i = 0; i < count; ++i)
        {
            glm::vec3 centre(coordinate(engine), coordinate(engine), coordinate(engine));
            // Mostly small, some up to the loose sizes.
            float radius = std::pow(unit(engine), 3.0f) * 3000.0f;
            if (i % 97 == 0)
                centre.x = std::nanf("");
            else if (i % 89 == 0)
                centre.y = 1e9f;
            else if (i % 13 == 0)
                centre = glm::round(centre / 150.0f) * 150.0f; // on cell faces
            spheres.emplace_back(centre, radius);
            grid.insert(&items[i], spheres.back());
        }
    }

    template <typename Test>
    std::multiset<Item*> bruteForce(Test test) const
    {
        std::multiset<Item*> found;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (test(spheres[i]))
                found.insert(const_cast<Item*>(&items[i]));
        }
        return found;
    }
};

std::multiset<Item*> asSet(const std::vector<Item*>& values)
{
    return std::multiset<Item*>(values.begin(), values.end());
}

} // namespace

TEST(HierarchicalGrid, SphereQueriesEqualABruteForceScan)
{
    Scene scene(11);
    std::mt19937 engine(12);
    std::uniform_real_distribution<float> coordinate(-7500, 7500), unit(0, 1);
    for (int q = 0; q < 3000; ++q)
    {
        glm::vec3 centre(coordinate(engine), coordinate(engine), coordinate(engine));
        float radius = std::pow(unit(engine), 4.0f) * 3000.0f;
        if (q % 50 == 0)
            centre = glm::round(centre / 150.0f) * 150.0f;
        if (q == 1)
            centre.z = std::nanf("");
        if (q == 2)
            centre.z = 2e9f;
        Sphere query(centre, radius);
        std::vector<Item*> found = {nullptr}; // results are appended
        scene.grid.querySphere(query, found);
        ASSERT_EQ(found.front(), nullptr);
        found.erase(found.begin());
        ASSERT_EQ(asSet(found), scene.bruteForce([&](const Sphere& s) { return query.intersects(s); }))
            << "query " << q << " at " << centre.x << "," << centre.y << "," << centre.z << " r " << radius;
    }
}

TEST(HierarchicalGrid, SegmentQueriesEqualABruteForceScan)
{
    Scene scene(21);
    std::mt19937 engine(22);
    std::uniform_real_distribution<float> coordinate(-7500, 7500), unit(0, 1), sign(-1, 1);
    for (int q = 0; q < 3000; ++q)
    {
        glm::vec3 start(coordinate(engine), coordinate(engine), coordinate(engine));
        glm::vec3 vector = glm::vec3(sign(engine), sign(engine), sign(engine)) * std::pow(unit(engine), 3.0f) * 12000.0f;
        if (q % 7 == 0)
            vector[q % 3] = 0.0f; // parallel to cell faces
        if (q % 11 == 0)
            start = glm::round(start / 150.0f) * 150.0f;
        RaySegment ray(start, vector);
        float width = std::pow(unit(engine), 3.0f) * 1000.0f;

        std::vector<Item*> found;
        scene.grid.querySegment(ray, found);
        ASSERT_EQ(asSet(found), scene.bruteForce([&](const Sphere& s) { return s.intersectsSegment(ray); }))
            << "segment " << q;

        auto thickHit = [&](const Sphere& s) { return Sphere(s.center, s.radius + width).intersectsSegment(ray); };
        for (bool withStarts : {true, false})
        {
            ThickSegment thick(ray, width, withStarts ? ThickSegment::cornerStarts(ray, width) : std::vector<glm::vec3>{});
            found.clear();
            scene.grid.queryThickSegment(thick, found);
            ASSERT_EQ(asSet(found), scene.bruteForce(thickHit)) << "thick segment " << q << " width " << width;
        }
    }
}

TEST(HierarchicalGrid, SegmentSpheresListEachValueOnceWithItsSphere)
{
    Grid grid;
    Item a, b;
    grid.insert(&a, Sphere(glm::vec3(1000, 1000, 1000), 50));
    grid.insert(&b, Sphere(glm::vec3(0, 0, 0), 10)); // in the staggered layer
    std::map<Item*, Sphere> found;
    found[&b] = Sphere(glm::vec3(-1), 1); // kept: the first sphere stays
    RaySegment across(glm::vec3(-2000, 1000, 1000), glm::vec3(4000, 0, 0));
    RaySegment down(glm::vec3(1000, 1000, -2000), glm::vec3(0, 0, 4000));
    RaySegment diagonal(glm::vec3(-100, -100, -100), glm::vec3(1200, 1200, 1200));
    for (const RaySegment* ray : {&across, &down, &diagonal})
        grid.querySegmentSpheres(*ray, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[&a].radius, 50.0f);
    EXPECT_EQ(found[&a].center, glm::vec3(1000));
    EXPECT_EQ(found[&b].radius, 1.0f);
}

namespace
{

// Records what the traversal does, with the sphere query's tests.
struct Recorder
{
    explicit Recorder(const Sphere& sphere) : sphere(sphere) {}

    Sphere sphere;
    std::vector<std::pair<const Layer*, glm::ivec3>> tested;
    std::vector<Item*> entries;
    Item* stopAt = nullptr;

    bool findCell(const Layer& layer, glm::ivec3& c) const { return layer.fitSphere(sphere, c); }
    bool testCell(const Layer& layer, const Cell& cell)
    {
        tested.emplace_back(&layer, cell.coordinates);
        return layer.sphereReachesCell(sphere, cell.coordinates);
    }
    bool visitEntry(const Grid::Entry& entry)
    {
        entries.push_back(entry.value);
        return entry.value == stopAt;
    }
    CellSet candidateCells(const Layer& layer) const { return layer.cornerCells(sphere); }

    std::size_t testedIn(const Layer& layer) const
    {
        return std::count_if(tested.begin(), tested.end(), [&](const auto& t) { return t.first == &layer; });
    }
};

// One entry in every coarsest cell around the origin and in a few beside them.
struct Ring
{
    Grid grid;
    std::vector<Item> items = std::vector<Item>(40);
    Item* atOrigin = &items[0];

    Ring()
    {
        grid.insert(atOrigin, Sphere(glm::vec3(0), 10));
        int n = 1;
        for (int x = -2; x < 2; ++x)
            for (int y = -1; y < 1; ++y)
                for (int z = -1; z < 1; ++z)
                    grid.insert(&items[n++], Sphere(glm::vec3(x + 0.5f, y + 0.5f, z + 0.5f) * 4800.0f, 10));
        grid.insert(&items[n++], Sphere(glm::vec3(75), 10));
        grid.insert(&items[n++], Sphere(glm::vec3(0), 9000));
    }
};

} // namespace

TEST(HierarchicalGrid, FittingQueryReadsOneCellItsAncestorsAndTheRest)
{
    Ring ring;
    Item big;
    ring.grid.insert(&big, Sphere(glm::vec3(2400), 2000)); // an ancestor's entry, layer 5
    Recorder recorder{Sphere(glm::vec3(75), 10)};
    EXPECT_FALSE(ring.grid.visit(recorder));
    // The finest cell is tested and its entry read, then the ancestors' entries
    // untested (layer 5 holds two), then the staggered cell (-1, -1, -1) that the
    // query fits, then the loose entry.
    using Tested = std::pair<const Layer*, glm::ivec3>;
    EXPECT_EQ(recorder.tested, (std::vector<Tested>{{&ring.grid.layers[0], glm::ivec3(0)},
                                                     {&ring.grid.staggeredLayer, glm::ivec3(-1)}}));
    EXPECT_EQ(recorder.entries,
              (std::vector<Item*>{&ring.items[17], &ring.items[12], &big, ring.atOrigin, &ring.items[18]}));
}

TEST(HierarchicalGrid, QueryOnTheSharedPlanesStartsFromTheCoarsestCorners)
{
    Ring ring;
    Recorder recorder{Sphere(glm::vec3(0), 10)};
    recorder.stopAt = ring.atOrigin;
    EXPECT_TRUE(ring.grid.visit(recorder));
    // The eight coarsest cells around the origin, then the staggered cell (-1, -1, -1),
    // whose entry ends the visit before the loose entries.
    EXPECT_EQ(recorder.testedIn(ring.grid.layers[5]), 8u);
    EXPECT_EQ(recorder.testedIn(ring.grid.staggeredLayer), 1u);
    EXPECT_EQ(recorder.entries.back(), ring.atOrigin);
    EXPECT_EQ(std::count(recorder.entries.begin(), recorder.entries.end(), &ring.items[18]), 0);

    std::vector<Item*> found;
    ring.grid.querySphere(Sphere(glm::vec3(0), 10), found);
    EXPECT_EQ(asSet(found), (std::multiset<Item*>{ring.atOrigin, &ring.items[18]}));

    // Too large for the staggered cells: every one of them is visited.
    Recorder wide{Sphere(glm::vec3(0), 700)};
    EXPECT_FALSE(ring.grid.visit(wide));
    EXPECT_EQ(wide.testedIn(ring.grid.staggeredLayer), ring.grid.staggeredLayer.cells.size());
    EXPECT_NE(std::count(wide.entries.begin(), wide.entries.end(), ring.atOrigin), 0);
}

TEST(HierarchicalGrid, CellTestCountsTouchingFromBelowOnly)
{
    Grid grid;
    const Layer& layer = grid.layers[0];
    // Cell 0 spans 0 to 150 on x.
    EXPECT_TRUE(layer.sphereReachesCell(Sphere(glm::vec3(-10, 75, 75), 10), {0, 0, 0}));
    EXPECT_FALSE(layer.sphereReachesCell(Sphere(glm::vec3(160, 75, 75), 10), {0, 0, 0}));
    EXPECT_TRUE(layer.sphereReachesCell(Sphere(glm::vec3(159, 75, 75), 10), {0, 0, 0}));
    // Touching spheres do not overlap.
    Item a;
    grid.insert(&a, Sphere(glm::vec3(75), 10));
    std::vector<Item*> found;
    grid.querySphere(Sphere(glm::vec3(95, 75, 75), 10), found);
    EXPECT_TRUE(found.empty());
    grid.querySphere(Sphere(glm::vec3(94.9f, 75, 75), 10), found);
    EXPECT_EQ(found, std::vector<Item*>{&a});
}

TEST(HierarchicalGrid, SegmentInOneCellIsAnsweredThereAndOthersWalkTheCoarsestLayer)
{
    Grid grid;
    Item inCell, onPlane;
    grid.insert(&inCell, Sphere(glm::vec3(75), 10));
    grid.insert(&onPlane, Sphere(glm::vec3(0, 75, 75), 10)); // staggered

    struct SegmentRecorder
    {
        explicit SegmentRecorder(const RaySegment& ray) : ray(ray) {}

        RaySegment ray;
        std::vector<const Layer*> tested;
        std::vector<Item*> entries;
        bool findCell(const Layer& layer, glm::ivec3& c) const { return layer.fitSegment(ray, c); }
        bool testCell(const Layer& layer, const Cell& cell)
        {
            tested.push_back(&layer);
            return layer.segmentHitsCell(ray, 0.0f, cell.coordinates);
        }
        bool visitEntry(const Grid::Entry& entry)
        {
            if (entry.bounds.intersectsSegment(ray))
                entries.push_back(entry.value);
            return false;
        }
        std::vector<glm::ivec3> candidateCells(const Layer& layer) const { return layer.segmentCells(ray); }
    };

    SegmentRecorder inside{RaySegment(glm::vec3(10, 75, 75), glm::vec3(130, 0, 0))};
    grid.visit(inside);
    EXPECT_EQ(inside.tested, (std::vector<const Layer*>{&grid.layers[0], &grid.staggeredLayer}));
    EXPECT_EQ(inside.entries, std::vector<Item*>{&inCell});

    // Crossing x = 0: the walk starts in the coarsest layer (its start cell may be
    // listed twice, yet is visited once), then the staggered layer.
    SegmentRecorder crossing{RaySegment(glm::vec3(-100, 75, 75), glm::vec3(200, 0, 0))};
    grid.visit(crossing);
    ASSERT_GE(crossing.tested.size(), 2u);
    EXPECT_EQ(crossing.tested.front(), &grid.layers[5]);
    EXPECT_EQ(std::count(crossing.tested.begin(), crossing.tested.end(), &grid.layers[5]), 1);
    EXPECT_EQ(crossing.tested.back(), &grid.staggeredLayer);
    EXPECT_EQ(asSet(crossing.entries), (std::multiset<Item*>{&inCell, &onPlane}));
}
