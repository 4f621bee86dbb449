#include "common/util/diagnostics/frameratecounter.h"

#include "common/util/timer.h"

#include <utility>

namespace ut
{

FrameRateCounter::FrameRateCounter(std::function<std::int64_t()> clock) : clock(std::move(clock))
{
    if (!this->clock)
        this->clock = &appTimeMs;
}

void FrameRateCounter::tick()
{
    auto now = std::int32_t(clock());
    times.push_back(now);
    while (!times.empty() && std::uint32_t(now) - std::uint32_t(times.front()) >= 1000u)
        times.pop_front();
}

} // namespace ut
