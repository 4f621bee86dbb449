#include "common/util/math/ray.h"

#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float inf = std::numeric_limits<float>::infinity();
}

TEST(Ray, DefaultPointsAlongPositiveZWithMatchingInverse)
{
    const Ray ray;
    EXPECT_EQ(ray.origin, glm::vec3(0));
    EXPECT_EQ(ray.direction, glm::vec3(0, 0, 1));
    EXPECT_EQ(ray.invDirection, glm::vec3(inf, inf, 1));
    EXPECT_EQ(ray.sign[0] + ray.sign[1] + ray.sign[2], 0);
    EXPECT_EQ(ray.thickness, 0.0f);
}

TEST(Ray, InverseKeepsTheSignOfZeroComponents)
{
    const Ray negativeZero(glm::vec3(0), glm::vec3(1, -0.0f, 0));
    EXPECT_EQ(negativeZero.invDirection, glm::vec3(1, -inf, inf));
    EXPECT_EQ(negativeZero.sign[0], 0);
    EXPECT_EQ(negativeZero.sign[1], 1);
    EXPECT_EQ(negativeZero.sign[2], 0);

    Ray ray(glm::vec3(0), glm::vec3(0, 2, 0));
    EXPECT_EQ(ray.invDirection, glm::vec3(inf, 0.5f, inf));
    ray.direction = glm::vec3(-4, 1, std::numeric_limits<float>::quiet_NaN());
    ray.updateInverse();
    EXPECT_EQ(ray.invDirection.x, -0.25f);
    EXPECT_EQ(ray.sign[0], 1);
    EXPECT_EQ(ray.sign[2], 0);
}

TEST(Ray, ClosestPointUsesTheUnclampedLine)
{
    const Ray ray(glm::vec3(1, 0, 0), glm::vec3(2, 0, 0));
    float t = 0;
    EXPECT_EQ(ray.closestPoint(glm::vec3(-3, 4, 0), t), glm::vec3(-3, 0, 0));
    EXPECT_EQ(t, -2.0f);
    EXPECT_EQ(ray.distanceToPoint2(glm::vec3(-3, 4, 0)), 16.0f);
    EXPECT_EQ(ray.distanceToPoint(glm::vec3(5, 0, 3)), 3.0f);
    EXPECT_TRUE(std::isnan(Ray(glm::vec3(0), glm::vec3(0)).closestPoint(glm::vec3(1)).x));
}

TEST(Ray, FindsClosestPointsOfSkewAndParallelLines)
{
    const Ray a(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0));
    const Ray b(glm::vec3(3, 5, 2), glm::vec3(0, 2, 0));
    glm::vec3 onA, onB;
    a.findClosestPoints(b, onA, onB);
    EXPECT_TRUE(ut::equals(onA, glm::vec3(3, 0, 0), 1e-5f));
    EXPECT_TRUE(ut::equals(onB, glm::vec3(3, 0, 2), 1e-5f));

    // Parallel lines divide by a tiny stand-in rather than by zero.
    const Ray c(glm::vec3(1, 1, 0), glm::vec3(1, 0, 0));
    a.findClosestPoints(c, onA, onB);
    EXPECT_TRUE(std::isfinite(onA.x) && std::isfinite(onB.x) && std::isfinite(onB.y));
    EXPECT_EQ(onB.y, 1.0f);
}

TEST(RaySegment, NormalisesARayAndConvertsBack)
{
    Ray ray(glm::vec3(1, 2, 3), glm::vec3(0, 3, 4));
    ray.thickness = 0.25f;
    const RaySegment segment(ray);
    EXPECT_TRUE(ut::equals(segment.direction, glm::vec3(0, 0.6f, 0.8f), 1e-6f));
    EXPECT_EQ(segment.length, 5.0f);
    EXPECT_FLOAT_EQ(segment.invLength, 0.2f);
    EXPECT_EQ(segment.thickness, 0.0f);
    EXPECT_EQ(segment.carriedThickness, 0.25f);
    EXPECT_EQ(segment.invDirection.x, inf);

    const Ray back = segment.toRay();
    EXPECT_TRUE(ut::equals(back.direction, glm::vec3(0, 3, 4), 1e-5f));
    EXPECT_EQ(back.origin, glm::vec3(1, 2, 3));
    EXPECT_EQ(back.thickness, 0.25f);

    const RaySegment zero(Ray(glm::vec3(1), glm::vec3(0)));
    EXPECT_EQ(zero.direction, glm::vec3(0));
    EXPECT_EQ(zero.invDirection, glm::vec3(inf));
    EXPECT_EQ(zero.length, 0.0f);
    EXPECT_EQ(zero.invLength, inf);
}

TEST(RaySegment, OtherConstructorsKeepTheGivenDirection)
{
    Ray ray(glm::vec3(0), glm::vec3(0, 0, 2));
    ray.thickness = 3.0f;
    const RaySegment kept(ray, 4.0f);
    EXPECT_EQ(kept.direction, glm::vec3(0, 0, 2));
    EXPECT_EQ(kept.thickness, 3.0f);
    EXPECT_EQ(kept.carriedThickness, 3.0f);
    EXPECT_EQ(kept.invLength, 0.25f);

    const RaySegment given(glm::vec3(0), glm::vec3(0, -1, 0), 0.0f);
    EXPECT_EQ(given.invLength, inf);
    EXPECT_EQ(given.sign[1], 1);

    const RaySegment spanned(glm::vec3(1, 1, 1), glm::vec3(0, 0, -3));
    EXPECT_EQ(spanned.direction, glm::vec3(0, 0, -1));
    EXPECT_EQ(spanned.length, 3.0f);
    EXPECT_EQ(spanned.carriedThickness, 0.0f);
}
