#include "common/util/math/distance.h"

#include "common/util/math/box.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/rect.h"
#include "common/util/math/sphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const Box unit = Box::fromCorners(glm::vec3(0), glm::vec3(1));

} // namespace

TEST(Distance, PointToBoxMeasuresTheExcessPerAxis)
{
    struct Case
    {
        glm::vec3 p;
        float squared;
        glm::vec3 nearest;
    };
    const Case cases[] = {{{2, 0.5f, 0.5f}, 1, {1, 0.5f, 0.5f}},
                          {{2, 2, 0.5f}, 2, {1, 1, 0.5f}},
                          {{0.25f, 0.5f, 0.75f}, 0, {0.25f, 0.5f, 0.75f}},
                          {{-3, 0.5f, 5}, 25, {0, 0.5f, 1}}};
    for (const auto& c : cases)
    {
        glm::vec3 nearest(-9);
        EXPECT_EQ(squaredDistance(c.p, unit, nearest), c.squared) << c.p.x;
        EXPECT_EQ(nearest, c.nearest) << c.p.x;
        EXPECT_EQ(squaredDistance(c.p, unit), c.squared);
        EXPECT_EQ(distance(c.p, unit), std::sqrt(c.squared));
        EXPECT_EQ(distance(c.p, unit, nearest), std::sqrt(c.squared));
    }
}

TEST(Distance, PlacedBoxMeasuresInItsOwnCoordinates)
{
    // The unit box turned a quarter about Z and moved by (10, 0, 0) spans x 9..10, y 0..1.
    const Matrix m = translate(rotate(1.5707964f, glm::vec3(0, 0, 1)), glm::vec3(10, 0, 0));
    glm::vec3 nearest;
    EXPECT_NEAR(squaredDistance(glm::vec3(12, 0.5f, 0.5f), unit, m, nearest), 4.0f, 1e-4f);
    EXPECT_TRUE(ut::equals(nearest, glm::vec3(10, 0.5f, 0.5f), 1e-5f));
    EXPECT_NEAR(distance(glm::vec3(9.5f, 3, 0.5f), unit, m), 2.0f, 1e-5f);
    EXPECT_NEAR(distance(glm::vec3(9.5f, 3, 0.5f), unit, m, nearest), 2.0f, 1e-5f);
    EXPECT_NEAR(squaredDistance(glm::vec3(9.5f, 0.5f, 0.5f), unit, m), 0.0f, 1e-6f);
}

TEST(Distance, GapBetweenPlacedBoxes)
{
    EXPECT_NEAR(distance(unit, Matrix(), unit, translate(glm::vec3(3, 0, 0))), 2.0f, 1e-5f);
    EXPECT_NEAR(squaredDistance(unit, Matrix(), unit, translate(glm::vec3(3, 4, 0))), 4.0f + 9.0f, 1e-4f);
    EXPECT_EQ(distance(unit, Matrix(), unit, translate(glm::vec3(0.5f, 0, 0))), 0.0f);
    // The start is a's untransformed centre, but the walk still settles on a's placed surface.
    EXPECT_NEAR(distance(unit, translate(glm::vec3(0, 10, 0)), unit, translate(glm::vec3(0, 12, 0))), 1.0f, 1e-5f);
}

TEST(Distance, SphereInsideBoxAllowsTouchingFromInside)
{
    const Box box = Box::fromCorners(glm::vec3(-1), glm::vec3(1));
    EXPECT_TRUE(isInside(Sphere(glm::vec3(0), 1.0f), box));
    EXPECT_FALSE(isInside(Sphere(glm::vec3(0, 0.01f, 0), 1.0f), box));
    EXPECT_TRUE(isInside(Sphere(glm::vec3(0.5f, 0, 0), 0.5f), box));
}

TEST(Distance, SphereTestsAgainstSpheresPointsAndRays)
{
    const Sphere s(glm::vec3(0), 1.0f);
    EXPECT_FALSE(intersects(s, Sphere(glm::vec3(2, 0, 0), 1.0f)));
    EXPECT_TRUE(intersects(s, Sphere(glm::vec3(1.5f, 0, 0), 1.0f)));
    EXPECT_FALSE(contains(s, glm::vec3(0, 1, 0)));
    EXPECT_TRUE(contains(s, glm::vec3(0, 0.9f, 0)));

    EXPECT_TRUE(intersects(s, Ray(glm::vec3(-5, 0.5f, 0), glm::vec3(3, 0, 0))));
    EXPECT_TRUE(intersects(s, Ray(glm::vec3(5, 0.5f, 0), glm::vec3(3, 0, 0))));
    EXPECT_FALSE(intersects(s, Ray(glm::vec3(-5, 1.5f, 0), glm::vec3(3, 0, 0))));

    EXPECT_TRUE(intersectsSegment(s, Ray(glm::vec3(-5, 0.5f, 0), glm::vec3(10, 0, 0))));
    EXPECT_FALSE(intersectsSegment(s, Ray(glm::vec3(-5, 0.5f, 0), glm::vec3(3, 0, 0))));
    EXPECT_FALSE(intersectsSegment(s, Ray(glm::vec3(5, 0.5f, 0), glm::vec3(3, 0, 0))));
    EXPECT_TRUE(intersectsSegment(s, Ray(glm::vec3(0.5f, 0, 0), glm::vec3(30, 0, 0))));
    EXPECT_TRUE(intersectsSegment(s, Ray(glm::vec3(-3, 0, 0), glm::vec3(3, 0, 0))));
}

TEST(Distance, SeparationPushesHalfTheOverlapPlusAMargin)
{
    const glm::vec3 push = separation(Sphere(glm::vec3(0), 1.0f), Sphere(glm::vec3(1.5f, 0, 0), 1.0f));
    EXPECT_TRUE(ut::equals(push, glm::vec3(-0.26f, 0, 0), 1e-6f));
    EXPECT_EQ(separation(Sphere(glm::vec3(1), 1.0f), Sphere(glm::vec3(1), 2.0f)), glm::vec3(0));
    // Spheres apart still get a vector, towards the other one.
    EXPECT_GT(separation(Sphere(glm::vec3(0), 1.0f), Sphere(glm::vec3(5, 0, 0), 1.0f)).x, 0.0f);
}

TEST(Distance, RectPenetrationFindsTheShortestWayOut)
{
    struct Case
    {
        Rect b;
        bool overlaps;
        glm::vec2 axis;
        float depth;
    };
    const Rect a(glm::vec2(0, 0), glm::vec2(2, 2));
    const Case cases[] = {
        {Rect(glm::vec2(1, 0.5f), glm::vec2(3, 1)), true, {-1, 0}, 1},
        {Rect(glm::vec2(-1, 0.5f), glm::vec2(0.5f, 1.5f)), true, {1, 0}, 0.5f},
        {Rect(glm::vec2(0, 1.75f), glm::vec2(2, 4)), true, {0, -1}, 0.25f},
        {Rect(glm::vec2(0, -2), glm::vec2(2, 0.25f)), true, {0, 1}, 0.25f},
        // Equal depths keep the earlier axis.
        {Rect(glm::vec2(-1, -1), glm::vec2(3, 3)), true, {1, 0}, 3},
        // Only touching: false, with what the steps before wrote.
        {Rect(glm::vec2(2, 0), glm::vec2(3, 2)), false, {1, 0}, 3},
    };
    for (const auto& c : cases)
    {
        glm::vec2 axis(9);
        float depth = 9;
        EXPECT_EQ(rectPenetration(a, c.b, axis, depth), c.overlaps) << c.b.lower.x;
        EXPECT_EQ(axis, c.axis) << c.b.lower.x;
        EXPECT_EQ(depth, c.depth) << c.b.lower.x;
    }
    glm::vec2 axis(9);
    float depth = 9;
    EXPECT_FALSE(rectPenetration(a, Rect(glm::vec2(-3, 0), glm::vec2(0, 2)), axis, depth));
    EXPECT_EQ(axis, glm::vec2(9));
    EXPECT_TRUE(contains(a, glm::vec2(1, 1)));
    EXPECT_FALSE(contains(a, glm::vec2(2, 1)));
}

TEST(Distance, SegmentsIntersectWhenTheyCrossOrTouchButNotWhenCollinear)
{
    const Line2 base(glm::vec2(0, 0), glm::vec2(2, 0));
    EXPECT_EQ(base.A, 0.0f);
    EXPECT_EQ(base.B, -2.0f);
    EXPECT_EQ(base.C, 0.0f);
    EXPECT_TRUE(base.intersects(Line2(glm::vec2(1, -1), glm::vec2(1, 1))));
    EXPECT_TRUE(base.intersects(Line2(glm::vec2(2, 0), glm::vec2(3, 5))));
    EXPECT_FALSE(base.intersects(Line2(glm::vec2(1, 0), glm::vec2(3, 0))));
    EXPECT_FALSE(base.intersects(Line2(glm::vec2(3, -1), glm::vec2(3, 1))));
    EXPECT_FALSE(base.intersects(Line2(glm::vec2(1, 0.5f), glm::vec2(1, 1))));
    EXPECT_EQ(base.squaredDistance(glm::vec2(1, 3)), 9.0f);
    EXPECT_EQ(base.squaredDistance(glm::vec2(-3, 4)), 25.0f);
}

TEST(Distance, PointsOnASegmentWithinAThousandth)
{
    const Segment2 s(glm::vec2(0, 0), glm::vec2(10, 0));
    EXPECT_TRUE(s.contains(glm::vec2(5, 0.0009f)));
    EXPECT_FALSE(s.contains(glm::vec2(5, 0.001f)));
    EXPECT_EQ(s.distance(glm::vec2(13, 4)), 5.0f);
    EXPECT_EQ(s.distance(glm::vec2(-3, -4)), 5.0f);
    // A zero-length segment measures to its point.
    EXPECT_EQ(Segment2(glm::vec2(1, 1), glm::vec2(1, 1)).distance(glm::vec2(4, 5)), 5.0f);
    EXPECT_EQ(Line2(glm::vec2(1, 1), glm::vec2(1, 1)).squaredDistance(glm::vec2(4, 5)), 25.0f);
}
