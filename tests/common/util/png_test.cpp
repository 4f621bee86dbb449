#include "common/util/png.h"

#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

struct ReadImage
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_uint_32 format = 0;
    std::vector<unsigned char> pixels;
};

// Reads a PNG file with libpng's own reader, as RGBA.
ReadImage readPng(const std::string& file)
{
    ReadImage result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&image, file.c_str()), 0) << file;
    result.width = image.width;
    result.height = image.height;
    result.format = image.format;
    image.format = PNG_FORMAT_RGBA;
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    EXPECT_NE(png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr), 0);
    return result;
}

} // namespace

TEST(Png, WritesAnRgbaImageRowsTopToBottom)
{
    test::TempFolder folder;
    const std::vector<unsigned char> onePixel = {10, 20, 30, 40};
    ut::writePng(folder.file("one.png"), onePixel, 1, 1);
    ReadImage one = readPng(folder.file("one.png"));
    EXPECT_EQ(one.width, 1u);
    EXPECT_EQ(one.height, 1u);
    EXPECT_EQ(one.format, png_uint_32(PNG_FORMAT_RGBA));
    EXPECT_EQ(one.pixels, onePixel);

    std::vector<unsigned char> pixels;
    for (int i = 0; i < 3 * 2 * 4; ++i)
        pixels.push_back((unsigned char)(i * 7));
    ut::writePng(folder.file("wide.png"), pixels, 3, 2);
    ReadImage wide = readPng(folder.file("wide.png"));
    EXPECT_EQ(wide.width, 3u);
    EXPECT_EQ(wide.height, 2u);
    EXPECT_EQ(wide.pixels, pixels);
}

TEST(Png, RefusesSizesThatDoNotMatchTheImage)
{
    test::TempFolder folder;
    const std::string file = folder.file("bad.png");
    const std::vector<unsigned char> four(4);
    struct Case
    {
        int width;
        int height;
        size_t bytes;
    };
    const Case cases[] = {{0, 1, 4}, {1, 0, 4}, {-1, -1, 4}, {2, 1, 4}, {1, 2, 7}, {65536, 65536, 4}};
    for (const auto& c : cases)
    {
        EXPECT_THROW(ut::writePng(file, std::vector<unsigned char>(c.bytes), c.width, c.height), std::runtime_error)
            << c.width << " x " << c.height;
        EXPECT_FALSE(boost::filesystem::exists(file));
    }
}

TEST(Png, ReportsAFileThatCannotBeOpened)
{
    test::TempFolder folder;
    const std::string file = folder.file("missing/folder/x.png");
    try
    {
        ut::writePng(file, std::vector<unsigned char>(4), 1, 1);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "[write_png_file] File " + file + " could not be opened for writing");
    }
}

namespace
{

// Pixels that do not compress much.
std::vector<unsigned char> noise(int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (unsigned char)((i * 2654435761u) >> 13);
    return pixels;
}

// Writes under a small file size limit; the exit code is 0 when the write
// failed and left no file behind. Runs in a child process.
void writeUnderFileSizeLimit(const std::string& file, const std::vector<unsigned char>& pixels)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool threw = false;
    try
    {
        ut::writePng(file, pixels, 256, 256);
    }
    catch (const std::runtime_error&)
    {
        threw = true;
    }
    std::exit(threw && !boost::filesystem::exists(file) ? 0 : 1);
}

} // namespace

TEST(PngDeathTest, WriteCutShortRemovesThePartialFile)
{
    test::TempFolder folder;
    const std::string file = folder.file("cut.png");
    const std::vector<unsigned char> pixels = noise(256, 256);
    EXPECT_EXIT(writeUnderFileSizeLimit(file, pixels), testing::ExitedWithCode(0), "");
}

TEST(Png, FailedWriteToADeviceThrowsAndKeepsTheDevice)
{
    // /dev/full accepts the open and fails every write.
    if (!boost::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_THROW(ut::writePng("/dev/full", noise(256, 256), 256, 256), std::runtime_error);
    EXPECT_TRUE(boost::filesystem::exists("/dev/full"));
}
