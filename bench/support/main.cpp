// The main of every benchmark program.
#include "bench/support/allocator.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    bench::keepFreedMemory();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
