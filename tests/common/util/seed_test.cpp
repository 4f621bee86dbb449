#include "common/util/seed.h"

#include "common/data/datastream.h"
#include "common/util/hash.h"
#include "common/util/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(Seed, FromTextIsTheTextsCityHash)
{
    EXPECT_EQ(Seed(std::string()).value, 0);
    EXPECT_EQ(Seed(std::string("Quelsar")).value, ut::cityHash64WithSeed(std::string("Quelsar"), 0).value);
    EXPECT_NE(Seed(std::string("a")).value, Seed(std::string("b")).value);
}

TEST(Seed, FromEngineTakesOneRawOutput)
{
    Random r, reference;
    EXPECT_EQ(static_cast<uint64_t>(Seed(r).value), reference.next());
    EXPECT_EQ(r.next(), reference.next());
}

TEST(Seed, DefaultSeedsFollowTheProgramClock)
{
    const Seed earlier;
    const Seed later;
    EXPECT_GE(earlier.value, 0);
    EXPECT_GE(later.value, earlier.value);
}

TEST(Seed, FoldsToInt32AndPrintsInDecimal)
{
    EXPECT_EQ(Seed(0x0000000100000002LL).toInt32(), 3);
    EXPECT_EQ(Seed(-1).toInt32(), 0);
    EXPECT_EQ(ut::toString(Seed(-1)), "-1");
    EXPECT_EQ(ut::toString(Seed(INT64_MIN)), "-9223372036854775808");
}

TEST(Seed, StreamFormIsItsEightBytes)
{
    DataStream stream;
    Seed(1).serialize(stream);
    ASSERT_EQ(stream.size(), 8u);
    const unsigned char expected[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stream.data(), expected, 8), 0);

    Seed(-123456789012345LL).serialize(stream);
    Seed a(5), b(5);
    a.deserialize(stream);
    b.deserialize(stream);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.value, -123456789012345LL);
    EXPECT_THROW(a.deserialize(stream), std::out_of_range);
    EXPECT_EQ(a.value, 1);
}
