#include "common/util/indexmanager.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::string printed(IndexManager& manager)
{
    std::ostringstream out;
    manager.print(out);
    return out.str();
}

std::vector<int> take(IndexManager& manager, int count)
{
    std::vector<int> taken;
    for (int i = 0; i < count; ++i)
        taken.push_back(manager.getIndex());
    return taken;
}

// Runs the call, expects the runtime error's text and an unchanged manager.
template <class Call>
void expectRefused(IndexManager& manager, Call call, const std::string& message)
{
    const IndexManager before = manager;
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(manager, before) << message;
}

} // namespace

TEST(IndexManager, HandsOutIndicesInOrderFromZero)
{
    IndexManager manager;
    EXPECT_TRUE(manager.available(0));
    EXPECT_FALSE(manager.available(-1));
    EXPECT_EQ(take(manager, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(manager.available(2));
    EXPECT_TRUE(manager.available(3));
    EXPECT_EQ(manager.getNextIndex(), 3);
}

TEST(IndexManager, RegisteringBeyondFreesTheSkippedIndices)
{
    IndexManager manager;
    manager.registerIndex(5);
    EXPECT_EQ(manager.getNextIndex(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(manager.available(i)) << i;
    EXPECT_FALSE(manager.available(5));
    EXPECT_EQ(take(manager, 6), (std::vector<int>{0, 1, 2, 3, 4, 6}));
}

TEST(IndexManager, RegisteringInsideAFreedRangeSplitsIt)
{
    IndexManager manager;
    manager.registerIndex(5);
    manager.registerIndex(2);
    EXPECT_EQ(printed(manager), "used: 2,5\navailable: 0,1,3,4,6..\nfreed ranges: [0, 1] [3, 4]\n\n");
    EXPECT_EQ(take(manager, 5), (std::vector<int>{0, 1, 3, 4, 6}));
}

TEST(IndexManager, RefusesTakenAndFreeIndicesWithoutChange)
{
    IndexManager manager;
    manager.registerIndex(3);
    expectRefused(
        manager, [&] { manager.registerIndex(3); }, "index 3 is already taken");
    expectRefused(
        manager, [&] { manager.registerIndex(-1); }, "index -1 is already taken");

    IndexManager five;
    take(five, 5);
    expectRefused(
        five, [&] { five.unregisterIndex(7); }, "index 7 is already free");
    expectRefused(
        five, [&] { five.unregisterIndex(5); }, "index 5 is already free");
    expectRefused(
        five, [&] { five.unregisterIndex(-1); }, "index -1 is already free");
    five.unregisterIndex(2);
    expectRefused(
        five, [&] { five.unregisterIndex(2); }, "index 2 is already free");
    five.unregisterIndex(1);
    expectRefused(
        five, [&] { five.unregisterIndex(1); }, "index 1 is already free");
}

TEST(IndexManager, FreedNeighboursJoinIntoOneRange)
{
    IndexManager manager;
    take(manager, 5);
    manager.unregisterIndex(1);
    manager.unregisterIndex(3);
    EXPECT_EQ(printed(manager), "used: 0,2,4\navailable: 1,3,5..\nfreed ranges: [1] [3]\n\n");
    manager.unregisterIndex(2);
    EXPECT_EQ(printed(manager), "used: 0,4\navailable: 1,2,3,5..\nfreed ranges: [1 .. 3]\n\n");
    EXPECT_EQ(take(manager, 4), (std::vector<int>{1, 2, 3, 5}));
}

TEST(IndexManager, FreedIndicesKeepTheRangesSorted)
{
    IndexManager manager;
    take(manager, 10);
    for (int index : {7, 2, 5, 0, 9})
        manager.unregisterIndex(index);
    EXPECT_EQ(printed(manager), "used: 1,3,4,6,8\navailable: 0,2,5,7,9,10..\nfreed ranges: [0] [2] [5] [7] [9]\n\n");
    manager.unregisterIndex(8);
    manager.unregisterIndex(1);
    EXPECT_EQ(take(manager, 8), (std::vector<int>{0, 1, 2, 5, 7, 8, 9, 10}));
}

TEST(IndexManager, TouchingRangesStayApart)
{
    IndexManager manager;
    take(manager, 3);
    manager.unregisterIndex(2);
    manager.registerIndex(5);
    EXPECT_EQ(printed(manager), "used: 0,1,5\navailable: 2,3,4,6..\nfreed ranges: [2] [3, 4]\n\n");
    EXPECT_EQ(take(manager, 4), (std::vector<int>{2, 3, 4, 6}));
}

TEST(IndexManager, WantedIndexFallsBackToTheLowestFreeOne)
{
    IndexManager manager;
    take(manager, 5);
    manager.unregisterIndex(1);
    EXPECT_EQ(manager.getIndex(4), 1);
    EXPECT_EQ(manager.getIndex(8), 8);
    EXPECT_EQ(manager.getIndex(6), 6);
    EXPECT_EQ(manager.getIndex(-3), 5);
    EXPECT_EQ(take(manager, 2), (std::vector<int>{7, 9}));
}

TEST(IndexManager, ResetAndEmptyStateText)
{
    IndexManager manager;
    take(manager, 4);
    manager.unregisterIndex(0);
    manager.reset();
    EXPECT_EQ(manager, IndexManager());
    EXPECT_EQ(printed(manager), "used: \navailable: 0..\nfreed ranges: \n\n");
}

TEST(IndexManager, RangeTexts)
{
    struct Case
    {
        uint64_t begin, end;
        const char* text;
    };
    const Case cases[] = {{4, 4, "[]"}, {5, 4, "[]"}, {4, 5, "[4]"}, {4, 6, "[4, 5]"}, {4, 10, "[4 .. 9]"}};
    for (const Case& c : cases)
        EXPECT_EQ(ut::toString(IndexManager::Range{c.begin, c.end}), c.text);
}

TEST(IndexManager, CopiesAreEqualAndIndependent)
{
    IndexManager a;
    take(a, 4);
    a.unregisterIndex(1);
    IndexManager b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.getIndex(), 1);
    EXPECT_NE(a, b);
    a = b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.getIndex(), 4);
}

TEST(IndexManager, NeverHandsOutTheLargestInt)
{
    IndexManager manager;
    manager.registerIndex(INT_MAX - 1);
    EXPECT_EQ(manager.getNextIndex(), INT_MAX);
    expectRefused(
        manager, [&] { manager.registerIndex(INT_MAX); }, "index 2147483647 is too large");
    EXPECT_FALSE(manager.available(INT_MAX));
    EXPECT_EQ(manager.getIndex(INT_MAX), 0);
    EXPECT_EQ(manager.getIndex(), 1);
}

TEST(IndexManager, ConcurrentTakersGetDistinctIndices)
{
    IndexManager manager;
    std::vector<std::vector<int>> taken(4);
    std::vector<std::thread> threads;
    for (auto& list : taken)
        threads.emplace_back(
            [&manager, &list]
            {
                for (int i = 0; i < 500; ++i)
                    list.push_back(manager.getIndex());
            });
    for (auto& t : threads)
        t.join();
    std::set<int> all;
    for (const auto& list : taken)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 2000u);
    EXPECT_EQ(*all.rbegin(), 1999);
}
