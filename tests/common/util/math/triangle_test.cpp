#include "common/util/math/triangle.h"

#include "common/util/math/matrix.h"
#include "common/util/math/sphere.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Triangle, PreparesNormalAndUnitEdges)
{
    const Triangle t(glm::vec3(0, 0, 0), glm::vec3(3, 0, 0), glm::vec3(0, 3, 0));
    EXPECT_EQ(t.normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(t.e01, glm::vec3(1, 0, 0));
    EXPECT_EQ(t.e02, glm::vec3(0, 1, 0));
    EXPECT_TRUE(ut::equals(t.e12, glm::vec3(-std::sqrt(0.5f), std::sqrt(0.5f), 0), 1e-6f));

    const Sphere s = t.centroidSphere();
    EXPECT_EQ(s.center, glm::vec3(1, 1, 0));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(2.0f));

    const Triangle flat(glm::vec3(1), glm::vec3(1), glm::vec3(2));
    EXPECT_EQ(flat.normal, glm::vec3(0));
    EXPECT_EQ(flat.e01, glm::vec3(0));
}

TEST(Triangle, FillsTheSeparatingAxisLayoutResizingTheOutputs)
{
    const Triangle t(glm::vec3(0, 0, 0), glm::vec3(2, 0, 0), glm::vec3(0, 2, 0));
    std::vector<glm::vec3> geometry(12, glm::vec3(9));
    int corners = 0, faces = 0, edges = 0;
    t.getSatGeometry(geometry, corners, faces, edges);
    ASSERT_EQ(geometry.size(), 7u);
    EXPECT_EQ(corners + faces * 10 + edges * 100, 313);
    EXPECT_EQ(geometry[2], t.p2);
    EXPECT_EQ(geometry[3], t.normal);
    EXPECT_EQ(geometry[6], t.e12);

    const Matrix m = translate(scale(glm::vec3(2)), glm::vec3(1, 0, 0));
    t.getSatGeometry(geometry, corners, faces, edges, m);
    EXPECT_EQ(geometry[1], glm::vec3(5, 0, 0));
    // Axes turn with the matrix but keep its scale.
    EXPECT_EQ(geometry[3], glm::vec3(0, 0, 2));

    std::vector<glm::vec3> axes;
    t.getSeparatingAxes(axes);
    ASSERT_EQ(axes.size(), 7u);
    EXPECT_EQ(axes[4], glm::vec3(0, 1, 0));
    EXPECT_EQ(axes[5], glm::vec3(-1, 0, 0));

    std::vector<glm::vec3> cornerList(1);
    t.getCorners(cornerList);
    EXPECT_EQ(cornerList, (std::vector<glm::vec3>{t.p0, t.p1, t.p2}));
}
