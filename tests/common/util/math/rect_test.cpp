#include "common/util/math/rect.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(Rect, ContainsOnlyStrictlyInteriorPoints)
{
    const Rect r(glm::vec2(0, 0), glm::vec2(10, 4));
    EXPECT_TRUE(r.contains(glm::vec2(5, 2)));
    EXPECT_FALSE(r.contains(glm::vec2(0, 2)));
    EXPECT_FALSE(r.contains(glm::vec2(5, 4)));
    EXPECT_FALSE(r.contains(glm::vec2(std::numeric_limits<float>::quiet_NaN(), 2)));

    const Rect inverted(glm::vec2(10, 4), glm::vec2(0, 0));
    EXPECT_EQ(inverted.lower, glm::vec2(10, 4));
    EXPECT_FALSE(inverted.contains(glm::vec2(5, 2)));
}

TEST(Rect, CentreAndSizeSettersKeepTheOtherQuantity)
{
    Rect r = Rect::fromCenter(glm::vec2(10, 10), glm::vec2(4, 2));
    EXPECT_EQ(r.lower, glm::vec2(8, 9));
    EXPECT_EQ(r.upper, glm::vec2(12, 11));
    r.setCenter(glm::vec2(0, 0));
    EXPECT_EQ(r.lower, glm::vec2(-2, -1));
    EXPECT_EQ(r.upper, glm::vec2(2, 1));
    r.setSize(glm::vec2(6, 6));
    EXPECT_EQ(r.lower, glm::vec2(-3, -3));
    r.setWidth(2);
    EXPECT_EQ(r.lower, glm::vec2(-1, -3));
    EXPECT_EQ(r.upper, glm::vec2(1, 3));
    r.setHeight(-2);
    EXPECT_EQ(r.lower, glm::vec2(-1, 1));
    EXPECT_EQ(r.upper, glm::vec2(1, -1));
    EXPECT_EQ(r.getArea(), -4.0f);
}

TEST(Rect, GrowsInPlaceAndReturnsTheResult)
{
    Rect r(glm::vec2(0, 0), glm::vec2(10, 4));
    const Rect grown = r.grow(2);
    EXPECT_EQ(r.lower, glm::vec2(-1, -1));
    EXPECT_EQ(r.upper, glm::vec2(11, 5));
    EXPECT_EQ(grown.upper, r.upper);

    const Rect shrunk(glm::vec2(0, 0), glm::vec2(2, 2), -4);
    EXPECT_EQ(shrunk.lower, glm::vec2(2, 2));
    EXPECT_EQ(shrunk.upper, glm::vec2(0, 0));
}

TEST(Rect, CornersRunTopLeftTopRightBottomLeftBottomRight)
{
    Rect r(glm::vec2(0, 0), glm::vec2(2, 1));
    const std::vector<glm::vec2> expected{{0, 0}, {2, 0}, {0, 1}, {2, 1}};
    EXPECT_EQ(r.getCorners(), expected);
    r.setTopRight(glm::vec2(5, -1));
    r.setBottomLeft(glm::vec2(-5, 7));
    EXPECT_EQ(r.lower, glm::vec2(-5, -1));
    EXPECT_EQ(r.upper, glm::vec2(5, 7));
}

TEST(Rect, IntersectsOnlyOnStrictOverlap)
{
    const Rect a(glm::vec2(0, 0), glm::vec2(2, 2));
    EXPECT_TRUE(a.intersects(Rect(glm::vec2(1, 1), glm::vec2(3, 3))));
    EXPECT_FALSE(a.intersects(Rect(glm::vec2(2, 0), glm::vec2(3, 2))));
    EXPECT_FALSE(a.intersects(Rect(glm::vec2(0, -1), glm::vec2(2, 0))));
}

TEST(Rect, StreamFormIsFourLittleEndianFloats)
{
    DataStream stream;
    stream << Rect(glm::vec2(1, 2), glm::vec2(3, 4));
    ASSERT_EQ(stream.size(), 16u);
    const float expected[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(stream.data(), expected, 16), 0);
    Rect back;
    stream >> back;
    EXPECT_EQ(back.lower, glm::vec2(1, 2));
    EXPECT_EQ(back.upper, glm::vec2(3, 4));
}
