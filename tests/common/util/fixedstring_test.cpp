#include "common/util/fixedstring.h"

#include <gtest/gtest.h>

#include <string>

TEST(FixedString, DefaultBufferHoldsAtMost255Characters)
{
    ut::FixedString s;
    EXPECT_EQ(s.str(), "");
    EXPECT_EQ(s.capacity(), 256u);
    const std::string longText(300, 'x');
    s.set(longText);
    EXPECT_EQ(s.str(), longText.substr(0, 255));
}

TEST(FixedString, KeepsCapacityOfItsFirstTextAndCutsLaterOnes)
{
    struct Case
    {
        std::string text, expected;
    };
    const Case cases[] = {{"xy", "xy"}, {"wxyz", "wxy"}, {"", ""}, {"abcdef", "abc"}};
    for (const Case& c : cases)
    {
        ut::FixedString s(std::string("abc"));
        s = c.text;
        EXPECT_EQ(s.str(), c.expected) << c.text;
        EXPECT_EQ(s.capacity(), 4u);
    }
}

TEST(FixedString, ContentEndsAtAnEmbeddedZero)
{
    ut::FixedString s(std::string("ab\0cd", 5));
    EXPECT_EQ(s.str(), "ab");
    s = std::string("xyz\0", 4);
    EXPECT_EQ(s.str(), "xyz");
}

TEST(FixedString, CopiesAreIndependent)
{
    ut::FixedString a(std::string("hello"));
    ut::FixedString b = a;
    b = "bye";
    EXPECT_EQ(a.str(), "hello");
    EXPECT_EQ(b.str(), "bye");
}
