#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace ut
{

// Counts how many times an event happened during the last second: the client
// ticks it once a frame and shows the count as its frames per second. Not
// synchronised; one thread ticks and reads it.
class FrameRateCounter
{
public:
    // The clock gives milliseconds (ut::appTimeMs unless a test hands in its own).
    explicit FrameRateCounter(std::function<std::int64_t()> clock = {});

    // Records the current time and drops the times 1000 ms old or older.
    void tick();
    // The events of the last second, the latest included.
    std::uint64_t count() const { return times.size(); }

private:
    std::function<std::int64_t()> clock;
    // Milliseconds, kept in 32 bits; ages are taken modulo 2^32 so the counter
    // keeps working when the value wraps after about 24.8 days.
    std::deque<std::int32_t> times;
};

} // namespace ut
