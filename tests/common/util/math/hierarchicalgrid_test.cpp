#include "common/util/math/hierarchicalgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
