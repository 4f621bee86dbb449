#include "common/util/diagnostics/filesecurer.h"

#include "common/util/diagnostics/files.h"

#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = boost::filesystem;

namespace
{

void put(const fs::path& path, const std::string& content, std::time_t time = 0)
{
    std::ofstream(path.string(), std::ios::binary) << content;
    if (time)
        fs::last_write_time(path, time);
}

// Saves `content` to `path` the way every writer does.
fs::path save(const fs::path& path, int count, const std::string& content)
{
    FileSecurer securer;
    securer.prepareWrite(path, count);
    put(securer.backupPath(), content);
    return FileSecurer::chooseWriteInstance(path, count);
}

} // namespace

TEST(FileSecurer, SaveReplacesFileAndRemovesBackup)
{
    test::TempFolder folder;
    fs::path file = folder.file("galaxy.dat");
    put(file, "old");
    save(file, 0, "new");
    EXPECT_EQ(ut::readFile(file), "new");
    EXPECT_FALSE(ut::exists(file.string() + "~"));
    EXPECT_FALSE(ut::exists(file.string() + "~.tmp"));
}

TEST(FileSecurer, WriterThatNeverFinishesLeavesFileAlone)
{
    test::TempFolder folder;
    fs::path file = folder.file("a.xml");
    put(file, "good");
    {
        FileSecurer securer;
        securer.prepareWrite(file, 0);
        put(securer.backupPath(), "half");
        securer.disarm();
    }
    EXPECT_EQ(ut::readFile(file), "good");

    // An unfinished backup left by a crash is never restored.
    put(file.string() + "~.tmp", "cut");
    FileSecurer::restore(file);
    EXPECT_EQ(ut::readFile(file), "good");
}

TEST(FileSecurer, RotatesOverInstancesOldestFirst)
{
    test::TempFolder folder;
    fs::path file = folder.file("f");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(save(file, 2, "v" + std::to_string(i)).filename().string(), "f." + std::to_string(i));
    EXPECT_FALSE(ut::exists(file));

    fs::last_write_time(file.string() + ".0", std::time_t(3000));
    fs::last_write_time(file.string() + ".1", std::time_t(1000));
    fs::last_write_time(file.string() + ".2", std::time_t(2000));
    EXPECT_EQ(FileSecurer::chooseWriteInstance(file, 2).filename().string(), "f.1");
    EXPECT_EQ(FileSecurer::chooseWriteInstance(file, 0), file);
}

TEST(FileSecurer, ZeroedBackupNeverReplacesGoodFile)
{
    test::TempFolder folder;
    fs::path file = folder.file("z");
    put(file, "precious");
    put(file.string() + "~", std::string(33, '\0'));
    test::LogCapture log(test::LogCapture::info);
    EXPECT_FALSE(FileSecurer::secure(file, file.string() + "~"));
    EXPECT_EQ(ut::readFile(file), "precious");
    EXPECT_TRUE(ut::exists(file.string() + "~"));
    EXPECT_NE(log.text().find("FileSecurer error: Destination content is all 0\n"
                                  "FileSecurer error: Backup content is all 0\n"),
              std::string::npos);

    put(file.string() + "~", std::string(32, '\0'));
    EXPECT_TRUE(FileSecurer::secure(file, file.string() + "~"));
    EXPECT_EQ(ut::readFile(file), std::string(32, '\0'));
}

TEST(FileSecurer, RestoreTakesBackupUnlessTheFileIsNewer)
{
    test::TempFolder folder;
    fs::path file = folder.file("r");
    put(file, "interrupted", 1000);
    put(file.string() + "~", "complete", 2000);
    {
        test::LogCapture log(test::LogCapture::info);
        FileSecurer::restore(file);
        EXPECT_EQ(ut::readFile(file), "complete");
        EXPECT_EQ(log.text().find("Restoration failed."), std::string::npos);
    }

    put(file, "saved later", 3000);
    put(file.string() + "~", "stale", 2000);
    test::LogCapture log(test::LogCapture::info);
    FileSecurer::restore(file);
    EXPECT_EQ(ut::readFile(file), "saved later");
    EXPECT_NE(log.text().find(": original file is newer than temporary backup."), std::string::npos);
    EXPECT_NE(log.text().find("Restoration failed.\n"), std::string::npos);
}

TEST(FileSecurer, SaveOverFileDatedInTheFutureSucceeds)
{
    test::TempFolder folder;
    fs::path file = folder.file("future");
    put(file, "old", std::time(nullptr) + 100000);
    save(file, 0, "new");
    EXPECT_EQ(ut::readFile(file), "new");
}

TEST(FileSecurer, InstancesSortNewestFirstThenByNameDescending)
{
    test::TempFolder folder;
    fs::path file = folder.file("s");
    for (const char* name : {"s", "s.0", "s.1", "s.2"})
        put(folder.file(name), name, 5000);

    test::LogCapture log(test::LogCapture::info);
    auto instances = FileSecurer::findInstances(file, 2);
    std::vector<std::string> order;
    for (const auto& i : instances)
        order.push_back(i.path.filename().string());
    EXPECT_EQ(order, (std::vector<std::string>{"s.2", "s.1", "s.0", "s"}));
    EXPECT_EQ(log.text(), "") << "four equal entries give no warning";

    fs::remove(file);
    FileSecurer::findInstances(file, 2);
    EXPECT_NE(log.text().find("All instances have the same timestamp."), std::string::npos);
}

TEST(FileSecurer, ReadNewestFallsBackPastBrokenInstances)
{
    test::TempFolder folder;
    fs::path file = folder.file("n");
    put(folder.file("n.0"), "good", 1000);
    put(folder.file("n.1"), "broken", 2000);

    auto reader = [](const fs::path& path) {
        if (ut::readFile(path) == "broken")
            throw std::runtime_error("damaged");
        return true;
    };
    test::LogCapture log(test::LogCapture::info);
    FileSecurer securer;
    EXPECT_TRUE(securer.readNewest(file, 1, reader));
    EXPECT_NE(log.text().find("failed, moving on to the next instance. Error: damaged"), std::string::npos);

    EXPECT_FALSE(securer.readNewest(file, 1, [](const fs::path&) -> bool { throw std::runtime_error("x"); }));
    EXPECT_NE(log.text().find("FileSecurer error: Reading of all instances of " + file.string() + " failed."),
              std::string::npos);

    int calls = 0;
    EXPECT_FALSE(securer.readNewest(file, 1, [&](const fs::path&) { ++calls; return false; }));
    EXPECT_EQ(calls, 1);

    EXPECT_TRUE(securer.findNewestInstance(file, 1));
    EXPECT_EQ(securer.newestInstance().filename().string(), "n.1");
    EXPECT_FALSE(securer.readNewest(folder.file("none"), 1, reader));
}
