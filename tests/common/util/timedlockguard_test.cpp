#include "common/util/timedlockguard.h"

#include "common/util/debuginfo.h"
#include "common/util/stacktrace.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{

// Test timings: the production wait of 10 s / 30 s scaled down to milliseconds.
const ut::LockTiming quick{100, 0.02f, 0.05f};

// Records the reports the guard sends instead of sending them.
struct SentReports
{
    static inline std::mutex mutex;
    static inline std::vector<ut::StackTrace> traces;

    SentReports()
    {
        std::lock_guard lock(mutex);
        traces.clear();
        previous = ut::StackTrace::setSender([](const ut::StackTrace& trace, const ut::StackTrace::ThreadTraces&) {
            std::lock_guard lock(mutex);
            traces.push_back(trace);
        });
    }
    ~SentReports() { ut::StackTrace::setSender(previous); }
    ut::StackTrace::Sender previous;
};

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
    SentReports sent;
    std::mutex mutex;
    mutex.lock();
    std::thread holder([&] {
        // Release as soon as the waiting guard has reported once.
        while (error.text().find("failed to acquire") == std::string::npos)
            std::this_thread::yield();
        mutex.unlock();
    });
    {
        ut::TimedLockGuard guard(mutex, std::string("void wait()"), std::string("mutex"),
                                 ut::LockTiming{100, 0.02f, 30.0f});
    }
    holder.join();
    const std::string text = error.text();
    EXPECT_GE(test::countOf(text, " failed to acquire void wait(), mutex [locked at <unknown>] after "), 1) << text;
    EXPECT_EQ(test::countOf(text, "Deadlock of at least"), 0);
    EXPECT_TRUE(SentReports::traces.empty());
}

TEST(TimedLockGuard, GivesUpOnAMutexThatIsNeverReleased)
{
    test::LogCapture error(test::LogCapture::error);
    SentReports sent;
    std::mutex mutex;
    std::lock_guard held(mutex); // the calling thread itself: a plain mutex cannot be taken again
    try
    {
        ut::TimedLockGuard guard(mutex, std::string("void stuck()"), std::string("mutex"), quick);
        ADD_FAILURE() << "the guard took a held mutex";
    }
    catch (const std::runtime_error& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(threadIdText() + " failed to acquire void stuck(), mutex [locked at <unknown>] after ", 0),
                  0u)
            << what;
        EXPECT_NE(what.find("=== STACKTRACE"), std::string::npos) << "the report ends with the stack";
        EXPECT_NE(ut::dbgi::ringTail().find(what.substr(0, 60)), std::string::npos);
    }
    const std::string text = error.text();
    EXPECT_GE(test::countOf(text, " failed to acquire "), 2) << text;
    EXPECT_EQ(test::countOf(text, "Deadlock of at least "), 1) << text;
    EXPECT_NE(text.find(" seconds detected, sending stack trace\n"), std::string::npos);
    ASSERT_EQ(SentReports::traces.size(), 1u);
    EXPECT_EQ(SentReports::traces[0].subtype, "Deadlock");
    EXPECT_EQ(SentReports::traces[0].message, "Deadlock of at least 0 seconds detected!");
    EXPECT_FALSE(SentReports::traces[0].frames.empty());
}
