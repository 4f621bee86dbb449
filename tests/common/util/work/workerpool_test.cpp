#include "common/util/work/workerpool.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/work/workchain.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Packet = std::shared_ptr<ut::WorkPacket>;
using FifoPool = ut::BaseWorkerPool<ut::WorkPacketQueue, false>;
using KeepingPool = ut::BaseWorkerPool<ut::WorkPacketQueue, true>;
using PriorityPool = ut::BaseWorkerPool<ut::WorkPacketPriorityQueue, false>;

// A count that tests wait on. The bounded wait only turns a hang into a failure.
class Countdown
{
public:
    explicit Countdown(int count) : count(count) {}
    void arrive()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--count <= 0)
            condition.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(30), [this] { return count <= 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    int count;
};

// The names of run packets, in run order, from any thread.
class RunLog
{
public:
    Packet packet(const std::string& name, Countdown* done = nullptr)
    {
        return ut::make_work(name, [this, name, done] {
            add(name);
            if (done)
                done->arrive();
        });
    }
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(name);
    }
    std::vector<std::string> get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }

private:
    std::mutex mutex;
    std::vector<std::string> names;
};

// Occupies one worker until released, so that later pushes queue up.
struct Blocker
{
    std::latch started{1};
    std::latch release{1};
    Packet packet()
    {
        return ut::make_work("blocker", [this] {
            started.count_down();
            release.wait();
        });
    }
};

// A packet with a priority.
class PriorityPacket : public ut::WorkPacket
{
public:
    PriorityPacket(double priority, std::function<void()> function) : priority(priority), function(std::move(function))
    {
    }
    void run() override { function(); }
    double getPriority() const override { return priority; }

private:
    double priority;
    std::function<void()> function;
};

class ProbePacket : public ut::WorkPacket
{
public:
    void run() override { ran = true; }
    void setFinished() override
    {
        ut::WorkPacket::setFinished();
        finishing.arrive();
    }
    // Returns once the completion step is over (its successors are queued by then).
    bool waitCompleted()
    {
        if (!finishing.wait())
            return false;
        std::lock_guard<std::mutex> lock(mutex);
        return true;
    }
    std::atomic<bool> ran{false};
    Countdown finishing{1};
};

// Records the reports sent while the test runs.
struct SentReports
{
    static inline std::mutex mutex;
    static inline std::vector<ut::StackTrace> sent;
    static void record(const ut::StackTrace& trace, const ut::StackTrace::ThreadTraces&)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(trace);
    }
    SentReports() { previous = ut::StackTrace::setSender(&record); }
    ~SentReports() { ut::StackTrace::setSender(previous); }
    std::vector<ut::StackTrace> withMessage(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<ut::StackTrace> found;
        for (const auto& trace : sent)
        {
            if (trace.message == message && trace.subtype == "WorkerException")
                found.push_back(trace);
        }
        return found;
    }
    ut::StackTrace::Sender previous;
};

} // namespace

TEST(WorkerPool, FifoRunsPacketsInPushOrderAndSuccessorsAfterThem)
{
    FifoPool pool("Fifo", 1);
    Blocker blocker;
    RunLog log;
    Countdown done(4);
    pool.push(blocker.packet());
    blocker.started.wait();
    Packet a = log.packet("A", &done);
    a->successors = {log.packet("A's successor", &done)};
    pool.push(a);
    pool.push(log.packet("B", &done));
    pool.push(log.packet("C", &done));
    blocker.release.count_down();
    ASSERT_TRUE(done.wait());
    pool.stop();
    EXPECT_EQ(log.get(), (std::vector<std::string>{"A", "B", "C", "A's successor"}));
}

TEST(WorkerPool, AJoinRunsOnceAfterTheWholeGroupForAnyWorkerCount)
{
    for (int threads = 1; threads <= 4; ++threads)
    {
        FifoPool pool("Join", threads);
        RunLog log;
        Countdown done(1);
        std::atomic<int> joinRuns = 0;
        ut::WorkChain chain;
        chain.enchain(log.packet("P"));
        chain.enchain({log.packet("A"), log.packet("B")});
        chain.enchain(ut::make_work("Q", [&] {
            log.add("Q");
            ++joinRuns;
            done.arrive();
        }));
        pool.push(chain.head);
        ASSERT_TRUE(done.wait());
        pool.stop();
        const auto runs = log.get();
        ASSERT_EQ(runs.size(), 4u) << threads;
        EXPECT_EQ(runs.front(), "P");
        EXPECT_EQ(runs.back(), "Q");
        EXPECT_EQ(joinRuns, 1);
    }
}

TEST(WorkerPool, APacketCancelledBeforeItIsTakenHoldsBackItsJoin)
{
    FifoPool pool("Cancel", 2, 16);
    Blocker blocker;
    RunLog log;
    auto a = std::make_shared<ProbePacket>();
    auto b = std::make_shared<ProbePacket>();
    a->name = "A";
    ut::WorkChain chain;
    chain.enchain({a, b});
    chain.enchain(log.packet("Q"));
    pool.push(blocker.packet());
    blocker.started.wait();
    a->cancel();
    pool.push(chain.head);
    blocker.release.count_down();
    ASSERT_TRUE(b->waitCompleted());
    pool.stop();

    EXPECT_TRUE(b->isFinished());
    EXPECT_FALSE(a->ran);
    EXPECT_FALSE(a->isFinished());
    EXPECT_TRUE(log.get().empty());
    std::lock_guard<std::mutex> lock(pool.eventsMutex);
    for (const WorkEvent& e : pool.events)
        EXPECT_NE(e.name, "A");
}

TEST(WorkerPool, AThrowingPacketIsLoggedEachTimeReportedOnceAndItsSuccessorsRun)
{
    // Texts are reported once per process: each round of this test throws its own.
    static int round = 0;
    const std::string failure = "pool test failure " + std::to_string(++round);
    SentReports reports;
    test::LogCapture errors(test::LogCapture::error);
    FifoPool pool("Throwing", 1);
    RunLog log;
    Countdown done(3);
    for (int i = 0; i < 2; ++i)
    {
        Packet thrower = ut::make_work("Thrower", [failure] { throw std::runtime_error(failure); });
        thrower->successors = {log.packet("after", &done)};
        pool.push(thrower);
    }
    Packet odd = ut::make_work("Odd " + failure, [] { throw 42; });
    odd->successors = {log.packet("after odd", &done)};
    pool.push(odd);
    ASSERT_TRUE(done.wait());
    pool.stop();

    const std::string text = "Throwing[0]: Exception executing packet ut::LambdaWorkPacket Thrower: " + failure;
    const std::string oddText = "Throwing[0]: Unknown Exception executing packet ut::LambdaWorkPacket Odd " + failure;
    const auto traces = reports.withMessage(text);
    const auto oddTraces = reports.withMessage(oddText);
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_EQ(oddTraces.size(), 1u);

    // Each report's trace goes to the error channel once; apart from it every
    // failure is one line.
    std::string logged = errors.text();
    for (const auto& trace : {traces[0], oddTraces[0]})
    {
        const std::string traceText = ut::toString(trace);
        ASSERT_EQ(test::countOf(logged, traceText), 1) << logged;
        logged.erase(logged.find(traceText), traceText.size());
    }
    EXPECT_EQ(test::countOf(logged, text + "\n"), 2) << logged;
    EXPECT_EQ(test::countOf(logged, oddText + "\n"), 1) << logged;
    EXPECT_EQ(log.get().size(), 3u);
    EXPECT_NE(ut::dbgi::ringTail().find(text), std::string::npos);
}

TEST(WorkerPool, PriorityPoolRunsTheHighestPriorityFirst)
{
    PriorityPool pool("Priority", 1);
    Blocker blocker;
    RunLog log;
    Countdown done(3);
    pool.push(blocker.packet());
    blocker.started.wait();
    for (double priority : {1.0, 5.0, 3.0})
    {
        pool.push(std::make_shared<PriorityPacket>(priority, [&log, &done, priority] {
            log.add(std::to_string(int(priority)));
            done.arrive();
        }));
    }
    blocker.release.count_down();
    ASSERT_TRUE(done.wait());
    pool.stop();
    EXPECT_EQ(log.get(), (std::vector<std::string>{"5", "3", "1"}));
}

TEST(WorkerPool, WorkQueuedBeforeStopStillRuns)
{
    RunLog log;
    {
        PriorityPool pool("Draining", 1);
        Blocker blocker;
        pool.push(blocker.packet());
        blocker.started.wait();
        pool.push(std::make_shared<PriorityPacket>(-1e9, [&] { log.add("low"); }));
        blocker.release.count_down();
        pool.stop();
    }
    EXPECT_EQ(log.get(), std::vector<std::string>{"low"});
}

TEST(WorkerPool, ARestartAfterALoweredCountGetsAllItsWorkers)
{
    FifoPool pool("Restart", 3, 64);
    pool.setNumThreads(3);
    pool.setNumThreads(1);
    EXPECT_EQ(pool.getNumThreads(), 1);
    pool.stop();
    EXPECT_EQ(pool.getNumThreads(), 0);
    pool.stop();

    pool.setNumThreads(2);
    // Both packets wait for each other: they finish only with two live workers.
    std::latch together(2);
    Countdown done(2);
    for (int i = 0; i < 2; ++i)
    {
        pool.push(ut::make_work("pair", [&] {
            together.arrive_and_wait();
            done.arrive();
        }));
    }
    ASSERT_TRUE(done.wait());
    pool.stop();

    // Indices continue after the three earlier workers.
    std::lock_guard<std::mutex> lock(pool.eventsMutex);
    ASSERT_EQ(pool.events.size(), 4u);
    for (const WorkEvent& e : pool.events)
    {
        EXPECT_GE(e.workerIndex, 3);
        EXPECT_LE(e.workerIndex, 4);
    }
    EXPECT_THROW(pool.setNumThreads(-1), std::invalid_argument);
}

TEST(WorkerPool, LoweringTheCountQueuesOneStopPacketPerEndingWorker)
{
    FifoPool pool("Lowering", 3);
    std::latch started(3);
    std::latch release(1);
    for (int i = 0; i < 3; ++i)
    {
        pool.push(ut::make_work("busy", [&] {
            started.count_down();
            release.wait();
        }));
    }
    started.wait();
    pool.setNumThreads(3);
    EXPECT_EQ(pool.queue.size(), 0u);
    pool.setNumThreads(1);
    {
        std::lock_guard<std::mutex> lock(pool.queue.mutex);
        ASSERT_EQ(pool.queue.items.size(), 2u);
        for (const auto& item : pool.queue.items)
            EXPECT_TRUE(item->isPoisonPill());
    }
    release.count_down();
    pool.stop();
}

TEST(WorkerPool, AWorkerOutlivesAFailureOfTheCompletionStep)
{
    class FailingHook : public ut::WorkPacket
    {
    public:
        void run() override {}
        void onFinished() override { throw std::runtime_error("completion hook failed"); }
    };
    test::LogCapture errors(test::LogCapture::error);
    FifoPool pool("Hook", 1);
    RunLog log;
    Countdown done(1);
    auto failing = std::make_shared<FailingHook>();
    failing->successors = {log.packet("never")};
    pool.push(failing);
    pool.push(log.packet("next", &done));
    ASSERT_TRUE(done.wait());
    pool.stop();
    EXPECT_EQ(log.get(), std::vector<std::string>{"next"});
    EXPECT_EQ(test::countOf(errors.text(), "Exception in Hook WorkPool worker thread 0: completion hook failed\n"), 1)
        << errors.text();
}

TEST(WorkerPool, TheEventRingKeepsTheNewestEvents)
{
    FifoPool pool("Events", 1, 2);
    Countdown done(2);
    RunLog log;
    pool.push(log.packet("first", &done));
    pool.push(log.packet("second", &done));
    ASSERT_TRUE(done.wait());
    pool.stop();
    std::lock_guard<std::mutex> lock(pool.eventsMutex);
    ASSERT_EQ(pool.events.size(), 2u);
    EXPECT_EQ(pool.events[0].kind, WorkEvent::begin);
    EXPECT_EQ(pool.events[1].kind, WorkEvent::end);
    EXPECT_EQ(pool.events[0].name, "second");
    EXPECT_EQ(pool.events[1].nameHash, ut::workNameHash("second"));
    EXPECT_EQ(pool.events[1].workerIndex, 0);
    EXPECT_LE(pool.events[0].time, pool.events[1].time);
}

TEST(WorkerPool, KeepsFinishedPacketsForTheOwner)
{
    KeepingPool pool("Keeping", 1);
    RunLog log;
    Countdown done(2);
    Packet first = log.packet("first", &done);
    Packet second = log.packet("second", &done);
    pool.push(first);
    pool.push(second);
    ASSERT_TRUE(done.wait());
    pool.stop();
    std::lock_guard<std::mutex> lock(pool.finishedMutex);
    EXPECT_EQ(pool.finishedPackets, (std::list<Packet>{first, second}));
    EXPECT_TRUE(first->isFinished());
}

TEST(WorkerPool, WorkersShowTheirCurrentPacketInTheCrashInformation)
{
    FifoPool pool("Crashinfo", 1);
    std::string seen;
    std::string key;
    Countdown done(1);
    pool.push(ut::make_work("Long Named Work", [&] {
        key = ut::dbgi::threadKey("Workpacket");
        seen = ut::dbgi::getInfo(key);
        done.arrive();
    }));
    ASSERT_TRUE(done.wait());
    pool.stop();
    EXPECT_EQ(seen, "Long Named Work");
    EXPECT_EQ(ut::dbgi::getInfo(key), "");
}

TEST(WorkerPool, DestroyingAPoolReleasesQueuedPacketsUnrun)
{
    bool ran = false;
    Packet work = ut::make_work([&] { ran = true; });
    {
        FifoPool pool("Idle", 0);
        pool.push(work);
        EXPECT_EQ(work.use_count(), 2);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(work.use_count(), 1);
}
