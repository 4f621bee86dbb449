// Byte stream throughput, each path beside a plain reference in the same run:
// values written and read one at a time beside per-value memcpy into and out
// of a preallocated buffer, and level-1 compression beside zlib's compress2.
#include "bench/support/pair.h"
#include "common/data/datastream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The bulk row: ints, then floats, then short strings.
constexpr int intCount = 1000000;
constexpr int floatCount = 1000000;
constexpr int stringCount = 100000;

const std::vector<std::string>& shortStrings()
{
    static const std::vector<std::string> strings = [] {
        std::vector<std::string> made;
        made.reserve(stringCount);
        for (int i = 0; i < stringCount; ++i)
            made.push_back("block " + std::to_string(i % 5000));
        return made;
    }();
    return strings;
}

std::size_t bulkBytes()
{
    std::size_t total = std::size_t(intCount) * 4 + std::size_t(floatCount) * 4;
    for (const std::string& s : shortStrings())
        total += 4 + s.size();
    return total;
}

// What a read pass produced, so that no read can be left out.
struct Sink
{
    int64_t ints = 0;
    double floats = 0.0;
    std::size_t characters = 0;
};

// A preallocated buffer written and read one value at a time with memcpy: the
// least any stream can do for the same bytes.
class PlainBuffer
{
public:
    explicit PlainBuffer(std::size_t size) : bytes(size) {}

    template <typename T>
    void put(const T& value)
    {
        std::memcpy(bytes.data() + position, &value, sizeof(T));
        position += sizeof(T);
    }
    void put(const std::string& value)
    {
        const auto count = uint32_t(value.size());
        put(count);
        std::memcpy(bytes.data() + position, value.data(), count);
        position += count;
    }
    template <typename T>
    void get(T& value)
    {
        std::memcpy(&value, bytes.data() + position, sizeof(T));
        position += sizeof(T);
    }
    void get(std::string& value)
    {
        uint32_t count = 0;
        get(count);
        value.assign(reinterpret_cast<const char*>(bytes.data()) + position, count);
        position += count;
    }
    void rewind() { position = 0; }
    unsigned char* data() { return bytes.data(); }

private:
    std::vector<unsigned char> bytes;
    std::size_t position = 0;
};

template <typename Stream>
void writeBulk(Stream& stream)
{
    for (int i = 0; i < intCount; ++i)
        stream.put(i);
    for (int i = 0; i < floatCount; ++i)
        stream.put(float(i) * 0.25f);
    for (const std::string& s : shortStrings())
        stream.put(s);
}

template <typename Stream>
void readBulk(Stream& stream, Sink& sink)
{
    int i = 0;
    float f = 0.0f;
    std::string s;
    for (int n = 0; n < intCount; ++n)
    {
        stream.get(i);
        sink.ints += i;
    }
    for (int n = 0; n < floatCount; ++n)
    {
        stream.get(f);
        sink.floats += f;
    }
    for (int n = 0; n < stringCount; ++n)
    {
        stream.get(s);
        sink.characters += s.size();
    }
}

// The stream through its operators, as game code uses it.
struct StreamAdapter
{
    DataStream& stream;
    template <typename T>
    void put(const T& value)
    {
        stream << value;
    }
    template <typename T>
    void get(T& value)
    {
        stream >> value;
    }
};

// Bulk row: write then read every value.
void StreamWriteThenRead(benchmark::State& state)
{
    DataStream stream;
    PlainBuffer plain(bulkBytes());
    Sink streamSink, plainSink;
    bench::runPair(
        state, intCount + floatCount + stringCount,
        [&] {
            stream.clear();
            StreamAdapter adapter{stream};
            writeBulk(adapter);
            stream.rewind();
            readBulk(adapter, streamSink);
            benchmark::DoNotOptimize(streamSink);
        },
        [&] {
            plain.rewind();
            writeBulk(plain);
            plain.rewind();
            readBulk(plain, plainSink);
            benchmark::DoNotOptimize(plainSink);
        });
}
BENCHMARK(StreamWriteThenRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void StreamWrite(benchmark::State& state)
{
    DataStream stream;
    PlainBuffer plain(bulkBytes());
    bench::runPair(
        state, intCount + floatCount + stringCount,
        [&] {
            stream.clear();
            StreamAdapter adapter{stream};
            writeBulk(adapter);
            benchmark::DoNotOptimize(stream.data());
            benchmark::ClobberMemory();
        },
        [&] {
            plain.rewind();
            writeBulk(plain);
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(StreamWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

void StreamRead(benchmark::State& state)
{
    DataStream stream;
    StreamAdapter adapter{stream};
    writeBulk(adapter);
    PlainBuffer plain(bulkBytes());
    writeBulk(plain);
    Sink streamSink, plainSink;
    bench::runPair(
        state, intCount + floatCount + stringCount,
        [&] {
            stream.rewind();
            readBulk(adapter, streamSink);
            benchmark::DoNotOptimize(streamSink);
        },
        [&] {
            plain.rewind();
            readBulk(plain, plainSink);
            benchmark::DoNotOptimize(plainSink);
        });
}
BENCHMARK(StreamRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mixed records as components write them: 4 + 4 + 8 + 12 + 1 + (4 + 10) = 43 bytes.
constexpr int recordsPerRun = 10000;
constexpr std::size_t recordBytes = 43;
const std::string recordText = "component!";

void writeRecord(DataStream& stream, int i)
{
    stream << i << float(i) * 0.5f << double(i) << glm::vec3(1.0f, 2.0f, float(i)) << (i % 2 == 0) << recordText;
}

void writeRecord(PlainBuffer& plain, int i)
{
    plain.put(i);
    plain.put(float(i) * 0.5f);
    plain.put(double(i));
    const glm::vec3 v(1.0f, 2.0f, float(i));
    const float components[3] = {v.x, v.y, v.z};
    plain.put(components);
    plain.put(static_cast<unsigned char>(i % 2 == 0 ? 1 : 0));
    plain.put(recordText);
}

void readRecord(DataStream& stream, Sink& sink, std::string& s)
{
    int i = 0;
    float f = 0;
    double d = 0;
    glm::vec3 v;
    bool b = false;
    stream >> i >> f >> d >> v >> b >> s;
    sink.ints += i + int(b);
    sink.floats += f + d + v.z;
    sink.characters += s.size();
}

void readRecord(PlainBuffer& plain, Sink& sink, std::string& s)
{
    int i = 0;
    float f = 0;
    double d = 0;
    float components[3];
    unsigned char b = 0;
    plain.get(i);
    plain.get(f);
    plain.get(d);
    plain.get(components);
    const glm::vec3 v(components[0], components[1], components[2]);
    plain.get(b);
    plain.get(s);
    sink.ints += i + int(b != 0);
    sink.floats += f + d + v.z;
    sink.characters += s.size();
}

void StreamWriteMixed(benchmark::State& state)
{
    DataStream stream;
    PlainBuffer plain(recordsPerRun * recordBytes);
    bench::runPair(
        state, recordsPerRun,
        [&] {
            stream.clear();
            for (int i = 0; i < recordsPerRun; ++i)
                writeRecord(stream, i);
            benchmark::DoNotOptimize(stream.data());
            benchmark::ClobberMemory();
        },
        [&] {
            plain.rewind();
            for (int i = 0; i < recordsPerRun; ++i)
                writeRecord(plain, i);
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(StreamWriteMixed)->UseManualTime();

void StreamReadMixed(benchmark::State& state)
{
    DataStream stream;
    PlainBuffer plain(recordsPerRun * recordBytes);
    for (int i = 0; i < recordsPerRun; ++i)
    {
        writeRecord(stream, i);
        writeRecord(plain, i);
    }
    Sink streamSink, plainSink;
    std::string streamText, plainText;
    bench::runPair(
        state, recordsPerRun,
        [&] {
            stream.rewind();
            for (int n = 0; n < recordsPerRun; ++n)
                readRecord(stream, streamSink, streamText);
            benchmark::DoNotOptimize(streamSink);
        },
        [&] {
            plain.rewind();
            for (int n = 0; n < recordsPerRun; ++n)
                readRecord(plain, plainSink, plainText);
            benchmark::DoNotOptimize(plainSink);
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(StreamReadMixed)->UseManualTime();

DataStream filledStream()
{
    DataStream stream;
    for (int i = 0; i < recordsPerRun; ++i)
        writeRecord(stream, i);
    return stream;
}

void CompressLevel1(benchmark::State& state)
{
    const DataStream source = filledStream();
    DataStream destination;
    std::vector<unsigned char> plainDestination(compressBound(uLong(source.size())));
    bench::runPair(
        state, double(source.size()),
        [&] {
            source.compress(destination, 1);
            benchmark::DoNotOptimize(destination.data());
        },
        [&] {
            uLongf size = uLongf(plainDestination.size());
            compress2(plainDestination.data(), &size, static_cast<const Bytef*>(source.data()), uLong(source.size()),
                      1);
            benchmark::DoNotOptimize(plainDestination.data());
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(CompressLevel1)->UseManualTime();

} // namespace
