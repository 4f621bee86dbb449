// The main of every benchmark program.
#include "bench/support/allocator.h"

int main(int argc, char** argv)
{
    bench::keepFreedMemory();
    return bench::runBenchmarks(argc, argv);
}
