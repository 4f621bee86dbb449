#include "common/util/math/mathtext.h"

#include "common/util/math/matrix.h"
#include "common/util/math/rect.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

TEST(MathText, VectorsPrintTheirComponentsInOwnFormatting)
{
    struct Case
    {
        std::string text, expected;
    };
    const Case cases[] = {
        {ut::toString(glm::vec2(1.5f, -2)), "(1.5, -2)"},
        {ut::toString(glm::vec3(0.1f, 0, 1e7f)), "(0.1, 0, 1e+07)"},
        {ut::toString(glm::vec4(1, 2, 3, 4.25f)), "(1, 2, 3, 4.25)"},
        {ut::toString(glm::ivec2(3, -4)), "(3, -4)"},
        {ut::toString(glm::ivec3(1, 2, 3)), "(1, 2, 3)"},
        {ut::toString(glm::ivec4(1, 2, 3, 2147483647)), "(1, 2, 3, 2147483647)"},
        {ut::toString(glm::dvec2(0.1, 1.0 / 3)), "(0.1, 0.333333333333333)"},
        {ut::toString(glm::dvec3(1, 2, 3)), "(1, 2, 3)"},
        {ut::toString(glm::dvec4(1, 2, 3, 1e20)), "(1, 2, 3, 1e+20)"},
        {ut::toString(glm::vec2(0.1f, 1.0f / 3)), "(0.1, 0.333333)"},
        {ut::toString(glm::quat(1, 0, 0, 0)), "(0, 0, 0, 1)"},
        {ut::toString(glm::quat(4, 1, 2, 3)), "(1, 2, 3, 4)"},
        {ut::toString(Rect(glm::vec2(0, 0), glm::vec2(10, 5.5f))), "Rect lower: (0, 0), upper: (10, 5.5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(MathText, CallerFormattingReachesOnlyWidthOfVectors)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(2) << glm::vec2(1.5f, 2);
    EXPECT_EQ(os.str(), "(1.5, 2)");

    std::ostringstream padded;
    padded << std::setw(12) << std::setfill('*') << glm::vec2(1.5f, 2) << glm::ivec2(1, 2);
    EXPECT_EQ(padded.str(), "****(1.5, 2)(1, 2)");
}

TEST(MathText, MatrixPrintsFourRowsInTheCallersFormat)
{
    EXPECT_EQ(ut::toString(Matrix()), "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n");

    Matrix m;
    m.setPosition(glm::vec3(1.0f / 3, 2, 3));
    std::ostringstream os;
    os << std::setprecision(2) << m;
    EXPECT_EQ(os.str(), "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0.33 2 3 1 \n");
}
