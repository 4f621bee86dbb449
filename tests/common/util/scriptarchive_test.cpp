#include "common/util/scriptarchive.h"

#include "common/data/datastream.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace
{

using Scripts = std::map<std::string, std::string>;

void writeText(const std::string& file, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> keysOf(const Scripts& scripts)
{
    std::vector<std::string> keys;
    for (const auto& entry : scripts)
        keys.push_back(entry.first);
    return keys;
}

const Scripts sample = {{"a.lua", "print(1)"}, {"lib/b.lua", ""}, {"lib/sub/c.lua", "-- c"}, {"library.lua", "x"}};

} // namespace

TEST(ScriptArchive, MapRoundTripsThroughTheArchiveFile)
{
    test::TempFolder folder;
    const std::string file = folder.file("scripts.db");
    ut::writeScrambledMap(file, sample);
    std::string bytes = readText(file);
    EXPECT_EQ(bytes.find("print"), std::string::npos); // compressed and scrambled
    Scripts back = {{"stale", "entry"}};
    ut::readScrambledMap(file, back);
    EXPECT_EQ(back, sample);

    ut::writeScrambledMap(file, {});
    EXPECT_TRUE(ut::loadScrambledMap(file).empty());
    EXPECT_TRUE(ut::loadScrambledMap(folder.file("missing.db")).empty());
}

TEST(ScriptArchive, DamagedArchivesThrow)
{
    test::TempFolder folder;
    const std::string file = folder.file("scripts.db");
    ut::writeScrambledMap(file, sample);
    const std::string good = readText(file);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::string noSignature = good;
    noSignature[3] ^= 0x01;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {{"cut", good.substr(0, good.size() - 6)},
                          {"flipped", flipped},
                          {"signature damaged", noSignature},
                          {"plain bytes", "not an archive at all"},
                          {"empty", ""}};
    for (const auto& c : cases)
    {
        writeText(file, c.bytes);
        Scripts scripts = {{"keep", "me"}};
        EXPECT_THROW(ut::readScrambledMap(file, scripts), std::runtime_error) << c.what;
        EXPECT_EQ(scripts, (Scripts{{"keep", "me"}})) << c.what;
        EXPECT_THROW(ut::loadScrambledMap(file), std::runtime_error) << c.what;
    }
    Scripts unused;
    EXPECT_THROW(ut::readScrambledMap(folder.file("missing.db"), unused), std::runtime_error);
}

TEST(ScriptArchive, CollectsLuaFilesKeyedRelativeToTheFolder)
{
    test::TempFolder folder;
    const std::string root = folder.file("scripts");
    writeText(root + "/a.lua", "a");
    writeText(root + "/lib/b.lua", "b");
    writeText(root + "/lib/sub/c.lua", "c");
    writeText(root + "/library.lua", "l");
    writeText(root + "/notes.txt", "n");
    Scripts scripts = {{"old", ""}};
    ut::collectScripts(root + "/", scripts);
    EXPECT_EQ(scripts, (Scripts{{"a.lua", "a"}, {"lib/b.lua", "b"}, {"lib/sub/c.lua", "c"}, {"library.lua", "l"}}));
}

TEST(ScriptArchive, LooksUpScriptsAndFolders)
{
    EXPECT_EQ(ut::getScriptText(sample, "lib\\sub\\c.lua"), "-- c");
    EXPECT_EQ(ut::getScriptText(sample, "lib/missing.lua"), "");

    using Keys = std::vector<std::string>;
    EXPECT_EQ(keysOf(ut::getScriptsInFolder(sample, "lib", false)), (Keys{"lib/b.lua", "library.lua"}));
    EXPECT_EQ(keysOf(ut::getScriptsInFolder(sample, "lib", true)), (Keys{"lib/b.lua", "lib/sub/c.lua", "library.lua"}));
    EXPECT_EQ(keysOf(ut::getScriptsInFolder(sample, "", false)), (Keys{"a.lua", "library.lua"}));
    EXPECT_EQ(ut::getScriptsInFolder(sample, "", true), sample);
    EXPECT_EQ(keysOf(ut::getScriptsInFolder(sample, "lib/", false)), (Keys{"lib/b.lua"}));
}

TEST(ScriptArchive, PathIsWrittenAsItsText)
{
    DataStream stream;
    stream << boost::filesystem::path("data/scripts/a.lua");
    std::string text;
    stream >> text;
    EXPECT_EQ(text, "data/scripts/a.lua");
    stream.rewind();
    boost::filesystem::path back;
    stream >> back;
    EXPECT_EQ(back, boost::filesystem::path("data/scripts/a.lua"));
}
