#include "client/ui/areawork.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace
{

// A galaxy whose impassable sectors are listed; records every question.
struct FakePassageMap
{
    std::set<std::pair<int, int>> blocked;
    std::vector<Coordinates> asked;

    PassableQuery query()
    {
        return [this](const Coordinates& sector) {
            asked.push_back(sector);
            return blocked.count({sector.x, sector.y}) == 0;
        };
    }
};

bool askedFor(const FakePassageMap& map, int x, int y)
{
    for (const auto& sector : map.asked)
    {
        if (sector.x == x && sector.y == y)
            return true;
    }
    return false;
}

} // namespace

TEST(RiftSearch, CandidatesLieWithinFifteenSectorsOfAKnownSector)
{
    FakePassageMap map;
    map.blocked = {{15, 0}, {11, 11}, {0, -15}, {10, 11}};
    const RiftCells cells = findRiftCells({{0, 0}}, map.query());

    EXPECT_EQ(cells.count({15, 0}), 1u);
    EXPECT_EQ(cells.count({0, -15}), 1u);
    EXPECT_EQ(cells.count({10, 11}), 1u); // distance squared 221
    EXPECT_EQ(cells.count({11, 11}), 0u); // distance squared 242
    EXPECT_EQ(cells.size(), 3u);
    // Neither a candidate nor the neighbour of a rift cell.
    EXPECT_FALSE(askedFor(map, -11, -11));
    EXPECT_FALSE(askedFor(map, -16, 0));
    EXPECT_TRUE(askedFor(map, -15, 0));
}

TEST(RiftSearch, NeverAsksOutsideTheGalaxyAndClampsEdgeNeighbours)
{
    FakePassageMap map;
    map.blocked = {{500, 500}, {-499, 0}};
    const RiftCells cells = findRiftCells({{495, 495}, {-497, 0}}, map.query());
    for (const auto& sector : map.asked)
    {
        EXPECT_GE(sector.x, -499);
        EXPECT_LE(sector.x, 500);
        EXPECT_GE(sector.y, -499);
        EXPECT_LE(sector.y, 500);
    }
    // The corner cell's north and east neighbours clamp to the cell itself, which is blocked.
    ASSERT_EQ(cells.count({500, 500}), 1u);
    EXPECT_EQ(cells.at({500, 500}), (RiftCell{false, true, true, false}));
    ASSERT_EQ(cells.count({-499, 0}), 1u);
    EXPECT_EQ(cells.at({-499, 0}), (RiftCell{true, true, false, true}));
}

TEST(RiftSearch, SidesTellWhichNeighboursArePassable)
{
    FakePassageMap map;
    // A plus shape: the centre cell is surrounded by rift on all four sides.
    map.blocked = {{0, 0}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const RiftCells cells = findRiftCells({{3, 3}}, map.query());
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells.at({0, 0}), (RiftCell{}));
    EXPECT_EQ(cells.at({0, 1}), (RiftCell{true, false, true, true}));
    EXPECT_EQ(cells.at({1, 0}), (RiftCell{true, true, false, true}));

    // Cell order: by x, then by y.
    std::vector<std::pair<int, int>> order;
    for (const auto& [cell, sides] : cells)
        order.emplace_back(cell.x, cell.y);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}}));
}

TEST(RiftSearch, AFoundCellIsNotAskedAgainForAnotherCentre)
{
    FakePassageMap map;
    map.blocked = {{5, 5}};
    findRiftCells({{0, 0}, {1, 1}}, map.query());
    int asks = 0;
    for (const auto& sector : map.asked)
        asks += sector.x == 5 && sector.y == 5;
    // Once as a candidate, never again as a candidate of the second centre.
    EXPECT_EQ(asks, 1);
}

TEST(RiftSearch, AFailingQueryEndsTheSearch)
{
    int calls = 0;
    EXPECT_THROW(findRiftCells({{0, 0}},
                               [&](const Coordinates&) -> bool {
                                   if (++calls == 3)
                                       throw std::runtime_error("passage map gone");
                                   return true;
                               }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
}

TEST(RiftLayout, FadesTheCornersTowardsPassableSpace)
{
    RiftCells cells;
    cells[{2, -3}] = RiftCell{true, true, true, true};
    cells[{4, 0}] = RiftCell{};
    cells[{5, 0}] = RiftCell{false, true, false, false};
    cells[{6, 0}] = RiftCell{true, false, false, true};
    const RiftLayout layout = layoutRiftCells(cells);

    ASSERT_EQ(layout.points.size(), 4u);
    EXPECT_EQ(layout.points[0], glm::vec2(0.2f, -0.3f));
    EXPECT_EQ(layout.points[3], glm::vec2(0.6f, 0.0f));
    using A = std::array<uint8_t, 4>;
    EXPECT_EQ(layout.cornerAlphas[0], (A{191, 191, 191, 191}));
    EXPECT_EQ(layout.cornerAlphas[1], (A{255, 255, 255, 255}));
    EXPECT_EQ(layout.cornerAlphas[2], (A{191, 191, 255, 255})); // south: corners 0 and 1
    EXPECT_EQ(layout.cornerAlphas[3], (A{255, 191, 191, 191})); // north 2, 3 and east 1, 2

    const RiftLayout empty = layoutRiftCells({});
    EXPECT_TRUE(empty.points.empty());
    EXPECT_TRUE(empty.cornerAlphas.empty());
}
