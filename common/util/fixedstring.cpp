#include "common/util/fixedstring.h"

#include <algorithm>
#include <cstring>

namespace ut
{

FixedString::FixedString() : bytes(256, '\0')
{
}

FixedString::FixedString(const std::string& text) : bytes(text.size() + 1, '\0')
{
    set(text);
}

void FixedString::set(const std::string& text)
{
    // A moved-from buffer has no bytes at all; there is nothing to write into.
    if (bytes.empty())
        return;
    const size_t n = std::min(text.size(), bytes.size() - 1);
    std::memcpy(bytes.data(), text.data(), n);
    bytes[n] = '\0';
}

FixedString& FixedString::operator=(const std::string& text)
{
    set(text);
    return *this;
}

std::string FixedString::str() const
{
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return std::string(bytes.begin(), end);
}

} // namespace ut
