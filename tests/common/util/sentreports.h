#pragma once

#include "common/util/diagnostics/stacktrace.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace test
{

// Records the crash reports sent while the object lives instead of sending
// them. One object at a time.
class SentReports
{
public:
    SentReports()
    {
        std::lock_guard lock(mutex);
        traces.clear();
        previous = ut::StackTrace::setSender([](const ut::StackTrace& trace, const ut::StackTrace::ThreadTraces&) {
            {
                std::lock_guard lock(mutex);
                traces.push_back(trace);
            }
            arrived.notify_all();
        });
    }
    ~SentReports() { ut::StackTrace::setSender(previous); }
    SentReports(const SentReports&) = delete;
    SentReports& operator=(const SentReports&) = delete;

    std::vector<ut::StackTrace> sent() const
    {
        std::lock_guard lock(mutex);
        return traces;
    }

    // Waits until at least `count` reports were sent; false when the time ran out.
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, limit, [&] { return traces.size() >= count; });
    }

private:
    static inline std::mutex mutex;
    static inline std::condition_variable arrived;
    static inline std::vector<ut::StackTrace> traces;
    ut::StackTrace::Sender previous;
};

} // namespace test
