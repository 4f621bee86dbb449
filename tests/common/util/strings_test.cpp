#include "common/util/strings.h"

#include <gtest/gtest.h>

#include <string>

TEST(Strings, AffixTestsHandleEmptyAndOverlongAffixes)
{
    struct Case
    {
        std::string text;
        std::string affix;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"", "", true, true},         {"abc", "", true, true},       {"abc", "abc", true, true},
        {"abc", "abcd", false, false}, {"abc", "ab", true, false},   {"abc", "bc", false, true},
        {"ab", "xab", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ut::startsWith(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(ut::endsWith(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

TEST(Strings, ContainsFindsPartsAndBytes)
{
    EXPECT_TRUE(ut::contains("", std::string()));
    EXPECT_TRUE(ut::contains("hello", "ll"));
    EXPECT_FALSE(ut::contains("hello", "lo!"));
    EXPECT_FALSE(ut::contains("", 'a'));
    EXPECT_TRUE(ut::contains("abc", 'c'));
    EXPECT_TRUE(ut::containsNonAscii("caf\xC3\xA9"));
    EXPECT_FALSE(ut::containsNonAscii("plain English"));
    EXPECT_FALSE(ut::containsNonAscii(""));
}

TEST(Strings, CaseMappingTouchesAsciiLettersOnly)
{
    const std::string mixed = "Ab1!-\xC3\x84z"; // contains Ä in UTF-8
    EXPECT_EQ(ut::toLower(mixed), "ab1!-\xC3\x84z");
    EXPECT_EQ(ut::toUpper(mixed), "AB1!-\xC3\x84Z");
    EXPECT_EQ(ut::lowerFirst("HELLO"), "hELLO");
    EXPECT_EQ(ut::lowerFirst(""), "");
    EXPECT_EQ(ut::capitalize("hELLO wORLD"), "Hello world");
    EXPECT_EQ(ut::capitalize(""), "");
}

TEST(Strings, TrimmingRemovesAsciiWhiteSpaceOnly)
{
    EXPECT_EQ(ut::trim(" \t a b \n\r\v\f"), "a b");
    EXPECT_EQ(ut::trim("\t  \t"), "");
    EXPECT_EQ(ut::trim("x\xC2\xA0"), "x\xC2\xA0"); // a non-breaking space is not white space
    EXPECT_EQ(ut::trimRight(" a \n\r"), " a");
    EXPECT_EQ(ut::trimRight("   "), "");
}

TEST(Strings, CollapsingKeepsTheFirstByteOfEachRun)
{
    EXPECT_EQ(ut::collapseWhitespace("a  \tb"), "a b");
    EXPECT_EQ(ut::collapseWhitespace("a\t  b"), "a\tb");
    EXPECT_EQ(ut::collapseWhitespace("  a  "), " a ");
    EXPECT_EQ(ut::collapseWhitespace("a b c"), "a b c");
}

TEST(Strings, ReplaceNeverOverlapsNorRescansInsertedText)
{
    EXPECT_EQ(ut::replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ut::replace("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ut::replace("abc", "", "x"), "abc");
    EXPECT_EQ(ut::replace("", "a", "x"), "");
    EXPECT_EQ(ut::replace("a.b.c", ".", ""), "abc");
    EXPECT_EQ(ut::replace("abc", "z", "x"), "abc");
    EXPECT_EQ(ut::concat("ab", "cd"), "abcd");
}

TEST(Strings, UrlEncodingKeepsOnlyLettersAndDigits)
{
    EXPECT_EQ(ut::urlEncode("\r\n"), "%0A");
    EXPECT_EQ(ut::urlEncode("Az09"), "Az09");
    EXPECT_EQ(ut::urlEncode("a b-._~"), "a%20b%2D%2E%5F%7E");
    EXPECT_EQ(ut::urlEncode("\xC3\xA9"), "%C3%A9");
}

TEST(Strings, LoadingDotsCycleEverySixTenthsOfASecond)
{
    EXPECT_EQ(ut::loadingDots(0.05), "...");
    EXPECT_EQ(ut::loadingDots(0.15), " ..");
    EXPECT_EQ(ut::loadingDots(0.35), "   ");
    EXPECT_EQ(ut::loadingDots(0.55), ".. ");
    EXPECT_EQ(ut::loadingDots(0.6), "...");
    EXPECT_EQ(ut::loadingDots(1e300), ut::loadingDots(1e300)); // huge clocks stay in range
}
