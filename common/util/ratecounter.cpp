#include "common/util/ratecounter.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/timer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace
{

struct Registry
{
    std::mutex mutex;
    std::map<std::string, ut::PerformanceCounter*> counters;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

uint64_t nowMs()
{
    return uint64_t(ut::appTimeMs());
}

using History = boost::circular_buffer<ut::CounterSample>;

// Fills the slots after lastSlot up to slot with the total at the start of
// each; slots longer ago than the history holds are skipped.
void advanceHistory(History& history, uint64_t total, uint64_t lastSlot, uint64_t slot)
{
    uint64_t first = std::max(lastSlot, slot - history.capacity()) + 1;
    for (uint64_t s = first; s <= slot; ++s)
        history.push_front({s, total});
}

// Units per second between the window's start and shifted (the current time
// on the shifted time line), after the history was advanced to its slot.
double rateOf(const History& history, uint64_t current, uint64_t shifted, uint64_t window, uint64_t slotLength)
{
    if (history.empty() || window == 0)
        return 0.0;

    const ut::CounterSample& newest = history.front();
    uint64_t start = window < shifted ? shifted - window : 0;
    uint64_t startSlot = start / slotLength;
    uint64_t totalAtStart;
    if (startSlot >= newest.slot)
    {
        // The window starts within the current slot: between the newest
        // sample and the current total now.
        uint64_t slotStart = newest.slot * slotLength;
        unsigned __int128 grown = current - newest.total;
        totalAtStart = newest.total + uint64_t(grown * (start - slotStart) / (shifted - slotStart));
    }
    else
    {
        size_t i = 1;
        while (i < history.size() && history[i].slot > startSlot)
            ++i;
        if (i == history.size())
            totalAtStart = history.back().total; // starts before the oldest sample
        else
        {
            const ut::CounterSample& older = history[i];
            const ut::CounterSample& newer = history[i - 1];
            unsigned __int128 grown = newer.total - older.total;
            totalAtStart = older.total + uint64_t(grown * (start - older.slot * slotLength) /
                                                  ((newer.slot - older.slot) * slotLength));
        }
    }
    return double(current - totalAtStart) / double(window) * 1000.0;
}

// The capacity, once slot length and capacity are known to be usable.
uint64_t checkedCapacity(uint64_t slotLength, uint64_t capacity)
{
    if (slotLength == 0)
        throw std::invalid_argument("performance counter needs a slot length above 0 ms");
    if (capacity == 0)
        throw std::invalid_argument("performance counter needs a capacity of at least one slot");
    return capacity;
}

} // namespace

namespace ut
{

PerformanceCounter::PerformanceCounter(const std::string& name) : name(name)
{
    PerformanceCounters::add(name, this);
}

PerformanceCounter::~PerformanceCounter()
{
    PerformanceCounters::remove(name, this);
}

bool PerformanceCounters::add(const std::string& name, PerformanceCounter* counter)
{
    bool added;
    {
        auto& r = registry();
        UT_TIMED_LOCK(lock, r.mutex);
        added = r.counters.emplace(name, counter).second;
    }
    if (!added)
        ut::err << "Warning: registering performance counter '" + name + "' failed, counter name already exists.\n";
    return added;
}

PerformanceCounter* PerformanceCounters::get(const std::string& name)
{
    auto& r = registry();
    UT_TIMED_LOCK(lock, r.mutex);
    return r.counters.at(name);
}

void PerformanceCounters::remove(const std::string& name, const PerformanceCounter* counter)
{
    auto& r = registry();
    UT_TIMED_LOCK(lock, r.mutex);
    auto found = r.counters.find(name);
    if (found != r.counters.end() && found->second == counter)
        r.counters.erase(found);
}

// ---- RateCounter

RateCounter::RateCounter(const std::string& name, uint64_t slotLength, uint64_t capacity)
    : PerformanceCounter(name), slotLength(slotLength), capacity(checkedCapacity(slotLength, capacity)),
      history(capacity)
{
}

void RateCounter::advance(uint64_t slot)
{
    uint64_t last = lastSlot.load(std::memory_order_relaxed);
    if (last >= slot)
        return;
    advanceHistory(history, runningTotal.load(), last, slot);
    lastSlot.store(slot, std::memory_order_relaxed);
}

void RateCounter::add(uint64_t amount)
{
    add(amount, nowMs());
}

void RateCounter::add(uint64_t amount, uint64_t now)
{
    uint64_t slot = (now + slotLength * capacity) / slotLength;
    if (lastSlot.load(std::memory_order_relaxed) < slot)
    {
        UT_TIMED_LOCK(lock, mutex);
        advance(slot);
    }
    runningTotal.fetch_add(amount);
}

double RateCounter::rate(uint64_t window)
{
    return rate(window, nowMs());
}

double RateCounter::rate(uint64_t window, uint64_t now)
{
    uint64_t shifted = now + slotLength * capacity;
    UT_TIMED_LOCK(lock, mutex);
    advance(shifted / slotLength);
    return rateOf(history, runningTotal.load(), shifted, window, slotLength);
}

void RateCounter::reset()
{
    UT_TIMED_LOCK(lock, mutex);
    runningTotal.store(0);
    lastSlot.store(0, std::memory_order_relaxed);
    history.clear();
}

// ---- MultiRateCounter

MultiRateCounter::MultiRateCounter(const std::string& name, uint64_t indexCount, uint64_t slotLength,
                                   uint64_t capacity)
    : PerformanceCounter(name), runningTotals(indexCount), slotLength(slotLength), indexCount(indexCount),
      capacity(checkedCapacity(slotLength, capacity))
{
    if (indexCount == 0)
        throw std::invalid_argument("performance counter needs at least one index");
    histories.assign(indexCount, History(capacity));
}

void MultiRateCounter::advance(uint64_t slot)
{
    uint64_t last = lastSlot.load(std::memory_order_relaxed);
    if (last >= slot)
        return;
    for (uint64_t i = 0; i < indexCount; ++i)
        advanceHistory(histories[i], runningTotals[i].load(), last, slot);
    lastSlot.store(slot, std::memory_order_relaxed);
}

void MultiRateCounter::add(uint64_t index, uint64_t amount)
{
    add(index, amount, nowMs());
}

void MultiRateCounter::add(uint64_t index, uint64_t amount, uint64_t now)
{
    uint64_t slot = (now + slotLength * capacity) / slotLength;
    if (lastSlot.load(std::memory_order_relaxed) < slot)
    {
        UT_TIMED_LOCK(lock, mutex);
        advance(slot);
    }
    runningTotals[std::min(index, indexCount - 1)].fetch_add(amount);
}

std::vector<std::pair<uint64_t, double>> MultiRateCounter::rates(uint64_t window)
{
    return rates(window, nowMs());
}

std::vector<std::pair<uint64_t, double>> MultiRateCounter::rates(uint64_t window, uint64_t now)
{
    uint64_t shifted = now + slotLength * capacity;
    std::vector<std::pair<uint64_t, double>> result;
    UT_TIMED_LOCK(lock, mutex);
    advance(shifted / slotLength);
    for (uint64_t i = 0; i < indexCount; ++i)
    {
        if (histories[i].empty())
            continue;
        double rate = rateOf(histories[i], runningTotals[i].load(), shifted, window, slotLength);
        if (rate != 0.0)
            result.emplace_back(i, rate);
    }
    return result;
}

std::vector<std::pair<uint64_t, uint64_t>> MultiRateCounter::totals() const
{
    std::vector<std::pair<uint64_t, uint64_t>> result;
    for (uint64_t i = 0; i < indexCount; ++i)
    {
        uint64_t total = runningTotals[i].load();
        if (total != 0)
            result.emplace_back(i, total);
    }
    return result;
}

namespace dbgi
{

TraceScope::TraceScope(const std::string& name) : name(name)
{
    ringStream << name << '\n';
}

TraceScope::~TraceScope()
{
    ringStream << '~' << name << '\n' << std::flush;
}

} // namespace dbgi

} // namespace ut
