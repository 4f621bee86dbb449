#include "common/util/ratecounter.h"

#include "common/util/diagnostics/debuginfo.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

// Counters register by name in one process-wide registry: names are unique per test.

namespace
{
// 4000 units in 100 even adds over [10000, 11000) ms.
template <class Add>
void evenSecond(Add add)
{
    for (uint64_t t = 10000; t < 11000; t += 10)
        add(40, t);
}
} // namespace

TEST(RateCounter, EvenTrafficOverTheLastSecondGivesItsRate)
{
    ut::RateCounter counter("test.rate.even", 250, 100);
    evenSecond([&](uint64_t amount, uint64_t now) { counter.add(amount, now); });
    EXPECT_EQ(counter.total(), 4000u);
    EXPECT_DOUBLE_EQ(counter.rate(1000, 11000), 4000.0);
    EXPECT_DOUBLE_EQ(counter.rate(2000, 11000), 2000.0);
    EXPECT_EQ(counter.rate(1000, 13000), 0.0);
}

TEST(RateCounter, RateFallsToExactlyZeroOnceTheWindowPassesTheBurst)
{
    ut::RateCounter counter("test.rate.burst", 250, 100);
    evenSecond([&](uint64_t amount, uint64_t now) { counter.add(amount, now); });
    // The last add lies in the slot ending at 11000 ms.
    EXPECT_GT(counter.rate(1000, 11999), 0.0);
    EXPECT_EQ(counter.rate(1000, 12000), 0.0);
    EXPECT_EQ(counter.rate(1000, 20000), 0.0);
}

TEST(RateCounter, WindowsOutsideTheHistoryStayDefined)
{
    ut::RateCounter counter("test.rate.windows", 1000, 4);
    counter.add(500, 5000);
    counter.add(500, 5500);
    EXPECT_EQ(counter.rate(0, 5600), 0.0);
    // Shorter than the part of the current slot already gone: between the
    // newest sample (0 at 5000) and the total now (1000 at 5600).
    EXPECT_DOUBLE_EQ(counter.rate(100, 5600), (1000.0 - 833.0) / 100.0 * 1000.0);
    // Longer than the history: counts from the oldest sample.
    EXPECT_DOUBLE_EQ(counter.rate(100'000, 5600), 1000.0 / 100'000.0 * 1000.0);
    EXPECT_DOUBLE_EQ(counter.rate(UINT64_MAX, 5600), 1000.0 / double(UINT64_MAX) * 1000.0);
}

TEST(RateCounter, ResetReturnsToTheInitialState)
{
    ut::RateCounter counter("test.rate.reset", 250, 100);
    evenSecond([&](uint64_t amount, uint64_t now) { counter.add(amount, now); });
    counter.reset();
    EXPECT_EQ(counter.total(), 0u);
    for (uint64_t window : {1u, 250u, 1000u, 20000u})
        EXPECT_EQ(counter.rate(window, 11000), 0.0) << window;
    counter.add(300, 11500);
    EXPECT_DOUBLE_EQ(counter.rate(1000, 12000), 300.0);
}

TEST(RateCounter, ConcurrentAddsAreAllCounted)
{
    ut::RateCounter counter("test.rate.threads", 1, 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 10000; ++i)
                counter.add(3);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter.total(), 120000u);
    EXPECT_GE(counter.rate(1000), 0.0);
}

TEST(RateCounter, RefusesAShapeWithoutSlots)
{
    EXPECT_THROW(ut::RateCounter("test.rate.noslots", 250, 0), std::invalid_argument);
    EXPECT_THROW(ut::RateCounter("test.rate.nolength", 0, 10), std::invalid_argument);
    EXPECT_THROW(ut::MultiRateCounter("test.multi.noindex", 0, 250, 10), std::invalid_argument);
    // A refused counter leaves nothing registered.
    EXPECT_THROW(ut::PerformanceCounters::get("test.rate.noslots"), std::out_of_range);
}

TEST(PerformanceCounters, FindsCountersByNameAndKeepsTheFirstOfADuplicate)
{
    ut::RateCounter first("test.registry.dup", 250, 10);
    {
        test::LogCapture errors(test::LogCapture::error);
        ut::RateCounter second("test.registry.dup", 250, 10);
        EXPECT_EQ(errors.text(), "Warning: registering performance counter 'test.registry.dup' failed, counter name "
                                 "already exists.\n");
        EXPECT_EQ(ut::PerformanceCounters::get("test.registry.dup"), &first);
        second.add(5, 0); // still works
        EXPECT_EQ(second.total(), 5u);
    }
    EXPECT_EQ(ut::PerformanceCounters::get("test.registry.dup"), &first);
}

TEST(PerformanceCounters, UnknownNameRaisesOutOfRange)
{
    try
    {
        ut::PerformanceCounters::get("test.registry.missing");
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "map::at");
    }
    {
        ut::RateCounter gone("test.registry.gone", 250, 10);
    }
    EXPECT_THROW(ut::PerformanceCounters::get("test.registry.gone"), std::out_of_range);
}

TEST(MultiRateCounter, KeepsATotalAndRatePerIndex)
{
    ut::MultiRateCounter counter("test.multi.rates", 3, 250, 100);
    evenSecond([&](uint64_t amount, uint64_t now) { counter.add(0, amount, now); });
    counter.add(7, 100, 10500); // beyond the last index: counts for index 2
    using Rates = std::vector<std::pair<uint64_t, double>>;
    using Totals = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(counter.totals(), (Totals{{0, 4000}, {2, 100}}));
    EXPECT_EQ(counter.rates(1000, 11000), (Rates{{0, 4000.0}, {2, 100.0}}));
    EXPECT_EQ(counter.rates(1000, 20000), Rates{});
    EXPECT_EQ(counter.rates(0, 11000), Rates{});
}

TEST(TraceScope, LeavesEntryAndExitLinesInTheRingStream)
{
    {
        ut::dbgi::TraceScope scope("getSandBoxEntity");
        std::string tail = ut::dbgi::ringTail();
        EXPECT_EQ(tail.substr(tail.size() - 16), "getSandBoxEntity");
    }
    std::string tail = ut::dbgi::ringTail();
    EXPECT_EQ(tail.substr(tail.size() - 34), "getSandBoxEntity\n~getSandBoxEntity");
}
