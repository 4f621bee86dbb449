#pragma once

// The main of a benchmark program that measures series: heap trimming off (else
// the page faults of returning memory to the system drown the figures), then
// the usual console output, and at the end, for every family registered with
// a name starting "Series", the log-log slope of its time over its argument
// (least squares over the medians of the repetitions), in processor time.

#include "bench/support/allocator.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench
{

// The calling thread's processor time, as a clock: on a machine shared with
// other work, wall time counts the waits for a core too.
struct ThreadCpuClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(rep(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

class SeriesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const std::string& family = run.run_name.function_name;
            if (run.run_type != Run::RT_Iteration || run.error_occurred || family.rfind("Series", 0) != 0)
                continue;
            const std::string& args = run.run_name.args;
            double n = std::atof(args.substr(0, args.find('/')).c_str());
            times[family][n].push_back(run.GetAdjustedCPUTime());
        }
    }

    void printSlopes() const
    {
        for (const auto& [family, points] : times)
        {
            if (points.size() < 2)
                continue;
            double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
            std::printf("%s:", family.c_str());
            for (const auto& [n, samples] : points)
            {
                std::vector<double> sorted = samples;
                std::sort(sorted.begin(), sorted.end());
                double median = sorted[sorted.size() / 2];
                if (sorted.size() % 2 == 0)
                    median = 0.5 * (median + sorted[sorted.size() / 2 - 1]);
                std::printf(" %g:%.4g", n, median);
                double x = std::log(n), y = std::log(median);
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
                count += 1;
            }
            double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
            std::printf("  log-log slope %.3f\n", slope);
        }
    }

private:
    std::map<std::string, std::map<double, std::vector<double>>> times;
};

inline int runWithSeries(int argc, char** argv)
{
    keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SeriesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSlopes();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
