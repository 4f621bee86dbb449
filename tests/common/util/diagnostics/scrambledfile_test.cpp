#include "common/util/diagnostics/scrambledfile.h"

#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

void writeBytes(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string markerText()
{
    return std::string(reinterpret_cast<const char*>(ut::scrambledFileMarker.data), 16);
}

} // namespace

TEST(ScrambledFile, MarkerAndKeysAreDistinctValues)
{
    ASSERT_EQ(ut::fileScrambleKeys.size(), 4u);
    EXPECT_NE(ut::scrambledFileMarker.data[15], 0);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NE(ut::fileScrambleKeys[i], ut::scrambledFileMarker);
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(ut::fileScrambleKeys[i], ut::fileScrambleKeys[j]);
    }
}

TEST(ScrambledFile, ScrambledFileReadsBackAsItsContent)
{
    test::TempFolder folder;
    writeBytes(folder.file("plain"), "abc");
    ut::scrambleFile(folder.file("plain"), folder.file("scrambled"));
    std::string scrambled = readBytes(folder.file("scrambled"));
    ASSERT_EQ(scrambled.size(), 19u);
    EXPECT_EQ(scrambled.substr(0, 16), markerText());
    EXPECT_NE(scrambled.substr(16), "abc");
    EXPECT_TRUE(ut::isScrambledFile(folder.file("scrambled")));

    std::vector<char> content = {'x'};
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("scrambled"), content), 0);
    EXPECT_EQ(std::string(content.begin(), content.end()), "abc");

    EXPECT_EQ(ut::unscrambleFile(folder.file("scrambled"), folder.file("back")), 0);
    EXPECT_EQ(readBytes(folder.file("back")), "abc");

    // Bytes past 16 use the keys from their first byte again.
    std::string longer(100, '\0');
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = char(i * 37);
    writeBytes(folder.file("long"), longer);
    ut::scrambleFile(folder.file("long"), folder.file("long.s"));
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("long.s"), content), 0);
    EXPECT_EQ(std::string(content.begin(), content.end()), longer);
    EXPECT_TRUE(ut::isProperlyScrambledFile(folder.file("long.s")));
}

TEST(ScrambledFile, PlainAndMissingFilesAreReportedByTheirResults)
{
    test::TempFolder folder;
    std::vector<char> content = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("missing"), content), 1);
    EXPECT_EQ(std::string(content.begin(), content.end()), "keep");
    EXPECT_FALSE(ut::isScrambledFile(folder.file("missing")));

    writeBytes(folder.file("plain"), "plain text that is longer than sixteen bytes");
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("plain"), content), 2);
    EXPECT_EQ(std::string(content.begin(), content.end()), "plain text that is longer than sixteen bytes");
    EXPECT_EQ(ut::unscrambleFile(folder.file("plain"), folder.file("copy")), 2);
    EXPECT_EQ(readBytes(folder.file("copy")), readBytes(folder.file("plain")));

    writeBytes(folder.file("empty"), "");
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("empty"), content), 2);
    EXPECT_TRUE(content.empty());

    writeBytes(folder.file("ten"), "0123456789");
    EXPECT_EQ(ut::unscrambleFile(folder.file("ten"), folder.file("ten.copy")), 1);
    EXPECT_EQ(readBytes(folder.file("ten.copy")), "0123456789");
    // A short prefix of the marker is no marker.
    writeBytes(folder.file("partial"), markerText().substr(0, 10));
    EXPECT_FALSE(ut::isScrambledFile(folder.file("partial")));

    EXPECT_THROW(ut::scrambleFile(folder.file("missing"), folder.file("out")), std::runtime_error);
    EXPECT_THROW(ut::unscrambleFile(folder.file("missing"), folder.file("out")), std::runtime_error);
}

TEST(ScrambledFile, FileScrambledTwiceIsNotProper)
{
    test::TempFolder folder;
    writeBytes(folder.file("plain"), "some content of a file");
    ut::scrambleFile(folder.file("plain"), folder.file("once"));
    ut::scrambleFile(folder.file("once"), folder.file("twice"));
    std::vector<char> content;
    EXPECT_EQ(ut::readUnscrambledFile(folder.file("twice"), content), 0);
    ASSERT_GE(content.size(), 16u);
    EXPECT_EQ(std::string(content.begin(), content.begin() + 16), markerText());
    EXPECT_TRUE(ut::isScrambledFile(folder.file("twice")));
    EXPECT_FALSE(ut::isProperlyScrambledFile(folder.file("twice")));
    EXPECT_TRUE(ut::isProperlyScrambledFile(folder.file("once")));
    EXPECT_FALSE(ut::isProperlyScrambledFile(folder.file("plain")));

    // A scrambled file of less than 16 bytes of content is not proper either.
    writeBytes(folder.file("short"), "abc");
    ut::scrambleFile(folder.file("short"), folder.file("short.s"));
    EXPECT_FALSE(ut::isProperlyScrambledFile(folder.file("short.s")));
}

TEST(ScrambledFile, XorWithKeyIsItsOwnInverse)
{
    std::vector<char> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    const std::vector<char> original = bytes;
    ut::xorWithKey(bytes, ut::fileScrambleKeys[0]);
    EXPECT_EQ(uint8_t(bytes[17]), uint8_t(17 ^ ut::fileScrambleKeys[0].data[1]));
    ut::xorWithKey(bytes, ut::fileScrambleKeys[0]);
    EXPECT_EQ(bytes, original);
}
