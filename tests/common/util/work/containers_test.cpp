#include "common/util/work/containers.h"

#include "common/util/numbers.h"
#include "common/util/uuid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

TEST(ContainerHelpers, ToVectorKeepsTheIterationOrder)
{
    EXPECT_TRUE(ut::toVector(std::set<int>()).empty());
    EXPECT_EQ(ut::toVector(std::set<int>{5, -1, 3}), (std::vector<int>{-1, 3, 5}));
    EXPECT_EQ(ut::toVector(std::map<std::string, int>{{"b", 1}, {"a", 2}}), (std::vector<std::string>{"a", "b"}));

    const std::unordered_set<int> hashed{4, 8, 15};
    const std::vector<int> fromHashed = ut::toVector(hashed);
    EXPECT_EQ(fromHashed, std::vector<int>(hashed.begin(), hashed.end()));
}

TEST(ContainerHelpers, ValuesFollowTheKeyOrder)
{
    EXPECT_EQ(ut::values(std::map<int, std::string>{{2, "two"}, {1, "one"}}), (std::vector<std::string>{"one", "two"}));
}

TEST(ContainerHelpers, ZipPairsEquallyLongVectorsAndRefusesOthers)
{
    EXPECT_TRUE(ut::zip(std::vector<int>(), std::vector<std::string>()).empty());
    const auto pairs = ut::zip(std::vector<int>{1, 2}, std::vector<std::string>{"a", "b"});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], (std::pair<int, std::string>{2, "b"}));
    try
    {
        ut::zip(std::vector<int>{1, 2}, std::vector<int>{1, 2, 3});
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "collections must have the same size");
    }
}

TEST(ContainerHelpers, SplitAndConvertSkipsOrKeepsEmptyPieces)
{
    std::vector<std::string> seen;
    auto convert = [&](const std::string& piece) {
        seen.push_back(piece);
        return ut::toInt(piece);
    };
    EXPECT_TRUE(ut::splitAndConvert<int>("", ",", true, convert).empty());
    EXPECT_TRUE(seen.empty());

    EXPECT_EQ(ut::splitAndConvert<int>("1,,2", ",", true, convert), (std::vector<int>{1, 2}));
    seen.clear();
    EXPECT_EQ(ut::splitAndConvert<int>("1,,2", ",", false, convert), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "", "2"}));
}

TEST(ContainerHelpers, SplitAndConvertBuildsIdentifiersAndPassesTheirErrors)
{
    const ut::uuid a = ut::uuid::random();
    const ut::uuid b = ut::uuid::random();
    EXPECT_EQ(ut::splitAndConvert<ut::uuid>(a.toString() + "," + b.toString() + ",", ",", true),
              (std::vector<ut::uuid>{a, b}));
    EXPECT_THROW(ut::splitAndConvert<ut::uuid>(a.toString() + ",,", ",", false), std::runtime_error);
}

TEST(ContainerHelpers, SplitWordsKeepsTheWhiteSpaceAfterEachWord)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {""}},
        {"ab  cd", {"ab  ", "cd"}},
        {"a\nb", {"a\n", "", "b"}},
        {"   ", {"   "}},
        {"a\n", {"a\n", ""}},
        {"x\t y", {"x\t ", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::splitWords(c.text), c.tokens) << c.text;
}

TEST(ContainerHelpers, AddToRangesWidensInsertsAndMerges)
{
    using R = ut::RangeList;
    R ranges;
    ut::addToRanges(ranges, 5);
    EXPECT_EQ(ranges, (R{{5, 6}}));
    ut::addToRanges(ranges, 7);
    EXPECT_EQ(ranges, (R{{5, 6}, {7, 8}}));
    ut::addToRanges(ranges, 6);
    EXPECT_EQ(ranges, (R{{5, 8}}));
    ut::addToRanges(ranges, 6);
    EXPECT_EQ(ranges, (R{{5, 8}}));

    struct Case
    {
        R before;
        int n;
        R after;
    };
    const Case cases[] = {
        {{{5, 8}}, 3, {{3, 4}, {5, 8}}},
        {{{5, 8}}, 9, {{5, 8}, {9, 10}}},
        {{{5, 8}}, 4, {{4, 8}}},
        {{{5, 8}}, 8, {{5, 9}}},
        {{{1, 2}, {5, 8}}, 3, {{1, 2}, {3, 4}, {5, 8}}},
        {{{1, 3}, {4, 6}, {8, 9}}, 3, {{1, 6}, {8, 9}}},
        {{{-3, -1}, {0, 2}}, -1, {{-3, 2}}},
    };
    for (const auto& c : cases)
    {
        R ranges = c.before;
        ut::addToRanges(ranges, c.n);
        EXPECT_EQ(ranges, c.after) << c.n;
    }

    R full{{0, 1}};
    EXPECT_THROW(ut::addToRanges(full, std::numeric_limits<int>::max()), std::out_of_range);
    EXPECT_EQ(full, (R{{0, 1}}));
}
