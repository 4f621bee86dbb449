#include "platform/console/console.h"

#include <unistd.h>

#include <cerrno>

namespace platform
{

bool writeAll(int descriptor, std::string_view text) noexcept
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        ssize_t written = ::write(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= std::size_t(written);
    }
    return true;
}

bool writeToStandardError(std::string_view text) noexcept
{
    return writeAll(STDERR_FILENO, text);
}

} // namespace platform
