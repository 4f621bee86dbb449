#include "common/util/uuid.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_set>

namespace
{

void expectInvalid(const std::string& text)
{
    try
    {
        ut::uuid id(text);
        ADD_FAILURE() << "parsed '" << text << "' as " << id;
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "invalid uuid string") << text;
    }
}

} // namespace

TEST(Uuid, NilIsTheSmallestAndHashesToTheKnownValue)
{
    const ut::uuid nil;
    EXPECT_TRUE(nil.isNil());
    EXPECT_EQ(nil.toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(nil.hash(), 0xf3b95195c79f012fULL);
    EXPECT_EQ(std::hash<ut::uuid>()(nil), 0xf3b95195c79f012fULL);
    const ut::uuid one(0, 1ULL << 56);
    EXPECT_FALSE(one.isNil());
    EXPECT_LT(nil, one);
}

TEST(Uuid, BracedDashedAndPlainTextsParseAlike)
{
    const ut::uuid expected(std::string("00112233-4455-6677-8899-aabbccddeeff"));
    EXPECT_EQ(expected.toString(), "00112233-4455-6677-8899-aabbccddeeff");
    for (const char* text : {"{00112233-4455-6677-8899-AABBCCddeeff}", "00112233445566778899AABBCCddeeff",
                             "{00112233445566778899aabbccddeeff}", "00112233-4455-6677-8899-aabbccddeeffXYZ",
                             "{00112233-4455-6677-8899-aabbccddeeff}tail"})
        EXPECT_EQ(ut::uuid(std::string(text)), expected) << text;
}

TEST(Uuid, NonHexDigitsReadAs255)
{
    // As a high digit the byte becomes 0xF0 plus the low digit; as a low digit 0xFF.
    const ut::uuid id(std::string("x1234567-89ab-cdef-0123-45678z9abcde"));
    EXPECT_EQ(id.data[0], 0xF1);
    EXPECT_EQ(id.data[11], 0x67);
    EXPECT_EQ(id.data[12], 0xFF);
    EXPECT_EQ(id.data[13], 0x9a);
}

TEST(Uuid, RefusesMalformedTexts)
{
    for (const char* text : {"", "{", "00112233-44556677-8899-aabbccddeeff", "00112233-4455-6677-8899-aabbccddeef",
                             "00112233445566778899aabbccddeef", "{00112233445566778899aabbccddeeff",
                             "{00112233-4455-6677-8899-aabbccddeeff]", "00112233-4455-6677-8899aabbccddeeff"})
        expectInvalid(text);
}

TEST(Uuid, WordsReadLittleEndian)
{
    const ut::uuid id(std::string("01000000-0000-0000-0200-000000000000"));
    EXPECT_EQ(id.firstWord(), 1u);
    EXPECT_EQ(id.secondWord(), 2u);
    EXPECT_EQ(ut::uuid(1, 2), id);
    const ut::uuid big(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    EXPECT_EQ(big.toString(), "efcdab89-6745-2301-1032-547698badcfe");
}

TEST(Uuid, OrdersBytesAsUnsignedWithByteZeroFirst)
{
    const ut::uuid low(std::string("7f000000-0000-0000-0000-0000000000ff"));
    const ut::uuid high(std::string("80000000-0000-0000-0000-000000000000"));
    EXPECT_LT(low, high);
    EXPECT_GT(high, low);
    EXPECT_LE(low, low);
    EXPECT_GE(high, low);
    EXPECT_NE(low, high);
    const ut::uuid lastByte(std::string("00000000-0000-0000-0000-000000000080"));
    EXPECT_GT(lastByte, ut::uuid(std::string("00000000-0000-0000-0000-00000000007f")));
}

TEST(Uuid, RandomUuidsCarryVersionFourAndTheRfcVariant)
{
    std::set<ut::uuid> seen;
    for (int i = 0; i < 200; ++i)
    {
        const ut::uuid id = ut::uuid::random();
        const std::string text = id.toString();
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(id);
    }
    // A second thread's generator is seeded on its own.
    std::thread(
        [&seen]
        {
            for (int i = 0; i < 200; ++i)
                seen.insert(ut::uuid::random());
        })
        .join();
    EXPECT_EQ(seen.size(), 400u);
}

TEST(Uuid, StreamFormIsSixteenRawBytes)
{
    const ut::uuid id(std::string("00112233-4455-6677-8899-aabbccddeeff"));
    DataStream stream;
    stream << id;
    ASSERT_EQ(stream.size(), 16u);
    EXPECT_EQ(static_cast<const unsigned char*>(stream.data())[0], 0x00);
    EXPECT_EQ(static_cast<const unsigned char*>(stream.data())[15], 0xff);
    ut::uuid back;
    stream >> back;
    EXPECT_EQ(back, id);
    EXPECT_THROW(stream >> back, std::out_of_range);
}

TEST(Uuid, TextStreamFollowsCaseWidthAndFill)
{
    const ut::uuid id(std::string("00112233-4455-6677-8899-aabbccddeeff"));
    EXPECT_EQ(ut::toString(id), id.toString());

    std::ostringstream upper;
    upper << std::uppercase << id << ' ' << 7;
    EXPECT_EQ(upper.str(), "00112233-4455-6677-8899-AABBCCDDEEFF 7");

    std::ostringstream padded;
    padded << std::setfill('*') << std::setw(38) << std::right << id << '|' << std::setw(3) << 5;
    EXPECT_EQ(padded.str(), "**00112233-4455-6677-8899-aabbccddeeff|**5");
    std::ostringstream left;
    left << std::setw(37) << std::left << id << '|';
    EXPECT_EQ(left.str(), "00112233-4455-6677-8899-aabbccddeeff |");
}
