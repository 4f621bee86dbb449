#include "common/util/diagnostics/timedlockguard.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/stacktrace.h"
#include "tests/common/util/sentreports.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{

// Test timings: the production wait of 10 s / 30 s scaled down to milliseconds.
const ut::LockTiming quick{100, 0.02f, 0.05f};
// Long enough between reports and the give-up that a loaded machine still
// sees more than one report before the guard gives up.
const ut::LockTiming patient{100, 0.1f, 0.5f};

std::string threadIdText()
{
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

} // namespace

TEST(TimedLockGuard, UncontendedLockWritesNothingAndReleasesAtScopeEnd)
{
    test::LogCapture error(test::LogCapture::error);
    std::mutex mutex;
    {
        UT_TIMED_LOCK(guard, mutex);
        EXPECT_FALSE(mutex.try_lock());
        EXPECT_NE(guard.getLocation().find("TestBody"), std::string::npos);
        EXPECT_EQ(guard.getLocation().substr(guard.getLocation().size() - 7), ", mutex");
    }
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
    EXPECT_EQ(error.text(), "");
}

TEST(TimedLockGuard, LocationJoinsWhereTextAndName)
{
    std::recursive_mutex mutex;
    ut::TimedLockGuard guard(mutex, ut::LockSite{"void Index::clear()", 134}, "accessMutex");
    EXPECT_EQ(guard.getLocation(), "void Index::clear(): 134, accessMutex");
    ut::TimedLockGuard same(mutex, std::string("where"), std::string("name"));
    EXPECT_EQ(same.getLocation(), "where, name");
}

TEST(TimedLockGuard, RecursiveMutexHeldByTheSameThreadIsTakenAtOnce)
{
    test::LogCapture error(test::LogCapture::error);
    std::recursive_mutex mutex;
    UT_TIMED_LOCK(outer, mutex);
    {
        UT_TIMED_LOCK(inner, mutex);
    }
    EXPECT_EQ(error.text(), "");
}

TEST(TimedLockGuard, WaitsThroughAReportUntilTheHolderReleases)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    ut::TrackedMutex<std::mutex> tracked;
    std::promise<void> holding;
    std::thread holder([&] {
        ut::TimedLockGuard guard(tracked, std::string("void hold()"), std::string("mutex"));
        holding.set_value();
        // Release as soon as the waiting guard has reported once.
        while (error.text().find("failed to acquire") == std::string::npos)
            std::this_thread::yield();
    });
    holding.get_future().wait();
    {
        ut::TimedLockGuard guard(tracked, std::string("void wait()"), std::string("mutex"),
                                 ut::LockTiming{100, 0.02f, 30.0f});
        EXPECT_EQ(tracked.holder.str(), "void wait(), mutex");
    }
    holder.join();
    const std::string text = error.text();
    EXPECT_GE(test::countOf(text, " failed to acquire void wait(), mutex [locked at void hold(), mutex] after "), 1)
        << text;
    EXPECT_EQ(test::countOf(text, "Deadlock of at least"), 0);
    EXPECT_TRUE(sent.sent().empty());
}

TEST(TimedLockGuard, GivesUpOnAMutexThatIsNeverReleased)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    ut::TrackedMutex<std::mutex> mutex;
    // The calling thread itself holds it: a plain mutex cannot be taken again.
    ut::TimedLockGuard held(mutex, std::string("void outer()"), std::string("mutex"));
    try
    {
        ut::TimedLockGuard guard(mutex, std::string("void stuck()"), std::string("mutex"), patient);
        ADD_FAILURE() << "the guard took a held mutex";
    }
    catch (const std::runtime_error& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(
            what.rfind(threadIdText() + " failed to acquire void stuck(), mutex [locked at void outer(), mutex] after ",
                       0),
            0u)
            << what;
        EXPECT_NE(what.find("=== STACKTRACE"), std::string::npos) << "the report ends with the stack";
        EXPECT_NE(ut::dbgi::ringTail().find(what.substr(0, 60)), std::string::npos);
    }
    const std::string text = error.text();
    EXPECT_GE(test::countOf(text, " failed to acquire "), 2) << text;
    EXPECT_EQ(test::countOf(text, "Deadlock of at least "), 1) << text;
    EXPECT_NE(text.find(" seconds detected, sending stack trace\n"), std::string::npos);
    const auto traces = sent.sent();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].subtype, "Deadlock");
    EXPECT_EQ(traces[0].message, "Deadlock of at least 0 seconds detected!");
    EXPECT_FALSE(traces[0].frames.empty());
}

TEST(TrackedMutex, KeepsTheLastHoldersLocationAfterRelease)
{
    ut::TrackedMutex<std::mutex> tracked;
    EXPECT_EQ(tracked.holder.str(), "");
    {
        ut::TimedLockGuard guard(tracked, std::string("void first()"), std::string("mutex"));
        EXPECT_FALSE(tracked.mutex.try_lock());
    }
    EXPECT_EQ(tracked.holder.str(), "void first(), mutex");
    EXPECT_TRUE(tracked.mutex.try_lock());
    tracked.mutex.unlock();

    // An inner acquisition of a recursive mutex records its own location.
    ut::TrackedMutex<std::recursive_mutex> recursive;
    ut::TimedLockGuard outer(recursive, std::string("outer"), std::string("m"));
    {
        ut::TimedLockGuard inner(recursive, std::string("inner"), std::string("m"));
    }
    EXPECT_EQ(recursive.holder.str(), "inner, m");
}

TEST(TrackedMutex, ReportNamesTheHoldersLocationCutTo255Characters)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    ut::TrackedMutex<std::mutex> tracked;
    const std::string longWhere(300, 'w');
    ut::TimedLockGuard holder(tracked, longWhere, std::string("mutex"));
    EXPECT_EQ(tracked.holder.str(), longWhere.substr(0, 255));
    try
    {
        ut::TimedLockGuard waiter(tracked, std::string("void waiter()"), std::string("mutex"), quick);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find(" failed to acquire void waiter(), mutex [locked at " +
                                             longWhere.substr(0, 255) + "] after "),
                  std::string::npos);
    }
    EXPECT_EQ(tracked.holder.str(), longWhere.substr(0, 255)) << "a failed wait changes nothing";
}

TEST(TrackedMutex, MutexTakenWithoutAGuardShowsAnEmptyHolder)
{
    test::LogCapture error(test::LogCapture::error);
    test::SentReports sent;
    ut::TrackedMutex<std::mutex> tracked;
    std::lock_guard direct(tracked.mutex);
    EXPECT_THROW(ut::TimedLockGuard(tracked, std::string("w"), std::string("n"), quick), std::runtime_error);
    EXPECT_NE(error.text().find(" failed to acquire w, n [locked at ] after "), std::string::npos);
}
