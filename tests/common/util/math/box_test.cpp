#include "common/util/math/box.h"

#include "common/util/math/cartesiandirection.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace
{

void expectBox(const Box& box, glm::vec3 lower, glm::vec3 upper)
{
    EXPECT_EQ(box.lower, lower);
    EXPECT_EQ(box.upper, upper);
}

} // namespace

TEST(Box, BuildsFromCentreAndSize)
{
    Box box({1, 2, 3}, {2, 4, 6});
    expectBox(box, {0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(box.center(), glm::vec3(1, 2, 3));
    EXPECT_EQ(box.size(), glm::vec3(2, 4, 6));
    expectBox(Box(), {0, 0, 0}, {0, 0, 0});
}

TEST(Box, MovesAndResizesAroundItsCentre)
{
    Box box = Box::fromCorners({0, 0, 0}, {2, 4, 6});
    box.setCenter({10, -1, 0});
    expectBox(box, {9, -3, -3}, {11, 1, 3});

    box.setSize(box.size());
    expectBox(box, {9, -3, -3}, {11, 1, 3});

    box.setSize({4, 0, 6});
    expectBox(box, {8, -1, -3}, {12, -1, 3});

    // A negative size inverts the box without complaint.
    box.setSize({-2, 0, 0});
    expectBox(box, {11, -1, 0}, {9, -1, 0});
}

TEST(Box, SplitsAcrossTheLongestAxisWithTiesToTheLaterAxis)
{
    struct Case
    {
        glm::vec3 upper;
        int axis;
    };
    const Case cases[] = {
        {{2, 2, 2}, 2}, // cube: z
        {{2, 2, 1}, 1}, // x = y > z: y
        {{3, 2, 1}, 0}, {{2, 3, 1}, 1}, {{1, 2, 3}, 2}, {{3, 1, 3}, 2},
    };
    for (const Case& c : cases)
    {
        Box upperHalf, lowerHalf;
        int axis = -1;
        Box::fromCorners({0, 0, 0}, c.upper).split(upperHalf, lowerHalf, axis);
        EXPECT_EQ(axis, c.axis) << c.upper.x << " " << c.upper.y << " " << c.upper.z;
        glm::vec3 middle = c.upper * 0.5f;
        glm::vec3 expectedUpperLower(0, 0, 0), expectedLowerUpper = c.upper;
        expectedUpperLower[c.axis] = middle[c.axis];
        expectedLowerUpper[c.axis] = middle[c.axis];
        expectBox(upperHalf, expectedUpperLower, c.upper);
        expectBox(lowerHalf, {0, 0, 0}, expectedLowerUpper);
    }
}

TEST(Box, SplitMayWriteIntoItself)
{
    Box box = Box::fromCorners({0, 0, 0}, {2, 2, 2});
    Box lowerHalf;
    int axis = -1;
    box.split(box, lowerHalf, axis);
    expectBox(box, {0, 0, 1}, {2, 2, 2});
    expectBox(lowerHalf, {0, 0, 0}, {2, 2, 1});
}

TEST(Box, IsInsideOnlyWhenStrictlyInside)
{
    Box outer = Box::fromCorners({0, 0, 0}, {4, 4, 4});
    EXPECT_TRUE(Box::fromCorners({1, 1, 1}, {3, 3, 3}).isInside(outer));
    EXPECT_FALSE(Box::fromCorners({0, 1, 1}, {3, 3, 3}).isInside(outer)); // shares a face
    EXPECT_FALSE(Box::fromCorners({1, 1, 1}, {3, 3, 4}).isInside(outer));
    EXPECT_FALSE(outer.isInside(outer));
    EXPECT_FALSE(outer.isInside(Box::fromCorners({1, 1, 1}, {3, 3, 3})));
}

TEST(Box, IntersectsSpheresThatTouchIt)
{
    Box box = Box::fromCorners({-1, -1, -1}, {1, 1, 1});
    struct Case
    {
        glm::vec3 center;
        float radius;
        bool intersects;
    };
    const Case cases[] = {
        {{2, 0, 0}, 1.0f, true},                                        // touches a face
        {{2, 0, 0}, 0.99f, false},    {{2, 2, 0}, 1.4142137f, true},    // reaches the edge
        {{2, 2, 0}, 1.41f, false},    {{-2, -2, -2}, 1.7320509f, true}, // reaches the corner
        {{-2, -2, -2}, 1.73f, false}, {{0.5f, 0, 0}, 0.0f, true},       // radius 0: the closed box
        {{1, 1, 1}, 0.0f, true},      {{1.001f, 0, 0}, 0.0f, false},    {{0, 0, 0}, 100.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.intersects(Sphere(c.center, c.radius)), c.intersects)
            << c.center.x << " " << c.center.y << " " << c.center.z << " r " << c.radius;
}

TEST(Box, BoundingSphereHasHalfTheDiagonalAsRadius)
{
    Sphere sphere = Box::fromCorners({0, 0, 0}, {2, 2, 2}).boundingSphere();
    EXPECT_EQ(sphere.center, glm::vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(sphere.radius, 1.7320508f);
}

TEST(Box, WritesPositionAndSizeAsOneText)
{
    std::ostringstream out;
    out << std::setw(50) << std::left << Box({1, 2, 3}, {2, 4, 6.5f}) << "|";
    EXPECT_EQ(out.str(), "Box position: (1, 2, 3), size: (2, 4, 6.5)        |");
}

TEST(Box, TurnsByQuarterTurnsAboutAnAxis)
{
    const Box start = Box::fromCorners({0, 0, 0}, {2, 1, 1});
    for (CartesianDirection axis : {CartesianDirection::PosZ, CartesianDirection::NegZ})
    {
        Box box = start;
        box.rotate(axis, 1);
        EXPECT_TRUE(ut::equals(box.lower, {-1, 0, 0}, 1e-6f)) << axis.type;
        EXPECT_TRUE(ut::equals(box.upper, {0, 2, 1}, 1e-6f)) << axis.type;
    }

    Box box = start;
    for (int i = 0; i < 4; ++i)
        box.rotate(CartesianDirection::PosY, 1);
    EXPECT_TRUE(ut::equals(box.lower, start.lower, 1e-6f));
    EXPECT_TRUE(ut::equals(box.upper, start.upper, 1e-6f));

    box = start;
    box.rotate(CartesianDirection::PosX, -1);
    EXPECT_TRUE(ut::equals(box.lower, {0, 0, -1}, 1e-6f));
    EXPECT_TRUE(ut::equals(box.upper, {2, 1, 0}, 1e-6f));

    // About a line through (1, 1, 0): the box swings round that point.
    box = start;
    box.rotate(CartesianDirection::PosZ, 2, {1, 1, 0});
    EXPECT_TRUE(ut::equals(box.lower, {0, 1, 0}, 1e-6f));
    EXPECT_TRUE(ut::equals(box.upper, {2, 2, 1}, 1e-6f));
}

TEST(Box, MirrorsAcrossAnAxisPlane)
{
    Box box = Box::fromCorners({1, 0, 0}, {2, 1, 1});
    box.mirror(CartesianDirection::NegX, {0, 0, 0});
    expectBox(box, {-2, 0, 0}, {-1, 1, 1});
    box.mirror(CartesianDirection::PosX, {0, 5, 5});
    expectBox(box, {1, 0, 0}, {2, 1, 1});
    box.mirror(CartesianDirection::PosY, {0, 3, 0});
    expectBox(box, {1, 5, 0}, {2, 6, 1});
    box.mirror(CartesianDirection::NegZ, {0, 0, -1});
    expectBox(box, {1, 5, -3}, {2, 6, -2});

    CartesianDirection invalid;
    invalid.type = CartesianDirection::Type(6);
    box.mirror(invalid, {0, 0, 0});
    expectBox(box, {1, 5, -3}, {2, 6, -2});
}

TEST(Box, OverlapCountsTouchingAtItsUpperFacesOnly)
{
    Box box = Box::fromCorners({0, 0, 0}, {1, 1, 1});
    struct Case
    {
        glm::vec3 lower, upper;
        bool overlaps;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {2, 2, 2}, true},
        {{1, 0, 0}, {2, 1, 1}, true},    // other starts on our upper face
        {{-1, 0, 0}, {0, 1, 1}, false},  // other ends on our lower face
        {{0, 0, 1}, {1, 1, 2}, true},
        {{0, -1, 0}, {1, 0, 1}, false},
        {{2, 0, 0}, {3, 1, 1}, false},
        {{std::nanf(""), 0, 0}, {1, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.overlaps(Box::fromCorners(c.lower, c.upper)), c.overlaps) << c.lower.x << " " << c.lower.y;
}

TEST(Box, RayIntersectionGivesTheEntryPointWithinTheRange)
{
    Box box = Box::fromCorners({0, 0, 0}, {2, 2, 2});
    const glm::vec3 untouched(-99);
    struct Case
    {
        glm::vec3 origin, direction;
        float tMin, tMax;
        bool hit;
        glm::vec3 point;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        // Inside: the origin, whatever the range.
        {{1, 1, 1}, {1, 0, 0}, 5, 6, true, {1, 1, 1}},
        {{1, 1, 1}, {0, 0, 0}, 0, 1, true, {1, 1, 1}},
        // From outside, along every axis and both signs.
        {{-3, 1, 1}, {1, 0, 0}, 0, 10, true, {0, 1, 1}},
        {{5, 1, 1}, {-1, 0, 0}, 0, 10, true, {2, 1, 1}},
        {{1, -3, 1}, {0, 2, 0}, 0, 10, true, {1, 0, 1}},
        {{1, 1, 7}, {0, 0, -1}, 0, inf, true, {1, 1, 2}},
        {{-1, -1, -1}, {1, 1, 1}, 0, 10, true, {0, 0, 0}},
        // The range ends before the box, or starts behind it.
        {{-3, 1, 1}, {1, 0, 0}, 0, 3, false, untouched},
        {{-3, 1, 1}, {1, 0, 0}, 5, 10, false, untouched},
        {{5, 1, 1}, {1, 0, 0}, 0, 10, false, untouched},
        // Missing beside the box, parallel to a face.
        {{-3, 3, 1}, {1, 0, 0}, 0, 10, false, untouched},
        {{-3, 1, 1}, {1, 5, 0}, 0, 10, false, untouched},
        // From a point of a face: into the box is a hit there, out of it is not.
        {{0, 1, 1}, {1, 0, 0}, 0, 10, true, {0, 1, 1}},
        {{0, 1, 1}, {-1, 0, 0}, 0, 10, false, untouched},
        // Along a face: counted as inside the slab of that axis.
        {{-3, 0, 1}, {1, 0, 0}, 0, 10, true, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Ray ray(c.origin, c.direction);
        glm::vec3 point = untouched;
        EXPECT_EQ(box.intersect(ray, point, c.tMin, c.tMax), c.hit)
            << c.origin.x << "," << c.origin.y << "," << c.origin.z << " dir " << c.direction.x << ","
            << c.direction.y << "," << c.direction.z;
        EXPECT_EQ(point, c.point) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        EXPECT_EQ(box.intersect(ray, c.tMin, c.tMax), c.hit);
    }
}
