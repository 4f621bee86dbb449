#include "common/util/diagnostics/settingsdirectory.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/log.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

// The settings folder is chosen once per process: every test chooses in a child.
namespace
{

std::string readAll(const fs::path& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A folder no one can create, not even root: it lies below a regular file.
fs::path uncreatable(const test::TempFolder& folder)
{
    std::ofstream(folder.file("plain-file")) << "x";
    return fs::path(folder.file("plain-file")) / "settings";
}

#define CHILD_CHECK(condition)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            std::cerr << "failed: " #condition << std::endl;                                                           \
            std::_Exit(1);                                                                                             \
        }                                                                                                              \
    } while (false)

[[noreturn]] void chooseFirstWritable(const std::string& root)
{
    fs::path first = fs::path(root) / "first";
    fs::path second = fs::path(root) / "second";
    CHILD_CHECK(ut::detail::chooseSettingsDirectory({first, second}) == first);
    CHILD_CHECK(fs::is_regular_file(first / "quelsartestfile") && fs::file_size(first / "quelsartestfile") == 0);
    CHILD_CHECK(!fs::exists(second));
    // Later calls hand out the same folder without probing again.
    fs::remove(first / "quelsartestfile");
    CHILD_CHECK(ut::getSettingsDirectory() == first);
    CHILD_CHECK(!fs::exists(first / "quelsartestfile"));
    std::_Exit(0);
}

[[noreturn]] void fallBackToSaveBelowTheWorkingFolder(const std::string& root)
{
    test::TempFolder blocked;
    CHILD_CHECK(::chdir(root.c_str()) == 0);
    fs::path bad = uncreatable(blocked);
    CHILD_CHECK(ut::detail::chooseSettingsDirectory({bad, bad / "deeper", "./save"}) == "./save");
    CHILD_CHECK(fs::is_regular_file(fs::path(root) / "save" / "quelsartestfile"));
    std::_Exit(0);
}

[[noreturn]] void failThenSucceed(const std::string& root)
{
    test::TempFolder blocked;
    fs::path a = uncreatable(blocked);
    fs::path b = a / "b";
    fs::path c = a / "c";
    test::LogCapture info(test::LogCapture::info);
    try
    {
        ut::detail::chooseSettingsDirectory({a, b, c});
        std::_Exit(2);
    }
    catch (const std::runtime_error& error)
    {
        CHILD_CHECK(std::string(error.what()) == "Could not find a suitable directory for saving files.");
    }
    CHILD_CHECK(info.text() == "tried path " + ut::quoted(a) + "\ntried path " + ut::quoted(b) + "\ntried path " +
                                   ut::quoted(c) + "\n");
    // Nothing was stored, so the next call probes again.
    fs::path good = fs::path(root) / "good";
    CHILD_CHECK(ut::detail::chooseSettingsDirectory({a, good}) == good);
    std::_Exit(0);
}

[[noreturn]] void skipFoldersOthersCanWriteTo(const std::string& root)
{
    fs::path open = fs::path(root) / "open";
    fs::path own = fs::path(root) / "own";
    fs::create_directories(open);
    ::chmod(open.c_str(), 01777);
    test::LogCapture info(test::LogCapture::info);
    CHILD_CHECK(ut::detail::chooseSettingsDirectory({open, own}) == own);
    CHILD_CHECK(info.text() == "Not using " + ut::quoted(open) + " for saving files: other users can write to it.\n");
    std::_Exit(0);
}

[[noreturn]] void traceTheChoice(const std::string& root)
{
    fs::path log = fs::path(root) / "log.txt";
    Log::instance().initialize(log);
    Log::instance().enableTraces({"io"});
    test::TempFolder blocked;
    fs::path bad = uncreatable(blocked);
    fs::path good = fs::path(root) / "data";
    ut::detail::chooseSettingsDirectory({bad, good});
    ut::getSettingsDirectory();
    Log::instance().finalize();
    std::string text = readAll(log);
    auto count = [&](const std::string& part) { return test::countOf(text, part); };
    CHILD_CHECK(count("Creating directory: ") == 2);
    CHILD_CHECK(count("Creating directory: " + ut::quoted(bad)) == 1);
    CHILD_CHECK(count("Creating directory: " + ut::quoted(good)) == 1);
    CHILD_CHECK(count("using settings directory: " + ut::quoted(good)) == 1);
    std::_Exit(0);
}

[[noreturn]] void chooseTheUsersDataFolder(const std::string& root)
{
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    CHILD_CHECK(ut::getSettingsDirectory() == fs::path(root));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/nonexistent-home", 1);
    CHILD_CHECK(ut::getSettingsDirectory() == fs::path(root));
    std::_Exit(0);
}

// Runs the check in a child process with a fresh temporary folder.
void runInChild(void (*check)(const std::string& root))
{
    test::TempFolder root;
    EXPECT_EXIT(check(root.path()), testing::ExitedWithCode(0), "");
}

} // namespace

TEST(SettingsDirectoryDeathTest, ChoosesTheFirstWritableCandidateOnce)
{
    runInChild(&chooseFirstWritable);
}

TEST(SettingsDirectoryDeathTest, FallsBackToSaveBelowTheWorkingFolder)
{
    runInChild(&fallBackToSaveBelowTheWorkingFolder);
}

TEST(SettingsDirectoryDeathTest, ListsEveryTriedFolderAndThrowsThenProbesAgain)
{
    runInChild(&failThenSucceed);
}

TEST(SettingsDirectoryDeathTest, SkipsAFolderOtherUsersCanWriteTo)
{
    runInChild(&skipFoldersOthersCanWriteTo);
}

TEST(SettingsDirectoryDeathTest, TracesEachProbedFolderAndTheChoice)
{
    runInChild(&traceTheChoice);
}

TEST(SettingsDirectoryDeathTest, ChoosesTheUsersDataFolderFromTheEnvironment)
{
    runInChild(&chooseTheUsersDataFolder);
}

TEST(SettingsDirectory, DisplayNameHidesTheRealLocation)
{
    EXPECT_EQ(ut::settingsDirectoryDisplayName(), fs::path("%AppData%"));
}
