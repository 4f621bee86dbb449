#include "common/util/diagnostics/sentinel.h"

#include "common/util/diagnostics/debuginfo.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

namespace
{

// Runs the step on another thread, which has ended when this returns; its
// registration in the sentinel stays, as if it were still inside the section.
std::thread::id onOtherThread(const std::function<void()>& step)
{
    std::thread::id id;
    std::thread other([&] {
        id = std::this_thread::get_id();
        step();
    });
    other.join();
    return id;
}

// A thread that runs a step and then stays alive until the object ends, so
// ids of live threads never repeat within a test.
class ParkedThread
{
public:
    explicit ParkedThread(const std::function<void()>& step)
        : thread([this, step] {
              step();
              ran.count_down();
              release.wait();
          })
    {
        ran.wait();
        id = thread.get_id();
    }
    ~ParkedThread()
    {
        release.count_down();
        thread.join();
    }

    std::thread::id id;

private:
    std::latch ran{1};
    std::latch release{1};
    std::thread thread;
};

std::string own()
{
    return ut::rcd::threadIdText(std::this_thread::get_id());
}

} // namespace

TEST(Sentinel, ThreadIdTextIsTheStreamForm)
{
    EXPECT_EQ(ut::rcd::threadIdText(std::thread::id()), "thread::id of a non-executing thread");
    std::ostringstream expected;
    expected << std::this_thread::get_id();
    EXPECT_EQ(own(), expected.str());
}

TEST(Sentinel, ReadersAloneAndALoneWriterAreNotReported)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    {
        ut::rcd::ReadGuard outer(sentinel, "outer");
        ut::rcd::ReadGuard inner(sentinel, "inner");
    }
    {
        ut::rcd::WriteGuard write(sentinel, "write");
    }
    onOtherThread([&] { ut::rcd::ReadGuard read(sentinel, "other"); });
    EXPECT_EQ(error.text(), "");
}

TEST(Sentinel, ReaderMeetingAWriterIsReportedOnEntryAndExit)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    const std::string writer = ut::rcd::threadIdText(onOtherThread([&] { sentinel.enterWrite("list"); }));
    {
        ut::rcd::ReadGuard read(sentinel, "getEntityReference");
    }
    EXPECT_EQ(error.text(), own() + ": Critical section 'getEntityReference' is being written by thread: " + writer +
                                "\n" + own() + ": Critical section 'getEntityReference' has been entered by a writing thread: " +
                                writer + "\n");
    EXPECT_EQ(ut::dbgi::ringStream.lastLine(),
              own() + ": Critical section 'getEntityReference' has been entered by a writing thread: " + writer);
}

TEST(Sentinel, WriterMeetingTwoReadersNamesBoth)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    ParkedThread first([&] { sentinel.enterRead("r"); });
    ParkedThread second([&] { sentinel.enterRead("r"); });
    std::thread::id a = first.id;
    std::thread::id b = second.id;
    if (b < a)
        std::swap(a, b);
    sentinel.enterWrite("addEntityToList");
    EXPECT_EQ(error.text(), own() + ": Critical section 'addEntityToList' currently being read by 2 other threads: " +
                                ut::rcd::threadIdText(a) + ", " + ut::rcd::threadIdText(b) + "\n");
}

TEST(Sentinel, ReadingInsideOwnWriteIsReportedLikeAnyReader)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    {
        ut::rcd::WriteGuard write(sentinel, "applyChange()");
        ut::rcd::ReadGuard read(sentinel, "getSandboxEntity()");
    }
    EXPECT_EQ(error.text(), own() + ": Critical section 'getSandboxEntity()' is being written by thread: " + own() +
                                "\n" + own() + ": Critical section 'getSandboxEntity()' has been entered by a writing thread: " +
                                own() + "\n");
}

TEST(Sentinel, NestedReadsCountOnceSoTheFirstLeaveEndsThem)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    sentinel.enterRead("outer");
    sentinel.enterRead("inner");
    sentinel.leaveRead("inner");
    onOtherThread([&] { ut::rcd::WriteGuard write(sentinel, "removeEntityFromList"); });
    EXPECT_EQ(error.text(), "");
}

TEST(Sentinel, OverlappingWritersAreReportedAndTheCheckerGoesOn)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    const std::string first = ut::rcd::threadIdText(onOtherThread([&] { sentinel.enterWrite("w"); }));
    sentinel.enterWrite("w");
    EXPECT_EQ(error.text(), own() + ": Critical section 'w' is being written by thread:: " + first + "\n");

    error.stream.str("");
    onOtherThread([&] { sentinel.leaveWrite("w"); });
    EXPECT_NE(error.text().find("' was entered by another writing thread: " + own() + "\n"), std::string::npos);

    error.stream.str("");
    sentinel.leaveWrite("w");
    EXPECT_EQ(error.text(), own() + ": Critical section 'w' was entered by another writing thread: " +
                                "thread::id of a non-executing thread\n");

    // Back to normal: a lone writer is quiet again.
    error.stream.str("");
    {
        ut::rcd::WriteGuard write(sentinel, "w");
    }
    EXPECT_EQ(error.text(), "");
}

TEST(Sentinel, LeavingAWriteWhileOthersReadNamesThem)
{
    test::LogCapture error(test::LogCapture::error);
    ut::rcd::Sentinel sentinel;
    sentinel.enterWrite("w");
    const std::string reader = ut::rcd::threadIdText(onOtherThread([&] { sentinel.enterRead("r"); }));
    error.stream.str("");
    sentinel.leaveWrite("w");
    EXPECT_EQ(error.text(), own() + ": Critical section 'w' was being read by 1 other threads: " + reader + "\n");
}
