#include "common/util/diagnostics/resourcemanager.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

void put(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Leaves the process-wide manager as the test found it.
struct ResourceManagerTest : ::testing::Test
{
    ut::ResourceManager& manager = ut::ResourceManager::instance();
    test::TempFolder folder;
    ~ResourceManagerTest() override
    {
        manager.loadFiles = true;
        manager.cacheEnabled = true;
        manager.releaseCachedResources();
    }
};

} // namespace

TEST_F(ResourceManagerTest, ReadsEachFileOnceUntilReleased)
{
    std::string path = folder.file("shader.glsl");
    put(path, "one");
    EXPECT_EQ(manager.getResourceString(path), "one");
    put(path, "two");
    EXPECT_EQ(manager.getResourceString(path), "one");
    manager.releaseResource(path);
    EXPECT_EQ(manager.getResourceString(path), "two");
    put(path, "three");
    manager.releaseCachedResources();
    EXPECT_EQ(manager.getResourceString(path), "three");

    std::ostringstream listing;
    manager.printCachedResources(listing);
    EXPECT_EQ(listing.str(), path + "\n");
}

TEST_F(ResourceManagerTest, FixedResourcesWinAndSurviveRelease)
{
    std::string path = folder.file("fixed.txt");
    put(path, "from disk");
    manager.addFixedResource(path, std::vector<char>{'m', 'e', 'm'});
    EXPECT_EQ(manager.getResourceString(path), "mem");
    manager.releaseCachedResources();
    manager.loadFiles = false;
    EXPECT_EQ(manager.getResourceString(path), "mem");
}

TEST_F(ResourceManagerTest, RefusesFilesWhenLoadingIsOffAndBypassesCacheWhenOff)
{
    std::string path = folder.file("a\"b.txt");
    put(path, "x");
    manager.loadFiles = false;
    try
    {
        manager.getResourceString(path);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Fixed resource not found: \"" + folder.path() + "/a&\"b.txt\"");
    }
    manager.loadFiles = true;
    manager.cacheEnabled = false;
    EXPECT_EQ(manager.getResourceString(path), "x");
    put(path, "y");
    EXPECT_EQ(manager.getResourceString(path), "y");
    std::ostringstream listing;
    manager.printCachedResources(listing);
    EXPECT_EQ(listing.str(), "");
}

TEST_F(ResourceManagerTest, MissingFileThrowsAndCachesNothing)
{
    EXPECT_THROW(manager.getResourceString(folder.file("missing")), std::runtime_error);
    std::ostringstream listing;
    manager.printCachedResources(listing);
    EXPECT_EQ(listing.str(), "");
}
