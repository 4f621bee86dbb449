#pragma once

#include <boost/circular_buffer.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ut
{

// A named, process-wide counter, found by name through PerformanceCounters.
// It registers itself on construction and leaves the registry when destroyed.
class PerformanceCounter
{
public:
    explicit PerformanceCounter(const std::string& name);
    ~PerformanceCounter();
    PerformanceCounter(const PerformanceCounter&) = delete;
    PerformanceCounter& operator=(const PerformanceCounter&) = delete;

    const std::string& getName() const { return name; }

private:
    std::string name;
};

// The registry of performance counters by name, guarded by its own mutex.
class PerformanceCounters
{
public:
    // Registers the counter; a name already taken leaves the registry
    // unchanged, warns on the error channel and returns false.
    static bool add(const std::string& name, PerformanceCounter* counter);
    // Throws std::out_of_range "map::at" for a name that is not registered.
    static PerformanceCounter* get(const std::string& name);
    // Unregisters the counter if the name is registered to it.
    static void remove(const std::string& name, const PerformanceCounter* counter);
};

// The running total of a counter at the start of one time slot.
struct CounterSample
{
    uint64_t slot = 0;
    uint64_t total = 0;
};

// Accumulates a quantity from any thread and answers how fast it grew over a
// recent window. Time is counted in slots of slotLength ms, of which the
// history keeps capacity. Times are milliseconds of ut::appTimeMs; the
// overloads with now take them given.
class RateCounter : public PerformanceCounter
{
public:
    // Throws std::invalid_argument for a zero slot length or capacity.
    RateCounter(const std::string& name, uint64_t slotLength, uint64_t capacity);

    // Lock-free except once per slot.
    void add(uint64_t amount);
    void add(uint64_t amount, uint64_t now);
    uint64_t total() const { return runningTotal.load(); }
    // Units per second over the last window ms; 0.0 for an empty window. A
    // window longer than the history counts from the oldest sample.
    double rate(uint64_t window);
    double rate(uint64_t window, uint64_t now);
    void reset();

private:
    void advance(uint64_t slot);

    std::atomic<uint64_t> runningTotal{0};
    std::atomic<uint64_t> lastSlot{0};
    const uint64_t slotLength;
    const uint64_t capacity;
    boost::circular_buffer<CounterSample> history;
    std::mutex mutex;
};

// A rate counter per index: one running total and history for each.
class MultiRateCounter : public PerformanceCounter
{
public:
    // Throws std::invalid_argument for no index, a zero slot length or capacity.
    MultiRateCounter(const std::string& name, uint64_t indexCount, uint64_t slotLength, uint64_t capacity);

    // An index beyond the last counts for the last.
    void add(uint64_t index, uint64_t amount);
    void add(uint64_t index, uint64_t amount, uint64_t now);
    // (index, rate) of every index whose rate over the window is not 0.0.
    std::vector<std::pair<uint64_t, double>> rates(uint64_t window);
    std::vector<std::pair<uint64_t, double>> rates(uint64_t window, uint64_t now);
    // (index, total) of every index whose total is not 0, read without the lock.
    std::vector<std::pair<uint64_t, uint64_t>> totals() const;

private:
    void advance(uint64_t slot);

    std::vector<std::atomic<uint64_t>> runningTotals;
    std::atomic<uint64_t> lastSlot{0};
    const uint64_t slotLength;
    std::vector<boost::circular_buffer<CounterSample>> histories;
    std::mutex mutex;
    const uint64_t indexCount;
    const uint64_t capacity;
};

namespace dbgi
{

// Marks a stretch of code in the crash-report ring stream: its name on entry,
// "~" and its name on exit.
class TraceScope
{
public:
    explicit TraceScope(const std::string& name);
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string name;
};

} // namespace dbgi

} // namespace ut
