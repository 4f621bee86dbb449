#include "common/util/math/cartesiandirection.h"

#include "common/data/datastream.h"
#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>

using D = CartesianDirection;

TEST(CartesianDirection, SnapsVectorsToTheLargestAxisWithTiesToTheEarlier)
{
    struct Case
    {
        glm::vec3 v;
        D::Type expected;
    };
    const Case cases[] = {{{1, 1, 0}, D::PosX},     {{0, -2, 2}, D::NegY}, {{0.5f, -0.5f, -0.5f}, D::PosX},
                          {{-1, -1, -1}, D::NegX},  {{0, 0, 0}, D::NegX},  {{0, 0, -0.1f}, D::NegZ},
                          {{0.1f, 3, -2}, D::PosY}, {{0, 0, 7}, D::PosZ},  {{-1, 2, 2}, D::PosY}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(D::fromVector(c.v).type, c.expected) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(D(c.v).type, c.expected);
    }
}

TEST(CartesianDirection, DerivesAxisFactsFromTheValue)
{
    EXPECT_EQ(D().type, D::NegX);
    EXPECT_EQ(D(D::NegZ).toVector(), glm::vec3(0, 0, -1));
    EXPECT_EQ(D(D::PosY).axisMask(), glm::vec3(0, 1, 0));
    EXPECT_EQ(D(D::NegY).perpendicularMask(), glm::vec3(1, 0, 1));
    EXPECT_EQ(D(D::PosZ).axisIndex(), 2);
    EXPECT_EQ(D(D::PosZ).opposite(), D::NegZ);
    EXPECT_EQ(D(D::NegY).positive(), D::PosY);
    EXPECT_TRUE(D(D::PosX).isPositive());
    EXPECT_TRUE(D(D::NegZ).isNegative());
    EXPECT_TRUE(D(D::NegX).isParallel(D::PosX));
    EXPECT_TRUE(D(D::NegX).isParallel(D::NegX));
    EXPECT_TRUE(D(D::NegX).isPerpendicular(D::PosZ));
    EXPECT_TRUE(D(D::NegY) < D(D::PosY));

    for (int value : {-1, 6, 200})
    {
        const D odd{D::Type(value)};
        EXPECT_EQ(odd.toVector(), glm::vec3(-1, 0, 0)) << value;
        EXPECT_EQ(odd.axisMask(), glm::vec3(1, 0, 0)) << value;
        EXPECT_EQ(odd.perpendicularMask(), glm::vec3(0, 1, 1)) << value;
        EXPECT_EQ(odd.axisIndex(), 0) << value;
        EXPECT_EQ(odd.positive().type, -1) << value;
        EXPECT_FALSE(odd.isPositive() || odd.isNegative()) << value;
        EXPECT_TRUE(D::perpendicularDirections(odd).empty()) << value;
        EXPECT_THROW(ut::toString(odd), std::invalid_argument) << value;
    }
}

TEST(CartesianDirection, RotatesByQuarterTurnsAboutAnAxis)
{
    struct Case
    {
        D::Type start, axis;
        int turns;
        D::Type expected;
    };
    const Case cases[] = {
        {D::PosX, D::PosZ, 1, D::PosY},  {D::PosX, D::PosZ, 2, D::NegX}, {D::PosX, D::PosZ, 3, D::NegY},
        {D::PosX, D::PosZ, -1, D::NegY}, {D::PosZ, D::PosX, 1, D::NegY}, {D::PosZ, D::PosY, 1, D::PosX},
        {D::PosZ, D::NegY, 1, D::NegX},  {D::PosY, D::PosY, 2, D::PosY}, {D::PosY, D::NegY, -3, D::PosY}};
    for (const auto& c : cases)
    {
        D d(c.start);
        d.rotate(c.axis, c.turns);
        EXPECT_EQ(d.type, c.expected) << c.start << " about " << c.axis << " by " << c.turns;
    }
    for (int turns : {0, 4, 5, -4})
    {
        D d(D::PosY);
        try
        {
            d.rotate(D::NegY, turns);
            ADD_FAILURE() << turns;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "CartesianDirection rotation direction can only be 1, 2, 3 or -1, -2, -3");
        }
    }
}

TEST(CartesianDirection, TransformsByMatrix)
{
    D d(D::PosX);
    EXPECT_EQ(d.transform(rotate(1.5707964f, glm::vec3(0, 0, 1))).type, D::PosY);
    EXPECT_EQ(d.type, D::PosY);
    // A translation does not move a direction.
    EXPECT_EQ(D(D::NegZ).transform(translate(glm::vec3(5, 5, 5))).type, D::NegZ);
}

TEST(CartesianDirection, ListsDirectionsInFixedOrders)
{
    const auto values = [](const std::vector<D>& list)
    {
        std::vector<int> out;
        for (const auto& d : list)
            out.push_back(d.type);
        return out;
    };
    EXPECT_EQ(values(D::allDirections()), (std::vector<int>{1, 0, 3, 2, 5, 4}));
    EXPECT_EQ(values(D::perpendicularDirections(D::NegX)), (std::vector<int>{3, 5, 2, 4}));
    EXPECT_EQ(values(D::perpendicularDirections(D::PosY)), (std::vector<int>{1, 5, 0, 4}));
    EXPECT_EQ(values(D::perpendicularDirections(D::NegZ)), (std::vector<int>{3, 1, 2, 0}));
}

TEST(CartesianDirection, TextsRoundTripAndRefuseAnythingElse)
{
    for (const auto& d : D::allDirections())
    {
        D parsed;
        ASSERT_TRUE(D::fromString(ut::toString(d), parsed));
        EXPECT_EQ(parsed, d);
    }
    EXPECT_EQ(ut::toString(D(D::NegZ)), "-z");
    try
    {
        ut::toString(D(D::Type(6)));
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Invalid direction type: 6");
    }

    D out(D::PosY);
    EXPECT_TRUE(D::fromString("-Z", out));
    EXPECT_EQ(out, D::NegZ);
    EXPECT_TRUE(D::fromString("+X", out));
    EXPECT_EQ(out, D::PosX);
    for (const char* bad : {"z ", " x", "+", "", "xx", "+-x", "-+y", "w"})
    {
        EXPECT_FALSE(D::fromString(bad, out)) << bad;
        EXPECT_EQ(out, D::PosX);
    }
}

TEST(CartesianDirection, StreamFormIsOneSignedByte)
{
    DataStream stream;
    stream << D(D::PosZ) << D(D::Type(-1));
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(static_cast<const unsigned char*>(stream.data())[0], 5);
    D a, b;
    stream >> a >> b;
    EXPECT_EQ(a, D::PosZ);
    EXPECT_EQ(b.type, -1);
}
