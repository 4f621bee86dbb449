#include "common/util/diagnostics/system.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Sleep, WaitsAtLeastTheGivenMillisecondsAndNothingForZeroOrLess)
{
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    ut::sleep(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));

    start = Clock::now();
    ut::sleep(0);
    ut::sleep(-1000);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}
