#pragma once

#include <boost/filesystem/path.hpp>

#include <vector>

namespace ut
{

// Saves an RGBA image (4 bytes a pixel: red, green, blue, alpha; rows top to
// bottom) as a PNG file, replacing the file. Throws std::runtime_error for a
// size that does not match the image, a file that cannot be opened, or a
// failed write; a partly written file is removed.
void writePng(const boost::filesystem::path& path, const std::vector<unsigned char>& image, int width, int height);

} // namespace ut
