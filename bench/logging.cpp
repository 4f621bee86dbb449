// Hot paths of the diagnostics: an uncontended lock guard against a plain
// lock_guard, a switched-off trace type, and a line into the ring stream.
#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <benchmark/benchmark.h>

#include <mutex>

static void plainLockGuard(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state)
    {
        std::lock_guard lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plainLockGuard);

static void timedLockGuard(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state)
    {
        UT_TIMED_LOCK(lock, mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(timedLockGuard);

static void timedLockGuardTracked(benchmark::State& state)
{
    ut::TrackedMutex<std::mutex> mutex;
    for (auto _ : state)
    {
        UT_TIMED_LOCK(lock, mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(timedLockGuardTracked);

static void switchedOffTrace(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        Log::instance().trace(TraceType::scripting) << "value " << ++value << std::endl;
}
BENCHMARK(switchedOffTrace);

static void ringStreamLine(benchmark::State& state)
{
    for (auto _ : state)
        ut::dbgi::ringStream << "frame marker " << 42 << '\n';
}
BENCHMARK(ringStreamLine);
