#include "common/util/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <regex>
#include <string>

namespace
{
constexpr int64_t ms = 1'000'000; // nanoseconds
} // namespace

TEST(Timer, NewTimerReadsZero)
{
    Timer timer;
    EXPECT_EQ(timer.milliseconds(), 0);
    EXPECT_EQ(timer.seconds(), 0.0);
}

TEST(Timer, TruncatesAtMillisecondsInsteadOfRounding)
{
    Timer timer;
    timer.start(0);
    timer.stop(1'999'900);
    EXPECT_EQ(timer.milliseconds(), 1);
    EXPECT_EQ(timer.seconds(), 0.001);
}

TEST(Timer, StopOnStoppedTimerKeepsItsStopTime)
{
    Timer timer;
    timer.start(10 * ms);
    timer.stop(30 * ms);
    timer.stop(90 * ms);
    EXPECT_EQ(timer.milliseconds(), 20);
}

TEST(Timer, StartAfterStopCountsFromTheNewStartUntilTheNextStop)
{
    Timer timer;
    timer.start(10 * ms);
    timer.stop(30 * ms);
    timer.start(100 * ms);
    EXPECT_EQ(timer.milliseconds(150 * ms), 50);
    timer.stop(170 * ms);
    EXPECT_EQ(timer.milliseconds(), 70);
    EXPECT_EQ(timer.milliseconds(999 * ms), 70); // a given clock counts only while running
}

TEST(Timer, ResetRestartsARunningTimerAndZeroesAStoppedOne)
{
    Timer running;
    running.start(0);
    running.reset(40 * ms);
    EXPECT_EQ(running.milliseconds(45 * ms), 5);

    Timer stopped;
    stopped.start(0);
    stopped.stop(40 * ms);
    stopped.reset(50 * ms);
    EXPECT_EQ(stopped.milliseconds(), 0);
    EXPECT_EQ(stopped.milliseconds(500 * ms), 0);
    stopped.start(60 * ms);
    EXPECT_EQ(stopped.milliseconds(65 * ms), 5);
}

TEST(Timer, RestartReturnsTheNewStartAndRuns)
{
    Timer timer;
    timer.start(0);
    EXPECT_EQ(timer.restart(7 * ms), 7 * ms);
    EXPECT_EQ(timer.milliseconds(10 * ms), 3);

    int64_t before = int64_t(ut::systemTimeMs()) * ms;
    int64_t started = timer.restart();
    EXPECT_GE(started, before);
    EXPECT_GE(timer.milliseconds(), 0);
}

TEST(HighResolutionTimer, WholeUnitsDoNotOverflowWhileTheResultFits)
{
    HighResolutionTimer timer(10'000'000);
    timer.start(0);
    timer.stop(10'000'000'000'000'000); // d * 1000 would not fit in 64 bits
    EXPECT_EQ(timer.milliseconds(), 1'000'000'000'000);
    EXPECT_EQ(timer.ticks(), 10'000'000'000'000'000);

    timer.reset(0);
    timer.start(0);
    timer.stop(10'000'000'000);
    EXPECT_EQ(timer.nanoseconds(), 1'000'000'000'000);
    EXPECT_EQ(timer.microseconds(), 1'000'000'000);
    EXPECT_EQ(timer.seconds(), 1000.0);
}

TEST(HighResolutionTimer, UnitsTruncateTheFractionOfATick)
{
    HighResolutionTimer timer(3); // a tick is a third of a second
    timer.start(0);
    timer.stop(2);
    EXPECT_EQ(timer.milliseconds(), 666);
    EXPECT_EQ(timer.microseconds(), 666'666);
    EXPECT_EQ(timer.nanoseconds(), 666'666'666);
}

TEST(HighResolutionTimer, RealCounterAdvancesWhileRunning)
{
    HighResolutionTimer timer;
    EXPECT_EQ(timer.nanoseconds(), 0);
    timer.start();
    int64_t first = timer.nanoseconds();
    int64_t second = timer.nanoseconds();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first);
    timer.stop();
    int64_t stopped = timer.nanoseconds();
    EXPECT_EQ(timer.nanoseconds(), stopped);
}

TEST(ProgramClocks, AppTimeHasMillisecondResolution)
{
    double seconds = ut::appTime();
    EXPECT_GE(seconds, 0.0);
    EXPECT_EQ(seconds, std::round(seconds * 1000.0) / 1000.0);
    EXPECT_GE(ut::appTimeMs(), int64_t(seconds * 1000.0) - 1);
}

TEST(ProgramClocks, StartLiesInThePastOnTheSystemClock)
{
    EXPECT_GT(ut::appStartTime(), 0);
    EXPECT_LE(ut::appStartTime() / ms, ut::systemTimeMs());
    EXPECT_LE(ut::systemTimeMs() - ut::appStartTime() / ms, ut::appTimeMs() + 1000);
}

TEST(ProgramClocks, PreciseClocksAgreeAndAdvance)
{
    int64_t ns = ut::preciseTimeNs();
    int64_t us = ut::preciseTimeUs();
    int64_t msNow = ut::preciseTimeMs();
    double seconds = ut::preciseTime();
    EXPECT_GT(ns, 0);
    EXPECT_GE(us, ns / 1000);
    EXPECT_GE(msNow, us / 1000);
    EXPECT_GE(seconds, double(msNow) / 1000.0);
}

TEST(SecondsText, WritesDaysHoursMinutesAndSecondsEachWithAColon)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "000:00:00:00:"},
        {59.0, "000:00:00:59:"},
        {7.25, "000:00:00:07.25:"},
        {3725.5, "000:01:02:05.5:"},
        {90061.0, "001:01:01:01:"},
        {8'640'000.0, "100:00:00:00:"},
        {-5.0, "000:00:00:0-5:"},
        // Beyond 32-bit minutes: exact parts instead of an overflow.
        {1e12, "11574074:01:46:40:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ut::secondsStr(c.seconds), c.text) << c.seconds;
}

TEST(SecondsText, ReturnsAtOnceForNonFiniteAndHugeValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ut::secondsStr(inf), "---:--:--:--:");
    EXPECT_EQ(ut::secondsStr(-inf), "---:--:--:--:");
    EXPECT_EQ(ut::secondsStr(std::nan("")), "---:--:--:--:");
    std::string huge = ut::secondsStr(1e300);
    EXPECT_EQ(huge.back(), ':');
    EXPECT_GT(huge.size(), 300u);
}

TEST(SecondsText, TimersWriteTheirSeconds)
{
    Timer timer;
    timer.start(0);
    timer.stop(3'725'500 * ms);
    EXPECT_EQ(timer.secondsStr(), "000:01:02:05.5:");
}

TEST(CurrentTime, StampTextIsTheLocalTimeWithHyphens)
{
    // TZ is UTC in tests, so the local time equals the UTC reading around the call.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::time_t before = std::time(nullptr);
        std::string text = Timer::getCurrentTimeString();
        if (std::time(nullptr) != before)
            continue;
        std::tm utc{};
        gmtime_r(&before, &utc);
        char expected[32];
        std::strftime(expected, sizeof(expected), "%Y-%m-%d %H-%M-%S", &utc);
        EXPECT_EQ(text, expected);
        return;
    }
    FAIL() << "the clock moved at every attempt";
}

TEST(CurrentTime, FillsTheSixFieldsWithMonthFromOne)
{
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    Timer::getCurrentTime(year, month, day, hour, minute, second);
    EXPECT_GE(year, 2024);
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_TRUE(day >= 1 && day <= 31);
    EXPECT_TRUE(hour >= 0 && hour <= 23);
    EXPECT_TRUE(minute >= 0 && minute <= 59);
    EXPECT_TRUE(second >= 0 && second <= 60);
}

TEST(ScopedTimer, PrintsNameAndMicrosecondsOnOneLine)
{
    testing::internal::CaptureStdout();
    {
        ScopedTimer scope("loadSector");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex("loadSector [0-9.e+-]+, us\n"))) << out;
}
