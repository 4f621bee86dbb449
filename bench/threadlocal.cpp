// The cached path of a per-thread holder beside a plain thread_local value:
// after a thread's first call, reaching its instance should cost no more
// than a pointer read and a test.
#include "common/util/work/threadlocal.h"

#include <benchmark/benchmark.h>

namespace
{

struct Counter
{
    long value = 0;
};

Counter* holderCounter()
{
    static ut::ThreadLocalInitializer<Counter> storage;
    thread_local Counter* cached = nullptr;
    return storage.getOrInitialize(cached).get();
}

Counter* plainCounter()
{
    thread_local Counter counter;
    return &counter;
}

void PlainThreadLocal(benchmark::State& state)
{
    for (auto _ : state)
    {
        Counter* counter = plainCounter();
        benchmark::DoNotOptimize(++counter->value);
    }
}
BENCHMARK(PlainThreadLocal)->ThreadRange(1, 4);

void HolderCachedPath(benchmark::State& state)
{
    for (auto _ : state)
    {
        Counter* counter = holderCounter();
        benchmark::DoNotOptimize(++counter->value);
    }
}
BENCHMARK(HolderCachedPath)->ThreadRange(1, 4);

} // namespace
