#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace bench
{

// Freed memory stays with the process. Returning it to the system (heap
// trimming, or unmapping a large block on free) makes the next allocation
// fault its pages in again, and on a virtual machine those faults outweigh
// the work measured. Setting the trim threshold also freezes the mmap
// threshold at its 128 KiB default, so large blocks are kept on the heap
// explicitly as well. Every benchmark main calls this first.
inline void keepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

// Runs the benchmarks named on the command line with the console output.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
