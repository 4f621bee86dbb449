#include "common/util/math/gridline.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

std::vector<glm::ivec3> walk(const glm::vec3& from, const glm::vec3& to)
{
    std::vector<glm::ivec3> cells;
    gridCellsOnLine(from, to, cells);
    return cells;
}

} // namespace

TEST(GridCellsOnLine, WalksPastTheEndAlongTheMajorAxis)
{
    using V = std::vector<glm::ivec3>;
    EXPECT_EQ(walk({0.5f, 0.5f, 0.5f}, {3.5f, 0.5f, 0.5f}),
              (V{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}));
    EXPECT_EQ(walk({0.5f, 0.5f, 0.5f}, {-1.5f, 0.5f, 0.5f}),
              (V{{0, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {-2, 0, 0}, {-3, 0, 0}, {-4, 0, 0}}));
    // Equal x and y extents: y is the major axis, and the walk is a staircase.
    EXPECT_EQ(walk({0.5f, 0.5f, 0}, {2.5f, 2.5f, 0}), (V{{0, 0, 0},
                                                         {0, 0, 0},
                                                         {1, 0, 0},
                                                         {1, 1, 0},
                                                         {2, 1, 0},
                                                         {2, 2, 0},
                                                         {3, 2, 0},
                                                         {3, 3, 0},
                                                         {4, 3, 0},
                                                         {4, 4, 0}}));
    EXPECT_EQ(walk({-0.25f, 3, 3}, {-0.25f, 3, 3.5f}).front(), glm::ivec3(-1, 3, 3));
}

TEST(GridCellsOnLine, AddsTheCellsBesideADiagonalStep)
{
    const auto cells = walk({0.5f, 0.5f, 0.5f}, {4.5f, 3.5f, 3.5f});
    const std::vector<glm::ivec3> head{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 0, 1},
                                       {1, 1, 0}, {2, 1, 1}, {2, 2, 2}, {2, 1, 2}, {2, 2, 1}};
    const std::vector<glm::ivec3> tail{{5, 3, 3}, {5, 4, 4}, {5, 3, 4}, {5, 4, 3}, {6, 4, 4}};
    ASSERT_GE(cells.size(), head.size() + tail.size());
    EXPECT_EQ(std::vector<glm::ivec3>(cells.begin(), cells.begin() + head.size()), head);
    EXPECT_EQ(std::vector<glm::ivec3>(cells.end() - tail.size(), cells.end()), tail);
}

TEST(GridCellsOnLine, AppendsToTheGivenList)
{
    std::vector<glm::ivec3> cells{{9, 9, 9}};
    gridCellsOnLine({1.5f, 2.5f, 3.5f}, {1.5f, 2.5f, 3.5f}, cells);
    EXPECT_EQ(cells, (std::vector<glm::ivec3>{{9, 9, 9}, {1, 2, 3}, {1, 2, 3}, {1, 2, 2}, {1, 2, 1}}));
}

TEST(GridCellsOnLine, NonFiniteOrFarPointsAddNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {3e9f, 0, 0}, {0, -1e30f, 0}};
    for (const auto& p : bad)
    {
        EXPECT_TRUE(walk(p, glm::vec3(1)).empty()) << p.x << " " << p.y << " " << p.z;
        EXPECT_TRUE(walk(glm::vec3(1), p).empty()) << p.x << " " << p.y << " " << p.z;
    }
}
