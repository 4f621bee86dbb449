#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/folderlisting.h"

#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = boost::filesystem;

namespace
{

void put(const fs::path& path, const std::string& content)
{
    std::ofstream(path.string(), std::ios::binary) << content;
}

std::vector<std::string> names(const ut::PathList& paths)
{
    std::vector<std::string> result;
    for (const auto& p : paths)
        result.push_back(p.filename().string());
    return result;
}

} // namespace

TEST(Files, WholeFileReadsAppendExactBytes)
{
    test::TempFolder folder;
    fs::path file = folder.file("a.bin");
    put(file, std::string("x\r\n\0y", 5));

    std::vector<char> bytes{'p'};
    ut::readFile(file, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("px\r\n\0y", 6));
    EXPECT_EQ(ut::readFile(file), std::string("x\r\n\0y", 5));

    put(folder.file("empty"), "");
    EXPECT_EQ(ut::readFile(fs::path(folder.file("empty"))), "");
    // A folder exists but has no bytes.
    EXPECT_TRUE(ut::readFileBytes(folder.path()).empty());
}

TEST(Files, ReadingMissingFileLogsOnceThrowsAndLeavesBytes)
{
    test::TempFolder folder;
    fs::path missing = folder.file("missing.txt");
    test::LogCapture log(test::LogCapture::info);
    std::vector<char> bytes{'k'};
    try
    {
        ut::readFile(missing, bytes);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        std::string expected = "File does not exist: \"" + missing.string() + "\"";
        EXPECT_EQ(e.what(), expected);
        EXPECT_EQ(log.text(), expected + "\n");
    }
    EXPECT_EQ(bytes, std::vector<char>{'k'});

    test::LogCapture quiet(test::LogCapture::info);
    EXPECT_EQ(ut::readFileIfExists(missing), "");
    EXPECT_EQ(quiet.text(), "");
}

TEST(Files, WriteReportsFailureAndSucceedsOtherwise)
{
    test::TempFolder folder;
    EXPECT_TRUE(ut::writeFile(fs::path(folder.file("w.txt")), std::string("hello")));
    EXPECT_EQ(ut::readFile(fs::path(folder.file("w.txt"))), "hello");

    test::LogCapture log(test::LogCapture::info);
    EXPECT_FALSE(ut::writeFile(fs::path(folder.file("no/such/folder.txt")), std::string("x")));
    EXPECT_NE(log.text().find("Error writing file: "), std::string::npos);
}

TEST(Files, RemoveAndCopy)
{
    test::TempFolder folder;
    fs::path a = folder.file("a"), b = folder.file("b");
    {
        test::LogCapture log(test::LogCapture::info);
        EXPECT_TRUE(ut::removeFile(folder.file("nothing")));
        EXPECT_EQ(log.text(), "");
    }
    put(a, "new");
    put(b, "old");
    EXPECT_FALSE(ut::copyFileNoOverwrite(a, b));
    EXPECT_EQ(ut::readFile(b), "old");
    EXPECT_TRUE(ut::copyFile(a, b));
    EXPECT_EQ(ut::readFile(b), "new");

    // A copy from a missing source leaves the destination as it was.
    EXPECT_FALSE(ut::copyFile(fs::path(folder.file("missing")), b));
    EXPECT_EQ(ut::readFile(b), "new");
    EXPECT_EQ(ut::listFiles(folder.path()).size(), 2u);

    // A folder copies as a new empty folder.
    fs::create_directories(folder.file("d/inner"));
    EXPECT_TRUE(ut::copyFile(fs::path(folder.file("d")), fs::path(folder.file("e"))));
    EXPECT_TRUE(ut::isDirectory(folder.file("e")));
    EXPECT_FALSE(ut::exists(folder.file("e/inner")));
}

TEST(Files, UnusedFileNameTakesTheLowestFreeNumber)
{
    test::TempFolder folder;
    fs::path base = folder.file("save");
    put(folder.file("save0.xml"), "");
    put(folder.file("save1.xml"), "");
    EXPECT_EQ(ut::findUnusedFileName(base, ".xml").filename().string(), "save2.xml");
    fs::remove(folder.file("save0.xml"));
    EXPECT_EQ(ut::findUnusedFileName(base, ".xml").filename().string(), "save0.xml");
}

TEST(Files, WithinFolderComparesWholeElements)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("data/sub"));
    fs::create_directories(folder.file("database"));
    EXPECT_TRUE(ut::isWithinFolder(folder.file("data"), folder.file("data")));
    EXPECT_TRUE(ut::isWithinFolder(folder.file("data"), folder.file("data/sub/../sub/x.txt")));
    EXPECT_FALSE(ut::isWithinFolder(folder.file("data"), folder.file("database")));
    EXPECT_FALSE(ut::isWithinFolder(folder.file("data"), folder.file("data/../database")));
    EXPECT_FALSE(ut::isWithinFolder(folder.file("data"), folder.file("Data/sub")));
}

TEST(Files, FileInFolderAcceptsOnlyPlainNamesThatStayInside)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("designs"));
    const fs::path designs = folder.file("designs");
    EXPECT_EQ(ut::fileInFolder(designs, "ship.xml"), designs / "ship.xml");
    EXPECT_EQ(ut::fileInFolder(designs, "my ship..xml"), designs / "my ship..xml");

    fs::create_symlink(folder.path(), designs / "up");
    put(folder.file("outside.xml"), "<secret/>");
    fs::create_symlink(folder.file("outside.xml"), designs / "away.xml");
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../ship.xml", "sub/ship.xml", "sub\\ship.xml", "/etc/passwd",
                                   "C:ship.xml", std::string("a\0b", 3), "line\nbreak", "away.xml", "up"})
        EXPECT_THROW(ut::fileInFolder(designs, name), std::invalid_argument) << name;
}

TEST(Files, PathTexts)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* joined;
    };
    const Case cases[] = {{"a//", "\\\\b", "a/b"}, {"", "b", "/b"}, {"a", "", "a/"}, {"a/b\\", "/c/d", "a/b/c/d"}};
    for (const auto& c : cases)
        EXPECT_EQ(ut::joinPath(c.first, c.second), c.joined) << c.first << " + " << c.second;

    EXPECT_EQ(ut::toForwardSlashString(fs::path("a\\b\\c")), "a/b/c");
    EXPECT_EQ(ut::forbiddenFileNameCharacters(), "\\/:*?\"<>|+%");
    EXPECT_EQ(ut::quoted(fs::path("a\"b&c")), "\"a&\"b&&c\"");
    EXPECT_EQ(ut::withoutExtension(u"folder/ship.xml").string(), "folder/ship");
    EXPECT_EQ(ut::relativePath("/a/b/c", "/a").string(), "b/c");
}

TEST(Files, SizesAndFolders)
{
    test::TempFolder folder;
    put(folder.file("f"), "12345");
    EXPECT_EQ(ut::fileSize(folder.file("f")), 5u);
    EXPECT_EQ(ut::fileSize(folder.path()), 0u);
    EXPECT_EQ(ut::fileSize(folder.file("missing")), 0u);
    EXPECT_TRUE(ut::createDirectories(folder.file("x/y/z")));
    EXPECT_TRUE(ut::createDirectories(folder.file("x/y/z")));
    EXPECT_FALSE(ut::createDirectories(folder.file("f")));
    EXPECT_TRUE(ut::isDirectory(folder.file("x/y")));
    EXPECT_FALSE(ut::isDirectory(folder.file("f")));
    EXPECT_TRUE(ut::exists(ut::getExecutablePath()));
}

TEST(Files, CanonicalOrderFollowsResolvedPaths)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("a"));
    fs::create_directories(folder.file("b"));
    ut::CanonicalPathLess less;
    EXPECT_TRUE(less(folder.file("b/../a"), folder.file("b")));
    EXPECT_FALSE(less(folder.file("a/./"), folder.file("a")));
}

TEST(FolderListing, RecursiveListingIsBreadthFirstAndSurvivesLinkLoops)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("s1/s2"));
    put(folder.file("top.txt"), "");
    put(folder.file("s1/mid.txt"), "");
    put(folder.file("s1/s2/deep.txt"), "");
    fs::create_directory_symlink(folder.path(), folder.file("s1/s2/loop"));

    auto found = names(ut::listFiles(folder.path(), true));
    ASSERT_EQ(found, (std::vector<std::string>{"top.txt", "mid.txt", "deep.txt"}));
    EXPECT_EQ(names(ut::listFiles(folder.path())), std::vector<std::string>{"top.txt"});
    EXPECT_EQ(ut::countFiles(folder.path()), 1u);
    EXPECT_EQ(names(ut::listDirectories(folder.path())), std::vector<std::string>{"s1"});

    EXPECT_TRUE(ut::listFiles(folder.file("missing")).empty());
    EXPECT_THROW(ut::listDirectory(folder.file("top.txt")), fs::filesystem_error);
}

TEST(FolderListing, KeepNewestFilesDeletesOnlyTheOldestAcceptedOnes)
{
    test::TempFolder folder;
    for (int i = 0; i < 4; ++i)
    {
        fs::path file = folder.file("serverlog " + std::to_string(i) + ".txt");
        put(file, "");
        fs::last_write_time(file, std::time_t(1000000 + i * 10));
    }
    put(folder.file("other.txt"), "");
    auto isLog = [](const fs::path& p) { return p.filename().string().rfind("serverlog ", 0) == 0; };

    ut::keepNewestFiles(folder.path(), 4, isLog);
    EXPECT_EQ(ut::countFiles(folder.path()), 5u);
    ut::keepNewestFiles(folder.path(), 3, isLog);
    EXPECT_FALSE(ut::exists(folder.file("serverlog 0.txt")));
    EXPECT_EQ(ut::countFiles(folder.path()), 4u);
    ut::keepNewestFiles(folder.path(), 0, isLog);
    EXPECT_EQ(names(ut::listFiles(folder.path())), std::vector<std::string>{"other.txt"});
    EXPECT_NO_THROW(ut::keepNewestFiles(folder.file("missing"), 1, isLog));
}

TEST(FolderListing, CopyDirectoryRecreatesTreeIntoNewFolderOnly)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("src/empty"));
    fs::create_directories(folder.file("src/sub"));
    put(folder.file("src/sub/file.txt"), "content");

    ut::copyDirectory(folder.file("src"), folder.file("dst"));
    EXPECT_TRUE(ut::isDirectory(folder.file("dst/empty")));
    EXPECT_EQ(ut::readFile(fs::path(folder.file("dst/sub/file.txt"))), "content");

    fs::create_directories(folder.file("existing"));
    try
    {
        ut::copyDirectory(folder.file("src"), folder.file("existing"));
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Destination directory ", 0), 0u);
    }
    EXPECT_TRUE(fs::is_empty(folder.file("existing")));
    for (const char* source : {"missing", "src/sub/file.txt"})
    {
        try
        {
            ut::copyDirectory(folder.file(source), folder.file("other"));
            FAIL();
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("Source directory ", 0), 0u);
        }
    }
}
