#include "common/util/diagnostics/hangdetector.h"

#include "tests/common/util/sentreports.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

TEST(HangDetector, WithoutResetNoThreadStartsAndNothingIsReported)
{
    test::SentReports sent;
    {
        ut::HangDetector detector(0.001f);
    }
    EXPECT_FALSE(sent.waitFor(1, 50ms));
}

TEST(HangDetector, ReportsOneHangPerStall)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    auto detector = std::make_unique<ut::HangDetector>(0.02f);
    detector->reset();
    ASSERT_TRUE(sent.waitFor(1));
    // Still stalled: no second report without a reset.
    EXPECT_FALSE(sent.waitFor(2, 150ms));
    detector->reset();
    ASSERT_TRUE(sent.waitFor(2));
    detector.reset();

    const auto traces = sent.sent();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].subtype, "Hang");
    EXPECT_EQ(traces[0].message, "Hang of at least 0 seconds detected!");
    EXPECT_FALSE(traces[0].frames.empty());
    EXPECT_EQ(test::countOf(error.text(), "Hang of at least 0.02 seconds detected, sending stack trace\n"), 2);
}
