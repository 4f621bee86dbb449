#include "common/util/diagnostics/frameratecounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

struct Step
{
    std::int64_t now;
    std::uint64_t count;
};

void runSteps(const std::vector<Step>& steps)
{
    std::int64_t now = 0;
    ut::FrameRateCounter counter([&] { return now; });
    for (const auto& step : steps)
    {
        now = step.now;
        counter.tick();
        EXPECT_EQ(counter.count(), step.count) << "tick at " << step.now;
    }
}

} // namespace

TEST(FrameRateCounter, CountsTheTicksOfTheLastSecondAndDropsOnesExactlyASecondOld)
{
    runSteps({{0, 1}, {400, 2}, {999, 3}, {1000, 3}, {1399, 4}, {1400, 4}});
}

TEST(FrameRateCounter, KeepsOnlyTheLatestTickAfterAPause)
{
    runSteps({{0, 1}, {10, 2}, {20, 3}, {5000, 1}, {5001, 2}});
}

TEST(FrameRateCounter, KeepsCountingWhenTheMillisecondsPassTheSigned32BitRange)
{
    const std::int64_t wrap = std::int64_t(1) << 31;
    runSteps({{wrap - 500, 1}, {wrap + 400, 2}, {wrap + 499, 3}, {wrap + 500, 3}, {wrap + 2000, 1}});
    // The unsigned 32-bit range as well.
    const std::int64_t full = std::int64_t(1) << 32;
    runSteps({{full - 10, 1}, {full + 10, 2}, {full + 989, 3}, {full + 990, 3}, {full + 1010, 3}});
}

TEST(FrameRateCounter, ReadsTheProgramClockByDefault)
{
    ut::FrameRateCounter counter;
    EXPECT_EQ(counter.count(), 0u);
    counter.tick();
    counter.tick();
    EXPECT_GE(counter.count(), 1u);
    EXPECT_LE(counter.count(), 2u);
}
