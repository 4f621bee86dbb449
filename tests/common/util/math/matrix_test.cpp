#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

const float pi = 3.14159265f;

::testing::AssertionResult near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f)
{
    if (ut::equals(a, b, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult near(const Matrix& a, const Matrix& b, float eps = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        if (!ut::equals(a[i], b[i], eps))
            return ::testing::AssertionFailure() << "row " << i << " differs";
    return ::testing::AssertionSuccess();
}

Matrix sample()
{
    Matrix m = rotate(0.7f, glm::vec3(1, 2, 3));
    m.setPosition(glm::vec3(4, -5, 6));
    return m;
}

} // namespace

TEST(Matrix, DefaultsToIdentityAndKeepsRowsAsRightUpLookPosition)
{
    Matrix m;
    EXPECT_EQ(glm::mat4(m), glm::mat4(1.0f));
    m.setRight(glm::vec3(1, 2, 3));
    m.setUp(glm::vec3(4, 5, 6));
    m.setLook(glm::vec3(7, 8, 9));
    m.setPosition(glm::vec3(10, 11, 12));
    // Rows are glm's columns; the setters keep each row's w.
    EXPECT_EQ(m[0], glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(m[2], glm::vec4(7, 8, 9, 0));
    EXPECT_EQ(m[3], glm::vec4(10, 11, 12, 1));
    EXPECT_EQ(m.getUp(), glm::vec3(4, 5, 6));
}

TEST(Matrix, ProductAppliesLeftOperandFirst)
{
    const Matrix m = sample();
    EXPECT_EQ(glm::mat4(Matrix() * m), glm::mat4(m));
    EXPECT_EQ(glm::mat4(m * Matrix()), glm::mat4(m));

    const Matrix turned = translate(rotate(Matrix(), pi / 2, glm::vec3(0, 0, 1)), glm::vec3(1, 0, 0));
    EXPECT_TRUE(near(turned.transformCoord(glm::vec3(1, 0, 0)), glm::vec3(1, 1, 0)));

    const Matrix a = sample();
    const Matrix b = rotate(translate(glm::vec3(-2, 0, 1)), 1.3f, glm::vec3(0, 1, 0));
    const glm::vec3 p(0.5f, -1.5f, 2.0f);
    EXPECT_TRUE(near((a * b).transformCoord(p), b.transformCoord(a.transformCoord(p))));
    Matrix c = a;
    c *= b;
    EXPECT_EQ(glm::mat4(c), glm::mat4(a * b));
}

TEST(Matrix, TransformsIgnoreWAndMultiplyThePositionByZero)
{
    Matrix m = translate(glm::vec3(1, 2, 3));
    m[3].w = 2.0f;
    EXPECT_EQ(m.transformCoord(glm::vec3(1, 1, 1)), glm::vec3(2, 3, 4));
    EXPECT_EQ(m.transform(glm::vec3(1, 1, 1)), glm::vec4(1, 1, 1, 0));

    m.setPosition(glm::vec3(std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_TRUE(std::isnan(m.transformNormal(glm::vec3(1, 0, 0)).x));
    EXPECT_TRUE(std::isnan(m.transform(glm::vec3(1, 0, 0)).x));
}

TEST(Matrix, RigidInverseUndoesRotationButNotScaling)
{
    const Matrix m = sample();
    EXPECT_TRUE(near(m.getInverse() * m, Matrix()));
    EXPECT_TRUE(near(m * m.getInverse(), Matrix()));

    const Matrix s = scale(glm::vec3(2, 2, 2));
    EXPECT_EQ(glm::mat4(s.getInverse()), glm::mat4(s));
}

TEST(Matrix, RotationFollowsTheRightHandRule)
{
    EXPECT_TRUE(near(rotate(pi / 2, glm::vec3(0, 0, 5)).transformCoord(glm::vec3(1, 0, 0)), glm::vec3(0, 1, 0)));
    EXPECT_TRUE(near(rotate(pi / 2, glm::vec3(1, 0, 0)).transformCoord(glm::vec3(0, 1, 0)), glm::vec3(0, 0, 1)));
    EXPECT_TRUE(near(rotate(pi / 2, glm::vec3(0, 1, 0)).transformCoord(glm::vec3(0, 0, 1)), glm::vec3(1, 0, 0)));
    EXPECT_TRUE(std::isnan(rotate(1.0f, glm::vec3(0)).getRight().x));

    const Matrix q(glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, -2, 0.5f))));
    EXPECT_TRUE(near(q, rotate(0.9f, glm::vec3(1, -2, 0.5f))));
}

TEST(Matrix, YawPitchRollAgreesWithThreeAngleRotate)
{
    const float cases[][3] = {{0.3f, -0.4f, 1.1f}, {2.0f, 0.5f, -0.7f}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_TRUE(near(MatrixYawPitchRoll(c[0], c[1], c[2]), rotate(Matrix(), c[0], c[1], c[2]))) << c[0];
    // Roll first: +X rolled a quarter about Z points up, then yaw about Y leaves it.
    EXPECT_TRUE(near(MatrixYawPitchRoll(pi / 2, 0, pi / 2).transformCoord(glm::vec3(1, 0, 0)), glm::vec3(0, 1, 0)));
}

TEST(Matrix, LookUpBuildersNormaliseAndSurviveDegenerateInput)
{
    const Matrix m = MatrixLookUp(glm::vec3(0, 0, 3), glm::vec3(0, 2, 1));
    EXPECT_TRUE(near(m, Matrix()));

    const Matrix parallel = MatrixLookUp(glm::vec3(0, 0, 2), glm::vec3(0, 0, 1));
    EXPECT_EQ(parallel[0], glm::vec4(0));
    EXPECT_EQ(parallel[1], glm::vec4(0));
    EXPECT_EQ(parallel[2], glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(parallel[3], glm::vec4(0, 0, 0, 1));

    const Matrix zero = MatrixLookUp(glm::vec3(0), glm::vec3(0, 1, 0));
    EXPECT_EQ(zero[0], glm::vec4(0));
    EXPECT_EQ(zero[2], glm::vec4(0));

    const Matrix placed = MatrixLookUpPosition(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(7, 8, 9));
    EXPECT_TRUE(near(placed.getRight(), glm::vec3(0, 0, -1)));
    EXPECT_EQ(placed[3], glm::vec4(7, 8, 9, 1));

    const Matrix skew = MatrixLookUpRight(glm::vec3(0, 0, 2), glm::vec3(0, 3, 3), glm::vec3(4, 0, 0));
    EXPECT_TRUE(near(skew.getUp(), glm::vec3(0, std::sqrt(0.5f), std::sqrt(0.5f))));

    const Matrix ru = MatrixRightUp(glm::vec3(2, 0, 0), glm::vec3(1, 1, 0));
    EXPECT_TRUE(near(ru, Matrix()));
}

TEST(Matrix, ViewAndProjectionMatchTheRightHandedConventions)
{
    const Matrix view = lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
    EXPECT_TRUE(near(view.transformCoord(glm::vec3(0)), glm::vec3(0, 0, -5)));
    EXPECT_TRUE(std::isnan(lookAt(glm::vec3(1), glm::vec3(1), glm::vec3(0, 1, 0))[0].x));

    const Matrix proj = perspective(pi / 2, 2.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(proj[0].x, 0.5f);
    EXPECT_FLOAT_EQ(proj[1].y, 1.0f);
    EXPECT_FLOAT_EQ(proj[2].z, -2.0f);
    EXPECT_EQ(proj[2].w, -1.0f);
    EXPECT_FLOAT_EQ(proj[3].z, -3.0f);
    EXPECT_EQ(proj[3].w, 0.0f);
}

TEST(Matrix, ProjectAndUnProjectRoundTrip)
{
    const Matrix view = lookAt(glm::vec3(1, 2, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const Matrix proj = perspective(1.0f, 1.5f, 0.5f, 100.0f);
    const glm::vec4 viewport(10, 20, 300, 200);
    const glm::vec3 world(0.5f, -1.0f, 2.0f);
    const glm::vec3 window = project(world, view, proj, viewport);
    EXPECT_TRUE(near(unProject(window, view, proj, viewport), world, 1e-3f));

    // Window y counts from the top: the top edge of the view is 0.
    const Matrix ortho = Matrix();
    EXPECT_TRUE(near(project(glm::vec3(0, 1, 0), ortho, ortho, glm::vec4(0, 0, 100, 50)), glm::vec3(50, 0, 0.5f)));
}

TEST(VectorHelpers, EqualsIsInclusiveAndFalseForNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ut::equals(glm::vec2(1, 2), glm::vec2(1.5f, 2), 0.5f));
    EXPECT_FALSE(ut::equals(glm::vec2(1, 2), glm::vec2(1.5f, 2), 0.49f));
    EXPECT_TRUE(ut::equals(glm::vec4(1, 2, 3, 4), glm::vec4(1, 2, 3, 4), 0.0f));
    EXPECT_FALSE(ut::equals(glm::vec3(1, nan, 3), glm::vec3(1, nan, 3), 10.0f));
    EXPECT_FALSE(ut::equals(glm::dvec3(0, 0, 1), glm::dvec3(0, 0, 1.2), 0.1));
    EXPECT_TRUE(ut::equals(1.0f, 1.5f, 0.5f));
    EXPECT_TRUE(ut::equals(1.0, 1.5, 0.5));
    EXPECT_FALSE(ut::equals(nan, nan, 1.0f));
}

TEST(VectorHelpers, RoundToDecimalsRoundsHalvesAwayFromZeroWithoutNegativeZero)
{
    const glm::vec2 r = ut::roundToDecimals(glm::vec2(-0.04f, 1.25f), 1);
    EXPECT_EQ(r, glm::vec2(0.0f, 1.3f));
    EXPECT_FALSE(std::signbit(r.x));
    EXPECT_EQ(ut::roundToDecimals(glm::vec3(2.5f, -2.5f, 0.4f), 0), glm::vec3(3, -3, 0));
    EXPECT_EQ(ut::roundToDecimals(glm::vec4(1.23456f, -7.0049f, 0, 100), 2), glm::vec4(1.23f, -7.0f, 0, 100));
}
