// Byte stream throughput: writing and reading a mix of values beside a plain
// memcpy of the same bytes, and level-1 compression beside zlib's compress2.
#include "common/data/datastream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int recordsPerRun = 10000;

// One record: 4 + 4 + 8 + 12 + 1 + (4 + 10) = 43 bytes.
void writeRecord(DataStream& stream, int i)
{
    stream << i << float(i) * 0.5f << double(i) << glm::vec3(1.0f, 2.0f, float(i)) << (i % 2 == 0)
           << std::string("component!");
}

DataStream filledStream()
{
    DataStream stream;
    for (int i = 0; i < recordsPerRun; ++i)
        writeRecord(stream, i);
    return stream;
}

void StreamWriteMixed(benchmark::State& state)
{
    DataStream stream;
    for (auto _ : state)
    {
        stream.clear();
        for (int i = 0; i < recordsPerRun; ++i)
            writeRecord(stream, i);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(StreamWriteMixed);

void StreamReadMixed(benchmark::State& state)
{
    DataStream stream = filledStream();
    int i = 0;
    float f = 0;
    double d = 0;
    glm::vec3 v;
    bool b = false;
    std::string s;
    for (auto _ : state)
    {
        stream.rewind();
        for (int n = 0; n < recordsPerRun; ++n)
            stream >> i >> f >> d >> v >> b >> s;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(StreamReadMixed);

void MemcpySameBytes(benchmark::State& state)
{
    DataStream stream = filledStream();
    std::vector<unsigned char> target(stream.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), stream.data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()));
}
BENCHMARK(MemcpySameBytes);

void CompressLevel1(benchmark::State& state)
{
    DataStream source = filledStream();
    DataStream destination;
    for (auto _ : state)
    {
        source.compress(destination, 1);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(CompressLevel1);

void ZlibCompress2Level1(benchmark::State& state)
{
    DataStream source = filledStream();
    std::vector<unsigned char> destination(compressBound(uLong(source.size())));
    for (auto _ : state)
    {
        uLongf size = uLongf(destination.size());
        compress2(destination.data(), &size, static_cast<const Bytef*>(source.data()), uLong(source.size()), 1);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(ZlibCompress2Level1);

} // namespace
