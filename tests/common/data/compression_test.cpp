// Compression of a whole DataStream: signature, zlib stream, pass-through of
// unsigned data and the bounded inflate.
#include "common/data/datastream.h"

#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>

using test::Bytes;
using test::bytesOf;
using test::compressionSignature;
using test::streamOf;

namespace
{

// Inflates what follows the signature with zlib's own one-shot call.
Bytes inflateIndependently(const Bytes& compressed, size_t expectedSize)
{
    Bytes out(expectedSize + 1);
    uLongf outSize = uLongf(out.size());
    int code = uncompress(out.data(), &outSize, compressed.data() + 32, uLong(compressed.size() - 32));
    EXPECT_EQ(code, Z_OK);
    out.resize(outSize);
    return out;
}

// Bytes that compress somewhat but not trivially.
Bytes mixedBytes(size_t size)
{
    Bytes bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i % 7 == 0) ? uint8_t(state >> 24) : uint8_t(i / 1000);
    }
    return bytes;
}

Bytes prefix(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

} // namespace

TEST(Compression, EmptySourceIsSignatureAndEmptyZlibStream)
{
    DataStream source, compressed, back;
    EXPECT_EQ(source.compress(compressed, 1), 0);
    Bytes expected = compressionSignature;
    expected.insert(expected.end(), {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(bytesOf(compressed), expected);
    EXPECT_EQ(compressed.getReadPosition(), 0);
    EXPECT_EQ(compressed.getWritePosition(), 0);

    back << 1;
    EXPECT_EQ(compressed.decompress(back), 0);
    EXPECT_EQ(back.size(), 0u);
}

TEST(Compression, LargeSourceRoundTripsAndInflatesWithPlainZlib)
{
    // Three input pieces of at most 256 KiB.
    const Bytes original = mixedBytes(600000);
    DataStream source = streamOf(original);
    DataStream compressed;
    compressed << std::string("old content is replaced");
    ASSERT_EQ(source.compress(compressed, 1), 0);
    Bytes packed = bytesOf(compressed);
    EXPECT_EQ(prefix(packed, 32), compressionSignature);
    EXPECT_LT(packed.size(), original.size());
    EXPECT_EQ(inflateIndependently(packed, original.size()), original);

    // The read position of the source does not matter.
    compressed.setReadPosition(100);
    DataStream back;
    ASSERT_EQ(compressed.decompress(back), 0);
    EXPECT_EQ(bytesOf(back), original);
    EXPECT_EQ(back.getReadPosition(), 0);
    EXPECT_EQ(back.getWritePosition(), 0);

    // Nor does it for compression.
    source.setReadPosition(5);
    DataStream again;
    ASSERT_EQ(source.compress(again, 1), 0);
    EXPECT_EQ(bytesOf(again), packed);
}

TEST(Compression, DataWithoutSignaturePassesUnchanged)
{
    Bytes almost = prefix(compressionSignature, 31);
    Bytes otherFirstByte = compressionSignature;
    otherFirstByte[0] = 0x30;
    otherFirstByte.push_back(0x78);
    for (const Bytes& bytes : {Bytes{}, almost, otherFirstByte, Bytes{1, 2, 3}})
    {
        DataStream source = streamOf(bytes);
        if (!bytes.empty())
            source.setReadPosition(1);
        DataStream destination = streamOf({9, 9});
        EXPECT_EQ(source.decompress(destination), 0);
        EXPECT_EQ(bytesOf(destination), bytes);
        EXPECT_EQ(destination.getReadPosition(), source.getReadPosition());
        EXPECT_EQ(destination.getWritePosition(), source.getWritePosition());
    }
}

TEST(Compression, DamagedDataFailsAndLeavesACopyOfTheSource)
{
    DataStream plain = streamOf(mixedBytes(5000));
    DataStream good;
    ASSERT_EQ(plain.compress(good, 1), 0);
    Bytes packed = bytesOf(good);

    Bytes truncated = prefix(packed, packed.size() - 10);
    Bytes garbage = compressionSignature;
    garbage.insert(garbage.end(), {0x12, 0x34, 0x56, 0x78, 0x9A});
    Bytes flipped = packed;
    flipped[packed.size() / 2] ^= 0xFF;
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {{"signature alone", compressionSignature},
                          {"truncated", truncated},
                          {"garbage", garbage},
                          {"flipped", flipped}};
    for (const auto& c : cases)
    {
        DataStream source = streamOf(c.bytes);
        DataStream destination;
        EXPECT_EQ(source.decompress(destination), Z_DATA_ERROR) << c.what;
        EXPECT_EQ(bytesOf(destination), c.bytes) << c.what;
        EXPECT_EQ(destination.getWritePosition(), int(c.bytes.size())) << c.what;
    }
}

TEST(Compression, IgnoresBytesAfterTheZlibStream)
{
    DataStream source = streamOf({1, 2, 3, 4});
    DataStream compressed;
    ASSERT_EQ(source.compress(compressed, 1), 0);
    Bytes withTail = bytesOf(compressed);
    withTail.insert(withTail.end(), {'t', 'a', 'i', 'l'});
    DataStream back;
    EXPECT_EQ(streamOf(withTail).decompress(back), 0);
    EXPECT_EQ(bytesOf(back), (Bytes{1, 2, 3, 4}));
}

TEST(Compression, InflatePastTheBoundFailsWithTheSourceCopied)
{
    // A megabyte of zeros packs into a few kilobytes.
    DataStream zeros(1 << 20);
    DataStream compressed;
    ASSERT_EQ(zeros.compress(compressed, 1), 0);
    ASSERT_LT(compressed.size(), 8000u);

    DataStream destination;
    EXPECT_EQ(compressed.decompress(destination, 1000), Z_MEM_ERROR);
    EXPECT_EQ(destination, compressed);
    EXPECT_EQ(compressed.decompress(destination, (1 << 20) - 1), Z_MEM_ERROR);
    EXPECT_EQ(compressed.decompress(destination, 1 << 20), 0);
    EXPECT_EQ(destination, zeros);
}

TEST(Compression, RefusedLevelReturnsZlibCodeAndLeavesDestination)
{
    DataStream source = streamOf({1, 2, 3});
    DataStream destination = streamOf({7});
    EXPECT_EQ(source.compress(destination, 10), Z_STREAM_ERROR);
    EXPECT_EQ(bytesOf(destination), (Bytes{7}));
}

TEST(Compression, WorksInPlace)
{
    const Bytes original = mixedBytes(1000);
    DataStream stream = streamOf(original);
    ASSERT_EQ(stream.compress(stream, 1), 0);
    EXPECT_EQ(prefix(bytesOf(stream), 32), compressionSignature);
    ASSERT_EQ(stream.decompress(stream), 0);
    EXPECT_EQ(bytesOf(stream), original);
}
