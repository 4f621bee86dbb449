#include "common/util/version.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

TEST(Version, TextFormLeavesOutStatusAndZeroPatchAndShowsWildcards)
{
    struct Case
    {
        Version version;
        const char* text;
    };
    const Case cases[] = {
        {Version(), "0.0"},
        {Version(1, 0, 0, "123", "abc"), "1.0 r123 abc"},
        {Version(0, 10, 2), "0.10.2"},
        {Version("Beta", 0, 10, 2, "", ""), "Beta 0.10.2"},
        {Version(-1, 3, 0), "*.3"},
        {Version(2, 1, -1), "2.1.*"},
        {Version(1, 2, 0, "", "deadbeef"), "1.2 deadbeef"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.version.toString(), c.text);
        EXPECT_EQ(ut::toString(c.version), c.text);
        std::ostringstream stream;
        stream << c.version;
        EXPECT_EQ(stream.str(), c.text);
    }
}

TEST(Version, DottedFormKeepsOnlyTheRevisionsDigits)
{
    EXPECT_EQ(Version(1, 0, 0, "123", "").toDottedString(), "1.0.0.123");
    EXPECT_EQ(Version(1, 0, 0).toDottedString(), "1.0.0.");
    EXPECT_EQ(Version(-1, 2, 3, "4a5", "").toDottedString(), "-1.2.3.45");
}

TEST(Version, ParsesDottedTextsWithoutFailing)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
        const char* revision;
    };
    const Case cases[] = {
        {"1.2.3", 1, 2, 3, ""},
        {" 4 . 7x", 4, 7, 0, ""},
        {"*", -1, 0, 0, ""},
        {"*.*", -1, -1, 0, ""},
        {"", 0, 0, 0, ""},
        {"abc", 0, 0, 0, ""},
        {"1..3", 1, 0, 3, ""},
        {"99999999999.1", 0, 1, 0, ""},
        {"1.2.3.4.5", 1, 2, 3, "4"},
        {"1.2.3.*", 1, 2, 3, ""},
        {"1.2.3.x", 1, 2, 3, "0"},
        {"1.2.3. 0042", 1, 2, 3, "42"},
        {"-2.-1.-7", -2, -1, -7, ""},
    };
    for (const Case& c : cases)
    {
        const Version v(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
        EXPECT_TRUE(v.status.empty());
        EXPECT_TRUE(v.revisionHash.empty());
    }
    EXPECT_EQ(Version(std::string("0.10.2")), Version(0, 10, 2));
}

TEST(Version, StreamFormCarriesStatusAndNumbersOnly)
{
    DataStream stream;
    Version().serialize(stream);
    ASSERT_EQ(stream.size(), 16u);
    const std::vector<unsigned char> zeros(16, 0);
    EXPECT_EQ(std::vector<unsigned char>(static_cast<const unsigned char*>(stream.data()),
                                         static_cast<const unsigned char*>(stream.data()) + 16),
              zeros);

    DataStream beta;
    Version("Beta", 0, 10, 2, "", "").serialize(beta);
    EXPECT_EQ(beta.size(), 4u + 4u + 12u);
    Version read(9, 9, 9, "7", "hash");
    read.deserialize(beta);
    EXPECT_EQ(read.status, "Beta");
    EXPECT_EQ(read.major, 0);
    EXPECT_EQ(read.minor, 10);
    EXPECT_EQ(read.patch, 2);
    EXPECT_EQ(read.revision, "7");
    EXPECT_EQ(read.revisionHash, "hash");
    EXPECT_THROW(read.deserialize(beta), std::out_of_range);
}

TEST(Version, TotalOrderComparesNumbersThenRevisionText)
{
    const std::vector<Version> ascending = {
        Version(-1, 5, 5),         Version(0, 0, 0),           Version(1, 0, 0),
        Version(1, 0, 0, "1", ""), Version(1, 0, 0, "10", ""), Version(1, 0, 0, "9", ""),
        Version(1, 0, 1),          Version(1, 1, 0),           Version(2, 0, 0)};
    for (size_t i = 0; i + 1 < ascending.size(); ++i)
    {
        EXPECT_LT(ascending[i], ascending[i + 1]) << i;
        EXPECT_LE(ascending[i], ascending[i + 1]) << i;
        EXPECT_GT(ascending[i + 1], ascending[i]) << i;
        EXPECT_GE(ascending[i + 1], ascending[i]) << i;
        EXPECT_FALSE(ascending[i + 1] < ascending[i]) << i;
    }
    // The hash takes no part in equality; the status does, but not in the order.
    EXPECT_EQ(Version(1, 2, 3, "4", "a"), Version(1, 2, 3, "4", "b"));
    const Version beta("Beta", 1, 0, 0, "", ""), plain(1, 0, 0);
    EXPECT_NE(beta, plain);
    EXPECT_FALSE(beta < plain);
    EXPECT_FALSE(plain < beta);
    EXPECT_TRUE(beta > plain && plain > beta);
    EXPECT_TRUE(beta >= plain && plain >= beta);
    EXPECT_FALSE(beta <= plain || plain <= beta);
}

TEST(Version, WildcardComparisonsMatchAnyNumber)
{
    const Version anyMinor(1, -1, 0);
    EXPECT_TRUE(anyMinor.isAtMost(Version(1, 5, 3)));
    EXPECT_TRUE(anyMinor.isAtLeast(Version(1, 5, 3)));
    EXPECT_FALSE(Version(2, 0, 0).isAtMost(Version(1, 9, 9)));
    EXPECT_TRUE(Version(2, 0, 0).isAtLeast(Version(1, 9, 9)));
    EXPECT_TRUE(Version(1, 2, 3).isAtMost(Version(-1, 0, 0)));
    EXPECT_TRUE(Version(1, 2, 3).isAtMost(Version(1, 2, -1)));
    EXPECT_FALSE(Version(1, 2, 4).isAtMost(Version(1, 2, 3)));
    EXPECT_TRUE(Version(1, 2, 3).isAtLeast(Version(1, 2, 3)));
}

TEST(Version, RangesIgnoreEmptyBounds)
{
    const Version none;
    for (const Version& v : {Version(), Version(-1, -1, -1), Version(99, 0, 0)})
        EXPECT_TRUE(v.isInRange(none, none)) << v;
    const Version min(1, 2, 0);
    EXPECT_FALSE(Version(1, 1, 9).isInRange(min, none));
    EXPECT_TRUE(Version(1, 2, 0).isInRange(min, none));
    EXPECT_TRUE(Version(7, 0, 0).isInRange(min, none));
    EXPECT_FALSE(Version(7, 0, 0).isInRange(min, Version(6, -1, 0)));
    EXPECT_TRUE(Version(6, 3, 0).isInRange(min, Version(6, -1, 0)));
}

TEST(Version, RecognisesEmptyUnspecifiedAndWildcardVersions)
{
    EXPECT_TRUE(Version().isEmpty());
    EXPECT_FALSE(Version(0, 0, 0, "1", "").isEmpty());
    EXPECT_TRUE(Version(0, 0, 0, "", "hash").isEmpty());

    EXPECT_TRUE(Version().isUnspecified());
    EXPECT_TRUE(Version("*.*").isUnspecified());
    EXPECT_FALSE(Version("*").isUnspecified());
    EXPECT_FALSE(Version("*.*.*").isUnspecified());
    EXPECT_FALSE(Version("1.0").isUnspecified());

    EXPECT_TRUE(Version("*").isWildcard());
    EXPECT_FALSE(Version("1.*").isWildcard());
}
