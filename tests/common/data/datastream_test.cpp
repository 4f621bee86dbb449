#include "common/data/datastream.h"

#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

using test::Bytes;
using test::bytesOf;
using test::encode;
using test::streamOf;

namespace
{

// Expects the call to throw std::out_of_range with exactly the given text.
template <typename Call>
void expectAccessError(Call call, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected: " << text;
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

struct Pair : Serializable
{
    int a = 0;
    std::string b;
    void serialize(IOutDataStream& out) const override { out << a << b; }
    void deserialize(IInDataStream& in) override { in >> a >> b; }
};

// A writer whose position lies just below the size limit; records nothing.
struct NearlyFullWriter : IOutDataStream
{
    NearlyFullWriter() : IOutDataStream(int(DataStream::maxSize) - 5) {}
    int writes = 0;
    void write(const void*, unsigned) override { ++writes; }
    void* data() override { return nullptr; }
    const void* data() const override { return nullptr; }
};

} // namespace

TEST(DataStream, WritesValuesAsRawLittleEndianBytes)
{
    struct Case
    {
        const char* what;
        Bytes actual;
        Bytes expected;
    };
    const Case cases[] = {
        {"true", encode(true), {0x01}},
        {"false", encode(false), {0x00}},
        {"char", encode(char(-1)), {0xFF}},
        {"unsigned char", encode((unsigned char)0x7A), {0x7A}},
        {"short", encode(short(-2)), {0xFE, 0xFF}},
        {"unsigned short", encode((unsigned short)0x1234), {0x34, 0x12}},
        {"int 1", encode(1), {0x01, 0x00, 0x00, 0x00}},
        {"int -2", encode(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"unsigned", encode(0x01020304u), {0x04, 0x03, 0x02, 0x01}},
        {"long is 64 bits", encode(-2L), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"long long", encode(0x0102030405060708LL), {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"float 1", encode(1.0f), {0x00, 0x00, 0x80, 0x3F}},
        {"double 1", encode(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"string", encode(std::string("abc")), {0x03, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"C string", encode("abc"), {0x03, 0, 0, 0, 0x61, 0x62, 0x63}},
        {"empty string", encode(std::string()), {0, 0, 0, 0}},
        {"ivec2", encode(glm::ivec2(1, -1)), {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"vec3", encode(glm::vec3(1, 0, 1)), {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"dvec2", encode(glm::dvec2(0, 1)), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        // glm::quat takes w first; the stream holds x, y, z, w.
        {"quat", encode(glm::quat(1, 0, 0, 0)), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}},
        {"nested stream", encode(streamOf({0x0A, 0x0B, 0x0C})), {0x03, 0, 0, 0, 0x0A, 0x0B, 0x0C}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;

    EXPECT_EQ(encode(glm::ivec4()).size(), 16u);
    EXPECT_EQ(encode(glm::vec4()).size(), 16u);
    EXPECT_EQ(encode(glm::dvec4()).size(), 32u);
}

TEST(DataStream, ReadsBackWhatWasWrittenInOrder)
{
    DataStream stream;
    Pair pair;
    pair.a = 42;
    pair.b = "x";
    stream << true << char(-3) << (unsigned short)65000 << -7 << 3000000000u << -9000000000LL << 2.5f << -0.125
           << std::string("hello") << glm::ivec3(1, -2, 3) << glm::vec2(0.5f, -1.5f) << glm::dvec3(1e100, -2, 3)
           << glm::quat(0.5f, 1, 2, 3) << pair;

    bool b = false;
    char c = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned u = 0;
    long long ll = 0;
    float f = 0;
    double d = 0;
    std::string s;
    glm::ivec3 iv;
    glm::vec2 v;
    glm::dvec3 dv;
    glm::quat q;
    Pair read;
    stream >> b >> c >> us >> i >> u >> ll >> f >> d >> s >> iv >> v >> dv >> q >> read;

    EXPECT_TRUE(b);
    EXPECT_EQ(c, -3);
    EXPECT_EQ(us, 65000);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 3000000000u);
    EXPECT_EQ(ll, -9000000000LL);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, -0.125);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(iv, glm::ivec3(1, -2, 3));
    EXPECT_EQ(v, glm::vec2(0.5f, -1.5f));
    EXPECT_EQ(dv, glm::dvec3(1e100, -2, 3));
    EXPECT_EQ(q, glm::quat(0.5f, 1, 2, 3));
    EXPECT_EQ(read.a, 42);
    EXPECT_EQ(read.b, "x");
    EXPECT_EQ(stream.remaining(), 0u);
    EXPECT_EQ(uint64_t(stream.getReadPosition()), stream.size());
}

TEST(DataStream, ReadsAnyNonZeroByteAsTrue)
{
    DataStream stream = streamOf({0x02, 0x00, 0x80});
    bool a = false, b = true, c = false;
    stream >> a >> b >> c;
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

TEST(DataStream, ReadBeyondTheEndThrowsAndChangesNothing)
{
    DataStream empty;
    int value = 17;
    expectAccessError([&] { empty >> value; },
                      "DataStream access error: Accessed data exceeds buffer size: 0, offset: 0, access size: 4");
    EXPECT_EQ(value, 17);

    DataStream stream = streamOf({1, 2, 3, 4, 5});
    stream >> value;
    EXPECT_EQ(value, 0x04030201);
    unsigned char last = 0;
    stream >> last;
    EXPECT_EQ(last, 5);
    stream.read(nullptr, 0); // a read of nothing at the end succeeds
    expectAccessError([&] { stream >> last; },
                      "DataStream access error: Accessed data exceeds buffer size: 5, offset: 5, access size: 1");
    EXPECT_EQ(last, 5);
    EXPECT_EQ(stream.getReadPosition(), 5);

    // A partial value at the end is not consumed either.
    stream.rewind();
    unsigned char first = 0;
    stream >> first;
    long long wide = 3;
    expectAccessError([&] { stream >> wide; },
                      "DataStream access error: Accessed data exceeds buffer size: 5, offset: 1, access size: 8");
    EXPECT_EQ(wide, 3);
    EXPECT_EQ(stream.getReadPosition(), 1);
}

TEST(DataStream, RefusesForgedStringCountWithoutAllocatingIt)
{
    // Claims a 4 GiB string; the count is tested before anything is allocated.
    DataStream stream = streamOf({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    std::string text;
    expectAccessError(
        [&] { stream >> text; },
        "DataStream access error: Accessed data exceeds buffer size: 6, offset: 4, access size: 4294967295");

    DataStream shortByOne = streamOf({0x03, 0, 0, 0, 'a', 'b'});
    expectAccessError([&] { shortByOne >> text; },
                      "DataStream access error: Accessed data exceeds buffer size: 6, offset: 4, access size: 3");
}

TEST(DataStream, WritesLongStringWithItsFullCount)
{
    DataStream stream;
    stream << std::string(70000, 'q');
    Bytes bytes = bytesOf(stream);
    ASSERT_EQ(bytes.size(), 70004u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x70, 0x11, 0x01, 0x00}));
    std::string back;
    stream >> back;
    EXPECT_EQ(back, std::string(70000, 'q'));
}

TEST(DataStream, PositionSettersRequireAPositionInsideTheBuffer)
{
    DataStream empty;
    EXPECT_THROW(empty.setReadPosition(0), std::invalid_argument);
    EXPECT_THROW(empty.setWritePosition(0), std::invalid_argument);

    DataStream stream = streamOf({1, 2, 3});
    try
    {
        stream.setReadPosition(3);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Read Position must be smaller than the buffer size");
    }
    try
    {
        stream.setWritePosition(3);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Write Position must be smaller than the buffer size");
    }
    EXPECT_EQ(stream.getWritePosition(), 3);

    stream.setReadPosition(2);
    unsigned char byte = 0;
    stream >> byte;
    EXPECT_EQ(byte, 3);
}

TEST(DataStream, WriteBelowTheEndOverwritesWithoutGrowing)
{
    DataStream stream = streamOf({1, 2, 3, 4});
    stream.setWritePosition(1);
    stream << (unsigned char)9;
    EXPECT_EQ(bytesOf(stream), (Bytes{1, 9, 3, 4}));

    // Past the end the buffer grows just enough.
    stream.setWritePosition(3);
    stream << (unsigned short)0x0605;
    EXPECT_EQ(bytesOf(stream), (Bytes{1, 9, 3, 5, 6}));
}

TEST(DataStream, ReadAndWritePositionsMoveIndependently)
{
    DataStream stream;
    stream << 1 << 2;
    EXPECT_EQ(stream.getReadPosition(), 0);
    EXPECT_EQ(stream.getWritePosition(), 8);
    int a = 0;
    stream >> a;
    stream << 3;
    int b = 0, c = 0;
    stream >> b >> c;
    EXPECT_EQ(a + b + c, 6);
    EXPECT_EQ(stream.getWritePosition(), 12);
}

TEST(DataStream, NestedStreamReadsBackWithPositionsZero)
{
    DataStream inner = streamOf({0x0A, 0x0B, 0x0C});
    unsigned char skipped = 0;
    inner >> skipped;

    DataStream outer;
    outer << inner << 5;
    DataStream back = streamOf({9, 9, 9, 9, 9, 9, 9});
    back.setReadPosition(2);
    int after = 0;
    outer >> back >> after;
    EXPECT_EQ(bytesOf(back), (Bytes{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(back.getReadPosition(), 0);
    EXPECT_EQ(back.getWritePosition(), 0);
    EXPECT_EQ(after, 5);

    DataStream forged = streamOf({0x04, 0, 0, 0, 1, 2, 3});
    expectAccessError([&] { forged >> back; },
                      "DataStream access error: Accessed data exceeds buffer size: 7, offset: 4, access size: 4");
}

TEST(DataStream, CopiesCarryPositionsAndCompareByBytesAlone)
{
    DataStream a = streamOf({1, 2, 3});
    unsigned char byte = 0;
    a >> byte;
    DataStream b = a;
    EXPECT_EQ(b.getReadPosition(), 1);
    EXPECT_EQ(b.getWritePosition(), 3);
    b.rewind();
    EXPECT_TRUE(a == b);
    b << (unsigned char)9; // overwrites the first byte
    EXPECT_TRUE(a != b);

    DataStream c;
    c = a;
    DataStream& same = c;
    c = same;
    EXPECT_EQ(bytesOf(c), (Bytes{1, 2, 3}));
    EXPECT_EQ(c.getReadPosition(), 1);
}

TEST(DataStream, MovedFromStreamIsEmptyAndWritableAgain)
{
    DataStream source = streamOf({1, 2, 3});
    DataStream target = std::move(source);
    EXPECT_EQ(bytesOf(target), (Bytes{1, 2, 3}));
    EXPECT_EQ(target.getWritePosition(), 3);
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.getWritePosition(), 0);
    EXPECT_EQ(source.getReadPosition(), 0);
    source << (unsigned char)7;
    EXPECT_EQ(bytesOf(source), (Bytes{7}));

    DataStream assigned;
    assigned = std::move(target);
    EXPECT_EQ(bytesOf(assigned), (Bytes{1, 2, 3}));
    EXPECT_EQ(target.size(), 0u);
    target << (unsigned char)8;
    EXPECT_EQ(bytesOf(target), (Bytes{8}));
}

TEST(DataStream, ResizeAndClearResetPositions)
{
    DataStream sized(4);
    EXPECT_EQ(bytesOf(sized), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(sized.getWritePosition(), 0);

    DataStream stream = streamOf({1, 2, 3});
    stream.resize(5);
    EXPECT_EQ(bytesOf(stream), (Bytes{1, 2, 3, 0, 0}));
    EXPECT_EQ(stream.getWritePosition(), 0);
    stream.resize(1);
    EXPECT_EQ(bytesOf(stream), (Bytes{1}));
    stream.clear();
    EXPECT_EQ(stream.size(), 0u);
    stream << (unsigned char)4;
    EXPECT_EQ(bytesOf(stream), (Bytes{4}));
}

TEST(DataStream, WriteThatWouldReachTwoGibibytesThrowsBeforeWritingAnything)
{
    NearlyFullWriter writer;
    EXPECT_THROW(writer << std::string("abcd"), std::length_error); // 4 + 4 bytes
    DataStream nested = streamOf({1, 2});
    EXPECT_THROW(writer << nested, std::length_error);
    EXPECT_EQ(writer.writes, 0);
    writer << 1; // 4 bytes still fit
    EXPECT_EQ(writer.writes, 1);

    EXPECT_THROW(DataStream(unsigned(DataStream::maxSize) + 1), std::length_error);
}

namespace
{

void expectNear(const Matrix& actual, const Matrix& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "column " << c << " row " << r;
}

Matrix roundTrip(const Matrix& m)
{
    DataStream stream;
    stream << m;
    EXPECT_EQ(stream.size(), 28u);
    Matrix back = scale(glm::vec3(7));
    stream >> back;
    return back;
}

} // namespace

TEST(DataStream, MatrixIsTranslationThenUnitQuaternion)
{
    EXPECT_EQ(encode(translate(glm::vec3(1, 2, 3))),
              (Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));

    Matrix rigid = rotate(translate(glm::vec3(-4, 0.5f, 9)), 1.2f, glm::vec3(1, 2, -0.5f));
    rigid = rotate(rigid, 0.3f, 2.9f, -1.0f);
    expectNear(roundTrip(rigid), rigid);
    // A half turn exercises the branches of the quaternion extraction.
    expectNear(roundTrip(rotate(3.14159265f, glm::vec3(0, 1, 0))), rotate(3.14159265f, glm::vec3(0, 1, 0)));
}

TEST(DataStream, MatrixLosesItsScaleButKeepsRotationAndTranslation)
{
    const glm::vec3 position(5, 6, 7);
    for (float factor : {2.0f, 0.25f})
    {
        Matrix scaled = scale(glm::vec3(factor));
        scaled.setPosition(position);
        expectNear(roundTrip(scaled), translate(position));

        Matrix rotation = rotate(0.7f, glm::vec3(0, 0, 1));
        Matrix rotatedAndScaled = scale(rotation, glm::vec3(factor));
        rotatedAndScaled.setPosition(position);
        Matrix expected = rotation;
        expected.setPosition(position);
        expectNear(roundTrip(rotatedAndScaled), expected);
    }
}

TEST(DataStream, ZeroQuaternionInStoredDataReadsAsNoRotation)
{
    DataStream stream;
    stream << 1.0f << 2.0f << 3.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    Matrix m = rotate(1.0f, glm::vec3(1, 0, 0));
    stream >> m;
    expectNear(m, translate(glm::vec3(1, 2, 3)));
}

TEST(DataStream, ScramblingIsUndoneWithTheSameKeysInAnyOrder)
{
    const std::vector<ut::uuid> keys = {ut::uuid("00112233-4455-6677-8899-aabbccddeeff"),
                                        ut::uuid("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")};
    Bytes original;
    for (int i = 0; i < 35; ++i)
        original.push_back(uint8_t(i * 11));
    DataStream stream = streamOf(original);
    stream.setReadPosition(20);
    stream.scramble(keys);
    Bytes scrambled = bytesOf(stream);
    EXPECT_EQ(scrambled[0], uint8_t(original[0] ^ 0x00 ^ 0x0f));
    EXPECT_EQ(scrambled[17], uint8_t(original[17] ^ 0x11 ^ 0x1e));
    EXPECT_EQ(stream.getReadPosition(), 20);

    DataStream unscrambled = stream;
    unscrambled.unscramble(keys);
    EXPECT_EQ(bytesOf(unscrambled), original);
    stream.scramble({keys[1], keys[0]});
    EXPECT_EQ(bytesOf(stream), original);
}

TEST(DataStream, SplitCutsEveryByteIntoPiecesOfTheGivenSize)
{
    DataStream stream = test::streamOf({1, 2, 3, 4, 5, 6, 7});
    unsigned char skipped = 0;
    stream >> skipped; // the read position does not matter

    std::vector<DataStream> pieces(1, test::streamOf({9}));
    ASSERT_TRUE(stream.split(pieces, 3));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(test::bytesOf(pieces[0]), (test::Bytes{1, 2, 3}));
    EXPECT_EQ(test::bytesOf(pieces[2]), (test::Bytes{7}));
    EXPECT_EQ(pieces[1].getReadPosition(), 0);
    EXPECT_EQ(pieces[1].getWritePosition(), 0);

    DataStream three = test::streamOf({1, 2, 3});
    ASSERT_TRUE(three.split(pieces, 1));
    EXPECT_EQ(pieces.size(), 3u);

    // A stream that fits one piece is not cut, and the vector stays as it was.
    EXPECT_FALSE(three.split(pieces, 3));
    EXPECT_FALSE(DataStream().split(pieces, 0));
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_THROW(three.split(pieces, 0), std::invalid_argument);
}

TEST(DataStream, ConcatenateJoinsPiecesInOrder)
{
    DataStream stream = test::streamOf({0xEE});
    stream.concatenate({test::streamOf({1, 2}), DataStream(), test::streamOf({3})});
    EXPECT_EQ(test::bytesOf(stream), (test::Bytes{1, 2, 3}));
    EXPECT_EQ(stream.getReadPosition(), 0);
    EXPECT_EQ(stream.getWritePosition(), 0);

    std::vector<DataStream> pieces;
    DataStream original = test::streamOf({1, 2, 3, 4, 5});
    ASSERT_TRUE(original.split(pieces, 2));
    DataStream joined;
    joined.concatenate(pieces);
    EXPECT_EQ(joined, original);

    joined.concatenate({});
    EXPECT_EQ(joined.size(), 0u);
}
