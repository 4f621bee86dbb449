#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test
{

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quelsar-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + pattern);
    root = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempFolder::file(const std::string& name) const
{
    return root + "/" + name;
}

std::string sourcePath(const std::string& relative)
{
    return std::string(QUELSAR_SOURCE_DIR) + "/" + relative;
}

std::string dataPath(const std::string& relative)
{
    return std::string(QUELSAR_DATA_DIR) + "/" + relative;
}

std::string sharedTestData(const std::string& relative)
{
    return std::string(QUELSAR_SHARED_TESTDATA_DIR) + "/" + relative;
}

std::string testProgram(const std::string& name)
{
    return std::string(QUELSAR_TEST_PROGRAMS_DIR) + "/" + name;
}

} // namespace test
