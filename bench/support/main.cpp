// The main of every benchmark program.
#include <benchmark/benchmark.h>
#include <malloc.h>

int main(int argc, char** argv)
{
    // Freed memory stays with the process. Returning it to the system (heap
    // trimming, or unmapping a large block on free) makes the next allocation
    // fault its pages in again, and on a virtual machine those faults outweigh
    // the work measured. Setting the trim threshold also freezes the mmap
    // threshold at its 128 KiB default, so large blocks are kept on the heap
    // explicitly as well.
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
