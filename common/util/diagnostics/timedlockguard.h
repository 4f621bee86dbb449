#pragma once

#include "common/util/fixedstring.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ut
{

// How a TimedLockGuard waits: try-locks between two clock readings, seconds
// between deadlock reports and seconds after which it gives up. The defaults are
// the production values; tests pass milliseconds.
struct LockTiming
{
    std::uint64_t triesPerBatch = 10000;
    float reportInterval = 10.0f;
    float giveUpAfter = 30.0f;
};

// Where a guard's deadlock reports go. The log's own locks report to the error
// channel's console streams and the ring stream only, never into the log file
// they are waiting for.
enum class LockReports
{
    everywhere,
    consoleOnly,
};

// The call site of an acquisition: the enclosing function's signature and the
// source line. UT_LOCK_SITE makes one.
struct LockSite
{
    const char* function;
    int line;
};

#define UT_LOCK_SITE (::ut::LockSite{__PRETTY_FUNCTION__, __LINE__})

// Takes `mutexExpr` through a TimedLockGuard named `guardName`, recording the
// call site and the expression's source text as the lock's location.
#define UT_TIMED_LOCK(guardName, mutexExpr) ::ut::TimedLockGuard guardName((mutexExpr), UT_LOCK_SITE, #mutexExpr)

// A mutex (std::mutex or std::recursive_mutex) that remembers where it was last
// taken through a TimedLockGuard, so deadlock reports can name the holder. The
// record is written only by the thread that has just taken the mutex and is kept
// after release; waiting threads read it without a lock (a racing read can only
// give a mixed or cut text). Neither copyable nor movable.
template <class M>
class TrackedMutex
{
public:
    TrackedMutex() = default;
    TrackedMutex(const TrackedMutex&) = delete;
    TrackedMutex& operator=(const TrackedMutex&) = delete;

    M mutex;
    // Location of the latest acquisition: at most 255 characters.
    FixedString holder;
};

namespace detail
{
// The waiting part of a guard that did not get its mutex on the first try.
class LockWait
{
public:
    LockWait(const LockTiming& timing, LockReports reports);
    // Called after each batch of failed tries; true when a report is due.
    bool reportDue();
    // Writes a deadlock report; past the give-up time it also logs the give-up
    // line, sends a "Deadlock" crash report and throws std::runtime_error with
    // the report's text.
    void report(const std::string& location, const std::string& holder);

private:
    double giveUpAfter;
    double reportInterval;
    LockReports reports;
    double start;
    double lastReport;
};

std::string locationText(const LockSite& site, const char* name);

template <class M>
M& rawMutex(M& mutex)
{
    return mutex;
}
template <class L>
inline constexpr bool isTracked = false;
template <class M>
inline constexpr bool isTracked<TrackedMutex<M>> = true;

template <class M>
std::string holderText(const M&)
{
    return "<unknown>";
}

template <class M>
M& rawMutex(TrackedMutex<M>& tracked)
{
    return tracked.mutex;
}
template <class M>
void recordHolder(TrackedMutex<M>& tracked, const std::string& location)
{
    tracked.holder.set(location);
}
template <class M>
std::string holderText(const TrackedMutex<M>& tracked)
{
    return tracked.holder.str();
}
} // namespace detail

// A scoped lock over a mutex (std::mutex, std::recursive_mutex or a tracked mutex
// of either) that never blocks in the system: it spins on try-lock and, while the
// mutex stays busy, reports a suspected deadlock every reportInterval seconds to
// the error channel and the ring stream. After giveUpAfter seconds it sends a
// crash report and the constructor throws std::runtime_error; the mutex is then
// not held. One thread, one scope; neither copyable nor movable.
template <class L>
class TimedLockGuard
{
public:
    TimedLockGuard(L& lockable, const std::string& where, const std::string& name, const LockTiming& timing = {},
                   LockReports reports = LockReports::everywhere)
        : timing(timing), reports(reports), lockable(&lockable), location(where + ", " + name)
    {
        lock();
    }

    // The location is composed only when it is needed (a tracked mutex's record,
    // a report), so an uncontended bare mutex costs one try-lock. The name must
    // outlive the guard (a string literal).
    TimedLockGuard(L& lockable, const LockSite& site, const char* name, const LockTiming& timing = {},
                   LockReports reports = LockReports::everywhere)
        : timing(timing), reports(reports), lockable(&lockable), site(site), name(name)
    {
        lock();
    }

    ~TimedLockGuard()
    {
        if (locked)
        {
            detail::rawMutex(*lockable).unlock();
            locked = false;
        }
    }

    TimedLockGuard(const TimedLockGuard&) = delete;
    TimedLockGuard& operator=(const TimedLockGuard&) = delete;

    // Throws std::runtime_error when the mutex stays busy past the give-up time.
    void lock()
    {
        auto& mutex = detail::rawMutex(*lockable);
        if (mutex.try_lock())
            return acquired();
        detail::LockWait wait(timing, reports);
        for (;;)
        {
            for (std::uint64_t i = 0; i < timing.triesPerBatch || i == 0; ++i)
            {
                if (mutex.try_lock())
                    return acquired();
            }
            if (wait.reportDue())
                wait.report(getLocation(), detail::holderText(*lockable));
        }
    }

    // The call site's where-text, ", " and the mutex's name.
    std::string getLocation() const { return name ? detail::locationText(site, name) : location; }

private:
    void acquired()
    {
        if constexpr (detail::isTracked<L>)
            detail::recordHolder(*lockable, getLocation());
        locked = true;
    }

    LockTiming timing;
    LockReports reports;
    bool locked = false;
    L* lockable;
    std::string location;
    LockSite site{};
    const char* name = nullptr;
};

} // namespace ut
