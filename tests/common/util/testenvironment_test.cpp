// The test environment itself: tests rely on it to write nowhere but below
// the build tree and to see UTC and the C locale.
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

TEST(TestEnvironment, HomeAndTemporaryFoldersLieInsideTheBuildTree)
{
    const char* home = std::getenv("HOME");
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(tmp, nullptr);
    EXPECT_NE(std::string(home).find("/test-env/"), std::string::npos) << home;
    EXPECT_NE(std::string(tmp).find("/test-env/"), std::string::npos) << tmp;
}

TEST(TestEnvironment, ClockReadsInUtc)
{
    std::time_t epochDay = 86400;
    std::tm local{};
    localtime_r(&epochDay, &local);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_mday, 2);
}

TEST(TestEnvironment, TempFolderIsPrivateAndRemovedAfterwards)
{
    std::string path;
    {
        test::TempFolder a, b;
        EXPECT_NE(a.path(), b.path());
        std::ofstream(a.file("x.txt")) << "x";
        EXPECT_TRUE(std::filesystem::exists(a.file("x.txt")));
        path = a.path();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
