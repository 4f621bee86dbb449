#include "platform/folders/folders.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace fs = boost::filesystem;

TEST(ApplicationDataFolders, PerUserFolderFirstThenTheRootOwnedOne)
{
    struct Case
    {
        const char* xdgDataHome;
        const char* home;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/data/user", "/home/user", {"/data/user", "/var/lib"}},
        {nullptr, "/home/user", {"/home/user/.local/share", "/var/lib"}},
        {"", "/home/user", {"/home/user/.local/share", "/var/lib"}},
        {"relative/data", "/home/user", {"/home/user/.local/share", "/var/lib"}},
        {nullptr, nullptr, {"/var/lib"}},
        {nullptr, "", {"/var/lib"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> folders;
        for (const auto& folder : platform::applicationDataFolders(c.xdgDataHome, c.home))
            folders.push_back(folder.string());
        EXPECT_EQ(folders, c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " "
                                       << (c.home ? c.home : "(unset)");
    }
}

TEST(TrustedFolder, RefusesFoldersOthersCanWriteToOrThatBelongToAnotherUser)
{
    test::TempFolder folder;
    fs::path own = folder.file("own");
    fs::create_directories(own);
    ::chmod(own.c_str(), 0755);
    EXPECT_TRUE(platform::isTrustedFolder(own));
    ::chmod(own.c_str(), 0775);
    EXPECT_TRUE(platform::isTrustedFolder(own));

    ::chmod(own.c_str(), 0777);
    EXPECT_FALSE(platform::isTrustedFolder(own));
    ::chmod(own.c_str(), 01777);
    EXPECT_FALSE(platform::isTrustedFolder(own));

    EXPECT_FALSE(platform::isTrustedFolder(folder.file("missing")));
    EXPECT_TRUE(platform::isTrustedFolder("/"));

    if (::geteuid() == 0)
    {
        fs::path foreign = folder.file("foreign");
        fs::create_directories(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(platform::isTrustedFolder(foreign));
    }
}
