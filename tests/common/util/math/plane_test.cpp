#include "common/util/math/plane.h"

#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Plane, BuildsFromThreePointsThroughTheMiddleOne)
{
    const Plane p(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    EXPECT_EQ(p.normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(p.point, glm::vec3(1, 0, 0));
    EXPECT_EQ(p.d, 0.0f);
    EXPECT_EQ(p.distance(glm::vec3(5, 5, 2)), 2.0f);
    EXPECT_EQ(p.distance(glm::vec3(5, 5, -2)), -2.0f);

    const Plane collinear(glm::vec3(0, 0, 0), glm::vec3(1, 1, 1), glm::vec3(2, 2, 2));
    EXPECT_EQ(collinear.normal, glm::vec3(0));
    EXPECT_EQ(collinear.distance(glm::vec3(7, -3, 2)), 0.0f);
}

TEST(Plane, NormalisesGivenNormalsAndCoefficients)
{
    Plane p(glm::vec3(0, 0, 2), glm::vec3(0, 0, 3));
    EXPECT_EQ(p.normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(p.d, -3.0f);
    EXPECT_EQ(p.distance(glm::vec3(4, 4, 3)), 0.0f);
    EXPECT_EQ(p.project(glm::vec3(4, 5, 9)), glm::vec3(4, 5, 3));

    p.setCoefficients(0, 0, 2, -6);
    EXPECT_EQ(p.normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(p.d, -3.0f);
    EXPECT_EQ(p.point, glm::vec3(0, 0, 3));

    p.set(glm::vec3(0, 5, 0), glm::vec3(1, 2, 3));
    EXPECT_EQ(p.normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(p.d, -2.0f);
}

TEST(Plane, IntersectsTheRaysLineAlsoBehindTheOrigin)
{
    const Plane p(glm::vec3(0, 0, 1), glm::vec3(0, 0, 3));
    glm::vec3 hit(-1);
    EXPECT_TRUE(p.intersect(Ray(glm::vec3(1, 1, 0), glm::vec3(0, 0, 2)), hit));
    EXPECT_EQ(hit, glm::vec3(1, 1, 3));
    EXPECT_TRUE(p.intersect(Ray(glm::vec3(1, 1, 5), glm::vec3(0, 0, 1)), hit));
    EXPECT_EQ(hit, glm::vec3(1, 1, 3));

    hit = glm::vec3(-1);
    EXPECT_FALSE(p.intersect(Ray(glm::vec3(0, 0, 5), glm::vec3(1, 0, 0)), hit));
    EXPECT_EQ(hit, glm::vec3(-1));
    // An origin on the plane is the crossing even for a parallel ray.
    EXPECT_TRUE(p.intersect(Ray(glm::vec3(2, 2, 3), glm::vec3(1, 0, 0)), hit));
    EXPECT_EQ(hit, glm::vec3(2, 2, 3));
}

TEST(Plane, ReflectMirrorsAfterTheGivenMatrix)
{
    const Plane p(glm::vec3(0, 0, 1), glm::vec3(0, 0, 3));
    EXPECT_EQ(reflect(Matrix(), p).transformCoord(glm::vec3(1, 2, 5)), glm::vec3(1, 2, 1));
    const Matrix moved = reflect(translate(glm::vec3(0, 0, 1)), p);
    EXPECT_EQ(moved.transformCoord(glm::vec3(1, 2, 5)), glm::vec3(1, 2, 0));
}
