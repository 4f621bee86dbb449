// Splitting a chat line full of colour marks, beside a plain scan of the same
// line for the marks as the baseline.
#include "common/util/textfragment.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string distinctMarks(int count)
{
    std::string line;
    for (int i = 0; i < count; ++i)
    {
        char mark[24];
        std::snprintf(mark, sizeof(mark), "\\c(ff%06x)x", i);
        line += mark;
    }
    return line;
}

void BM_FindMarks(benchmark::State& state)
{
    std::string line = distinctMarks(int(state.range(0)));
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = line.find("\\c("); i != std::string::npos; i = line.find("\\c(", i + 1))
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

void BM_SplitColorMarkup(benchmark::State& state)
{
    TextFragment fragment(distinctMarks(int(state.range(0))));
    for (auto _ : state)
    {
        std::vector<TextFragment> out;
        splitColorMarkup(out, fragment);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_FindMarks)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitColorMarkup)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
