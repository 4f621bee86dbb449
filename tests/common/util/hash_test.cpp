#include "common/util/hash.h"

#include "common/data/datastream.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The reference input of the shared value table: 1 MiB from a fixed mixing sequence.
std::vector<char> referenceInput()
{
    constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
    std::vector<char> data(1 << 20);
    uint64_t a = 9, b = 777;
    for (uint64_t i = 0; i < data.size(); ++i)
    {
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        data[i] = static_cast<char>((b >> 37) & 0xff);
    }
    return data;
}

struct ReferenceRow
{
    size_t offset = 0, len = 0;
    uint64_t city64 = 0, withSeed = 0, withSeeds = 0, low128 = 0, high128 = 0, seededLow128 = 0, seededHigh128 = 0;
    uint32_t city32 = 0;
};

std::vector<ReferenceRow> readReferenceRows()
{
    std::ifstream in(test::sharedTestData("cityhash-v1.1.tsv"));
    std::vector<ReferenceRow> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        ReferenceRow r;
        fields >> std::dec >> r.offset >> r.len >> std::hex >> r.city64 >> r.withSeed >> r.withSeeds >> r.low128 >>
            r.high128 >> r.seededLow128 >> r.seededHigh128 >> r.city32;
        if (!fields)
            ADD_FAILURE() << "unreadable row: " << line;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(CityHash, MatchesReferenceValuesOfEveryFunctionOnEveryRow)
{
    constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
    constexpr uint64_t seed = 1234567;
    const std::vector<char> data = referenceInput();
    const std::vector<ReferenceRow> rows = readReferenceRows();
    ASSERT_EQ(rows.size(), 300u) << test::sharedTestData("cityhash-v1.1.tsv");
    EXPECT_EQ(rows.back().len, data.size());

    for (const ReferenceRow& r : rows)
    {
        ASSERT_LE(r.offset + r.len, data.size());
        const char* p = data.data() + r.offset;
        SCOPED_TRACE(testing::Message() << "offset " << r.offset << " len " << r.len);
        EXPECT_EQ(ut::cityHash64(p, r.len), r.city64);
        EXPECT_EQ(ut::cityHash64WithSeed(p, r.len, seed), r.withSeed);
        EXPECT_EQ(static_cast<uint64_t>(ut::cityHash64WithSeed(static_cast<const void*>(p), r.len, seed).value),
                  r.withSeed);
        EXPECT_EQ(ut::cityHash64WithSeeds(p, r.len, seed, k0), r.withSeeds);
        EXPECT_EQ(ut::cityHash128(p, r.len), std::make_pair(r.low128, r.high128));
        EXPECT_EQ(ut::cityHash128WithSeed(p, r.len, {seed, k0}), std::make_pair(r.seededLow128, r.seededHigh128));
        EXPECT_EQ(ut::cityHash32(p, r.len), r.city32);
    }
}

TEST(CityHash, TextAndByteFormsAgreeAndEmptyTextHashesToZero)
{
    EXPECT_EQ(ut::cityHash64WithSeed(std::string(), 0), Hash64(0));
    const std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(static_cast<uint64_t>(ut::cityHash64WithSeed(text, 0).value),
              ut::cityHash64WithSeed(text.data(), text.size(), 0));
    EXPECT_EQ(static_cast<uint32_t>(Hash32(text).value), ut::cityHash32(text.data(), text.size()));
    EXPECT_EQ(Hash32(std::string()).value, static_cast<int32_t>(ut::cityHash32("", 0)));
}

TEST(Hash64, RunningHashMixesWordsOnlyWhileMoreThanEightBytesRemain)
{
    struct Case
    {
        std::string bytes;
        uint64_t expected;
    };
    const Case cases[] = {
        {"abc", 100384}, {"\xff", UINT64_MAX}, {"abcdefgh", 0x308C4420008ULL}, {"abcdefghi", 0x648BAAC9E80F2E28ULL},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        Hash64 h;
        h.add(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(static_cast<uint64_t>(h.value), c.expected) << c.bytes;
    }

    // A zero-length add changes nothing; splitting the same bytes changes the value.
    Hash64 whole, split;
    whole.add("abcdefghi", 9);
    split.add("abcdefghi", 0);
    split.add("abcdefgh", 8);
    split.add("i", 1);
    EXPECT_NE(whole, split);
}

TEST(Hash64, OrdersAsSignedIntegers)
{
    const Hash64 topBit(INT64_MIN);
    EXPECT_LT(topBit, Hash64());
    EXPECT_GT(Hash64(1), Hash64());
    EXPECT_LT(Hash32(-1), Hash32());
    const std::set<Hash64> ordered = {Hash64(5), topBit, Hash64(-1), Hash64()};
    EXPECT_EQ(ordered.begin()->value, INT64_MIN);
    EXPECT_EQ(ordered.rbegin()->value, 5);
}

TEST(CityHash, StreamFormsHashTheWholeContentWhateverTheReadPosition)
{
    const std::string text = "some bytes of a saved file";
    DataStream stream;
    stream.write(text.data(), static_cast<unsigned>(text.size()));
    int skipped = 0;
    stream >> skipped;
    EXPECT_EQ(ut::cityHash64WithSeed(stream, 0), ut::cityHash64WithSeed(text, 0));
    EXPECT_EQ(ut::cityHash64WithSeed(stream, 7), ut::cityHash64WithSeed(text, 7));
    EXPECT_EQ(Hash32(stream), Hash32(text));
    EXPECT_EQ(ut::cityHash64WithSeed(DataStream(), 0), Hash64(0));
}
