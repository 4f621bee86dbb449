#include "common/util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <stdexcept>
#include <string>

TEST(Numbers, ReadingNeverFailsAndClampsToTheTypesRange)
{
    struct IntCase
    {
        const char* text;
        int expected;
    };
    const IntCase ints[] = {{"-17", -17},          {"+5", 5},           {"12abc", 12}, {"  42", 42},
                            {"abc", 0},            {"", 0},             {"-", 0},      {"0x10", 0},
                            {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& c : ints)
        EXPECT_EQ(ut::toInt(c.text), c.expected) << c.text;

    struct HexCase
    {
        const char* text;
        std::uint32_t expected;
    };
    const HexCase hexes[] = {{"FF", 255u},          {"0xff", 255u}, {"ff0000", 0x00FF0000u},
                             {"1FFFFFFFF", 0xFFFFFFFFu}, {"g", 0u},     {"", 0u}};
    for (const auto& c : hexes)
        EXPECT_EQ(ut::fromHex(c.text), c.expected) << c.text;

    EXPECT_EQ(ut::toFloat("1e3"), 1000.0f);
    EXPECT_EQ(ut::toFloat(".5"), 0.5f);
    EXPECT_EQ(ut::toFloat("1,5"), 1.0f);
    EXPECT_EQ(ut::toFloat(""), 0.0f);
    EXPECT_EQ(ut::toFloat("1e99"), std::numeric_limits<float>::max());
    EXPECT_EQ(ut::toFloat("-1e99"), -std::numeric_limits<float>::max());
}

TEST(Numbers, SeparatedStringGroupsThreeDigits)
{
    struct Case
    {
        std::int64_t value;
        bool plusSign;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, "0"},
        {0, true, "+0"},
        {999, false, "999"},
        {1000, false, "1.000"},
        {100000, false, "100.000"},
        {1234567, false, "1.234.567"},
        {-1000, false, "-1.000"},
        {-1, true, "-1"},
        {42, true, "+42"},
        {std::numeric_limits<std::int64_t>::min(), false, "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toSeparatedString(c.value, c.plusSign), c.expected) << c.value;
}

TEST(Numbers, IntListStopsAtTheFirstBadPiece)
{
    struct Case
    {
        const char* text;
        std::list<int> expected;
    };
    const Case cases[] = {
        {"1, 2, 3", {1, 2, 3}}, {"1,,2", {1}}, {"1,x,3", {1}}, {"3x, 4", {3, 4}}, {"", {}}, {",", {}},
    };
    for (const auto& c : cases)
    {
        std::list<int> out{99, 98};
        ut::parseIntList(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(Numbers, IntListOfOneBadPieceThrows)
{
    std::list<int> out{7};
    try
    {
        ut::parseIntList("x", out);
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Input string 'x' is not a valid int list");
    }
    EXPECT_TRUE(out.empty());
}

TEST(Numbers, Vec3ReadsOnlyParenthesisedTriples)
{
    EXPECT_EQ(ut::toVec3("(1, 2.5, -3)"), glm::vec3(1.0f, 2.5f, -3.0f));
    EXPECT_EQ(ut::toVec3("(1, b, 3)"), glm::vec3(1.0f, 0.0f, 3.0f));
    EXPECT_EQ(ut::toVec3("(1,2)"), glm::vec3(0.0f));
    EXPECT_EQ(ut::toVec3("(1,2,3,4)"), glm::vec3(0.0f));
    EXPECT_EQ(ut::toVec3("1, 2, 3"), glm::vec3(0.0f));
    EXPECT_EQ(ut::toVec3("(1, 2, 3"), glm::vec3(0.0f));
}

TEST(Numbers, FromStringReadsTheLeadingNumberOrGivesTheFallback)
{
    EXPECT_EQ(ut::fromString<int>(" 42", -1), 42);
    EXPECT_EQ(ut::fromString<int>("42 kg", -1), 42);
    EXPECT_EQ(ut::fromString<int>("kg", -1), -1);
    EXPECT_EQ(ut::fromString<int>("", -1), -1);
    EXPECT_EQ(ut::fromString<int>("99999999999", -1), -1);
    EXPECT_EQ(ut::fromString<std::uint64_t>("12345678901234567", 0), 12345678901234567ull);
    EXPECT_EQ(ut::fromString<std::uint64_t>("a", 0), 0u);
    EXPECT_EQ(ut::fromString<unsigned int>("-1", 5u), 4294967295u);
    EXPECT_EQ(ut::fromString<std::int64_t>("-9000000000", 0), -9000000000ll);
}

TEST(Numbers, SaturatingAddStaysWithinZeroAndTheLargestAmount)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        std::int64_t held;
        std::int64_t amount;
        std::int64_t expected;
    };
    const Case cases[] = {
        {9223372036854775800, 100, largest},
        {5, -7, 0},
        {5, -5, 0},
        {5, -3, 2},
        {10, 20, 30},
        {largest, largest, largest},
        {largest, smallest, 0},
        {5, smallest, 0},
        {-10, 3, 3},      // a damaged negative holding counts as empty
        {smallest, -1, 0},
        {smallest, largest, largest},
    };
    for (const auto& c : cases)
    {
        std::int64_t held = c.held;
        ut::saturatingAdd(held, c.amount);
        EXPECT_EQ(held, c.expected) << c.held << " + " << c.amount;
    }
}

TEST(Numbers, SaturatingCastTruncatesAndClampsEveryFloat)
{
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        int32_t asInt32;
        uint32_t asUint32;
        int64_t asInt64;
    };
    const int32_t intMax = std::numeric_limits<int32_t>::max();
    const int32_t intMin = std::numeric_limits<int32_t>::min();
    const int64_t longMax = std::numeric_limits<int64_t>::max();
    const int64_t longMin = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {nan, 0, 0u, 0},
        {infinity, intMax, 4294967295u, longMax},
        {-infinity, intMin, 0u, longMin},
        {1e300, intMax, 4294967295u, longMax},
        {2.9, 2, 2u, 2},
        {-2.9, -2, 0u, -2},
        {-0.5, 0, 0u, 0},
        {2147483647.9, intMax, 2147483647u, 2147483647},
        {2147483648.0, intMax, 2147483648u, 2147483648},
        {-2147483648.9, intMin, 0u, -2147483648},
        {-2147483649.0, intMin, 0u, -2147483649},
        {4294967295.5, intMax, 4294967295u, 4294967295},
        {4294967296.0, intMax, 4294967295u, 4294967296},
        {9223372036854775808.0, intMax, 4294967295u, longMax},
        {-9223372036854775808.0, intMin, 0u, longMin},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ut::saturatingCast<int32_t>(c.value), c.asInt32) << c.value;
        EXPECT_EQ(ut::saturatingCast<uint32_t>(c.value), c.asUint32) << c.value;
        EXPECT_EQ(ut::saturatingCast<int64_t>(c.value), c.asInt64) << c.value;
    }
    // Floats too: 2^31 is the first float beyond int32_t.
    EXPECT_EQ(ut::saturatingCast<int32_t>(2147483648.0f), intMax);
    EXPECT_EQ(ut::saturatingCast<int32_t>(2147483520.0f), 2147483520);
    EXPECT_EQ(ut::saturatingCast<uint8_t>(300.0f), 255u);
    EXPECT_EQ(ut::saturatingCast<int8_t>(-300.0f), -128);
}

TEST(Numbers, RoundingTakesHalvesAwayFromZero)
{
    EXPECT_EQ(ut::roundToDecimals(2.5f, 0), 3.0f);
    EXPECT_EQ(ut::roundToDecimals(-2.5f, 0), -3.0f);
    EXPECT_EQ(ut::roundToDecimals(2.25f, 1), 2.3f);
    EXPECT_EQ(ut::roundToDecimals(1.23456f, 3), 1.235f);
    const float zero = ut::roundToDecimals(-0.3f, 0);
    EXPECT_EQ(zero, 0.0f);
    EXPECT_FALSE(std::signbit(zero));
}

TEST(Numbers, InterpolationClampsToTheEnds)
{
    const glm::vec3 a(0.0f, 10.0f, -2.0f);
    const glm::vec3 b(10.0f, 20.0f, 2.0f);
    EXPECT_EQ(ut::interpolateClamped(5.0f, 0.0f, 10.0f, a, b), glm::vec3(5.0f, 15.0f, 0.0f));
    EXPECT_EQ(ut::interpolateClamped(-1.0f, 0.0f, 10.0f, a, b), a);
    EXPECT_EQ(ut::interpolateClamped(20.0f, 0.0f, 10.0f, a, b), b);
    // Reversed ends map the same way.
    EXPECT_EQ(ut::interpolateClamped(10.0f, 10.0f, 0.0f, a, b), a);
    EXPECT_EQ(ut::interpolateClamped(-5.0f, 10.0f, 0.0f, a, b), b);
    for (float value : {-1.0f, 3.0f, 100.0f})
        EXPECT_EQ(ut::interpolateClamped(value, 3.0f, 3.0f, a, b), a);
    EXPECT_EQ(ut::interpolateClamped(std::nanf(""), 0.0f, 10.0f, a, b), a);
}
