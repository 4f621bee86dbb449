#include "common/util/math/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(NumberText, SIStringsScaleToTheLargestPrefixStrictlyExceeded)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1536, "1.54 kB"},  {999, "999 B"},      {1000, "1000 B"}, {1001, "1 kB"},
        {1e30, "1e+06 YB"}, {-2.5e9, "-2.5 GB"}, {0.5, "0.5 B"},   {1e6 + 1, "1 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::toSIString(c.value, "B", " "), c.text) << c.value;
    EXPECT_EQ(ut::toSIString(2048, "m", ""), "2.05km");
}

TEST(NumberText, SIPrefixRoundsWithOneMoreDecimalBelowOne)
{
    std::string prefix = "stale";
    EXPECT_EQ(ut::siPrefix(0.123456, prefix, 2), 0.123);
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(ut::siPrefix(-2500, prefix, 1), -2.5);
    EXPECT_EQ(prefix, "k");

    double tiny = ut::siPrefix(-0.0001, prefix, 2);
    EXPECT_EQ(tiny, 0.0);
    EXPECT_FALSE(std::signbit(tiny));
}

TEST(NumberText, AbbreviationsUseMoneyStyleUnits)
{
    struct Case
    {
        double value;
        unsigned decimals;
        double result;
        const char* abbreviation;
    };
    const Case cases[] = {
        {2'500'000, 2, 2.5, "mill"}, {1e12, 2, 1000, "bill"}, {999.999, 2, 1000, ""},
        {1.5e13, 1, 15, "trill"},    {-4200, 0, -4, "k"},     {2e9, 2, 2, "bill"},
    };
    for (const auto& c : cases)
    {
        std::string abbreviation = "stale";
        EXPECT_EQ(ut::abbreviateNumber(c.value, abbreviation, c.decimals), c.result) << c.value;
        EXPECT_EQ(abbreviation, c.abbreviation) << c.value;
    }
}

TEST(NumberText, RoundsHalfAwayFromZeroOnTheDoubleProduct)
{
    // 2.5 is below 1000 but above 1, so no extra decimal.
    std::string prefix;
    EXPECT_EQ(ut::siPrefix(2.5, prefix, 0), 3.0);
    EXPECT_EQ(ut::siPrefix(-2.5, prefix, 0), -3.0);
    EXPECT_EQ(ut::siPrefix(1.005, prefix, 2), 1.0); // 1.005 * 100 is 100.4999... in double
}

TEST(NumberText, RoundsToSignificantDigits)
{
    EXPECT_EQ(ut::roundToSignificantDigits(1234.5, 2), 1200.0);
    EXPECT_DOUBLE_EQ(ut::roundToSignificantDigits(-0.012345, 3), -0.0123);
    EXPECT_EQ(ut::roundToSignificantDigits(0.0, 3), 0.0);
    EXPECT_FALSE(std::signbit(ut::roundToSignificantDigits(-0.0, 3)));
    EXPECT_EQ(ut::roundToSignificantDigits(9.96, 2), 10.0);
    EXPECT_TRUE(std::isinf(ut::roundToSignificantDigits(INFINITY, 2)));
}
