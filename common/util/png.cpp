#include "common/util/png.h"

#include "common/util/work/format.h"

#include <boost/filesystem.hpp>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{

// Runs the libpng calls and returns null, or the text of the step that failed.
// libpng leaves through longjmp on errors, so nothing with a destructor may
// live in this frame.
const char* writeImage(png_structp png, png_infop info, FILE* file, png_bytepp rows, int width, int height)
{
    const char* volatile step = "[write_png_file] Error during init_io";
    if (setjmp(png_jmpbuf(png)))
        return step;
    png_init_io(png, file);

    step = "[write_png_file] Error during writing header";
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    step = "[write_png_file] Error during writing bytes";
    png_write_image(png, rows);

    step = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    return nullptr;
}

} // namespace

void ut::writePng(const boost::filesystem::path& path, const std::vector<unsigned char>& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.size() / 4 / size_t(width) < size_t(height))
        throw std::runtime_error(
            ut::format("[write_png_file] An image of %i x %i pixels needs %s bytes, got %s", width, height,
                       std::to_string(4ull * unsigned(std::max(width, 0)) * unsigned(std::max(height, 0))),
                       std::to_string(image.size())));

    const std::string name = path.string();
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        throw std::runtime_error(ut::format("[write_png_file] File %s could not be opened for writing", name));

    const char* failure = nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytepp rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * size_t(height)));
    if (!png)
        failure = "[write_png_file] png_create_write_struct failed";
    else if (!info)
        failure = "[write_png_file] png_create_info_struct failed";
    else if (!rows)
        failure = "[write_png_file] Error during writing bytes";
    else
    {
        const size_t rowBytes = size_t(width) * 4;
        for (size_t row = 0; row < size_t(height); ++row)
            rows[row] = const_cast<png_bytep>(image.data() + row * rowBytes);
        failure = writeImage(png, info, file, rows, width, height);
    }

    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::free(rows);
    bool closed = std::fclose(file) == 0;
    if (!failure && !closed)
        failure = "[write_png_file] Error during end of write";
    if (failure)
    {
        // A partly written file would read as a damaged image; only a regular
        // file is removed, never a device the path may name.
        boost::system::error_code error;
        if (boost::filesystem::is_regular_file(path, error))
            boost::filesystem::remove(path, error);
        throw std::runtime_error(failure);
    }
}
