#include "common/util/diagnostics/assertion.h"

#include "common/util/diagnostics/debuginfo.h"
#include "tests/common/util/sentreports.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The set of reported texts lives as long as the process: every test uses texts
// of its own.

TEST(ReportAssertion, RepeatedTextIsLoggedEachTimeAndReportedOnce)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    const auto ringBefore = ut::dbgi::processRing().count();
    reportAssertion("block tree lost block 12");
    reportAssertion("block tree lost block 12");

    const std::string text = error.text();
    EXPECT_EQ(test::countOf(text, "block tree lost block 12\n"), 3); // two lines and the trace's message
    EXPECT_EQ(test::countOf(text, "=== STACKTRACE ==="), 1);
    EXPECT_EQ(ut::dbgi::processRing().count() - ringBefore, 2 * std::string("block tree lost block 12\n").size());
    const auto traces = sent.sent();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].message, "block tree lost block 12");
    EXPECT_EQ(traces[0].subtype, "Assertion");
    EXPECT_FALSE(traces[0].frames.empty());
}

TEST(ReportAssertion, DifferentTextsAreEachReportedOnce)
{
    test::SentReports sent;
    reportAssertion("first distinct assertion");
    reportAssertion("second distinct assertion");
    reportAssertion("first distinct assertion");
    const auto traces = sent.sent();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].message, "first distinct assertion");
    EXPECT_EQ(traces[1].message, "second distinct assertion");
}

TEST(ReportAssertion, ThreadsReportingOneNewTextSendItOnce)
{
    test::SentReports sent;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { reportAssertion("raced assertion text"); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(sent.sent().size(), 1u);
}
