#pragma once

// Measuring the project's path beside its reference in one benchmark: both run
// in every iteration, one after the other, so that they see the same load of a
// shared machine.
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench
{

// Runs reference() then project() once per iteration. Register the benchmark
// with ->UseManualTime(): its time is the project's. Counters: "ns_per_item"
// (the project's time per item), "reference_ns_per_item" and "ratio" (project
// time over reference time; below 1 the project is faster).
template <typename Project, typename Reference>
void runPair(benchmark::State& state, double itemsPerIteration, Project&& project, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    double projectSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        reference();
        const auto between = Clock::now();
        project();
        const auto end = Clock::now();
        const double projectTime = std::chrono::duration<double>(end - between).count();
        projectSeconds += projectTime;
        referenceSeconds += std::chrono::duration<double>(between - start).count();
        state.SetIterationTime(projectTime);
    }
    const double items = itemsPerIteration * double(state.iterations());
    if (items > 0.0 && referenceSeconds > 0.0)
    {
        state.counters["ns_per_item"] = 1e9 * projectSeconds / items;
        state.counters["reference_ns_per_item"] = 1e9 * referenceSeconds / items;
        state.counters["ratio"] = projectSeconds / referenceSeconds;
    }
}

} // namespace bench
