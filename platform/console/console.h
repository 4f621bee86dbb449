#pragma once

#include <string_view>

namespace platform
{

// Writes all of the text to the file descriptor by the system call alone (no
// stream, no lock, no allocation): usable when memory is exhausted, inside
// signal handlers, or when std::cerr is redirected. False when it could not.
bool writeAll(int descriptor, std::string_view text) noexcept;
// writeAll to standard error.
bool writeToStandardError(std::string_view text) noexcept;

} // namespace platform
