#include "common/util/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

using Pieces = std::vector<std::string>;

TEST(Split, KeepsEveryEmptyPiece)
{
    struct Case
    {
        std::string text;
        std::string delimiters;
        Pieces expected;
    };
    const Case cases[] = {
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"1.2.3", ".", {"1", "2", "3"}},
        {"a;b,c", ";,", {"a", "b", "c"}},
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"a,b", "", {"a,b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::split(c.text, c.delimiters), c.expected) << c.text;
}

TEST(Split, ListFormReplacesPreviousContent)
{
    std::list<std::string> out{"old", "pieces", "here"};
    ut::split("x:y", ":", out);
    EXPECT_EQ(out, (std::list<std::string>{"x", "y"}));
}

TEST(Split, WideFormCutsLinesIncludingEmptyOnes)
{
    EXPECT_EQ(ut::split(u"one\n\ntwo", "\n"), (std::vector<std::u16string>{u"one", u"", u"two"}));
    // A unit whose low byte equals a delimiter is no delimiter.
    const std::u16string text{char16_t(0x010A), u'a'};
    EXPECT_EQ(ut::split(text, "\n"), (std::vector<std::u16string>{text}));
}

TEST(Split, SplitAtCutsAtWholeSeparators)
{
    EXPECT_EQ(ut::splitAt("a::b", "::"), (Pieces{"a", "b"}));
    EXPECT_EQ(ut::splitAt("::", "::"), (Pieces{"", ""}));
    EXPECT_EQ(ut::splitAt("a::", "::"), (Pieces{"a", ""}));
    EXPECT_EQ(ut::splitAt("::a", "::"), (Pieces{"", "a"}));
    EXPECT_EQ(ut::splitAt("abc", "::"), (Pieces{"abc"}));
    EXPECT_EQ(ut::splitAt("a:::b", "::"), (Pieces{"a", ":b"}));
    EXPECT_EQ(ut::splitAt("abc", ""), (Pieces{"abc"}));
}

TEST(Split, TokenizeAlternatesRunsAndLosesNothing)
{
    EXPECT_EQ(ut::tokenize("", ","), Pieces{});
    EXPECT_EQ(ut::tokenize("abc", ""), (Pieces{"abc"}));
    EXPECT_EQ(ut::tokenize("a,,b", ","), (Pieces{"a", ",,", "b"}));
    EXPECT_EQ(ut::tokenize(",a", std::set<char>{','}), (Pieces{",", "a"}));
}

TEST(Split, ArgumentsHonourQuotesAndTheSplitLimit)
{
    struct Case
    {
        std::string text;
        int maxSplits;
        Pieces expected;
    };
    const Case cases[] = {
        {"a \"b c\" d", -1, {"a", "b c", "d"}},
        {"a  b", -1, {"a", "b"}},
        {"a \"b", -1, {}},
        {"  whole line  ", 0, {"whole line"}},
        {"w Bob hello there", 2, {"w", "Bob", "hello there"}},
        {"say \"\" now", -1, {"say", "", "now"}},
        {"a\tb", -1, {"a\tb"}},
        {"w \"x y\" rest \"of\" it", 2, {"w", "x y", "rest \"of\" it"}},
        {"a\"b\" c", 1, {}}, // the quote after a reaches the limit and stays open
        {"", -1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::splitArguments(c.text, c.maxSplits), c.expected) << c.text << " / " << c.maxSplits;
}

TEST(Split, NaturalOrderComparesNumbersByValueIgnoringCase)
{
    EXPECT_TRUE(ut::naturalLess("item9", "item10", true));
    EXPECT_FALSE(ut::naturalLess("item10", "item9", true));
    EXPECT_FALSE(ut::naturalLess("Item2", "item2", true));
    EXPECT_FALSE(ut::naturalLess("item2", "Item2", true));
    EXPECT_TRUE(ut::naturalLess("abc", "abc1", true));
    EXPECT_TRUE(ut::naturalLess("5", "A", true));
    EXPECT_FALSE(ut::naturalLess("7", "007", true));
    EXPECT_TRUE(ut::naturalLess("100000000000", "99999999999", true));

    EXPECT_TRUE(ut::naturalLess("item10", "item9", false));
    EXPECT_TRUE(ut::naturalLess("abc", "abc1", false));
    EXPECT_FALSE(ut::naturalLess("abc1", "abc", false));
}

TEST(Split, NaturalOrderPutsOversizedNumbersAfterEveryFittingOne)
{
    EXPECT_TRUE(ut::naturalLess("10", "100000000000", true));
    EXPECT_TRUE(ut::naturalLess("5", "100000000000", true));
    EXPECT_FALSE(ut::naturalLess("100000000000", "5", true));
    EXPECT_TRUE(ut::naturalLess("100000000000", "5", false));
}

TEST(Split, NaturalOrderSortsEveryPermutationTheSameWay)
{
    const Pieces names{"5", "10", "007", "100000000000", "99999999999", "item9", "item10", "Item2"};
    for (bool ascending : {true, false})
    {
        auto less = [ascending](const std::string& a, const std::string& b)
        { return ut::naturalLess(a, b, ascending); };
        Pieces first = names;
        std::sort(first.begin(), first.end(), less);

        Pieces permutation = names;
        std::sort(permutation.begin(), permutation.end());
        do
        {
            Pieces sorted = permutation;
            std::stable_sort(sorted.begin(), sorted.end(), less);
            ASSERT_EQ(sorted, first) << "ascending " << ascending;
        } while (std::next_permutation(permutation.begin(), permutation.end()));
    }
}
