#include "common/util/strings.h"

#include "common/util/timer.h"

#include <array>
#include <cmath>
#include <locale>

namespace ut
{

namespace
{

bool isSpace(char c)
{
    return std::isspace(c, std::locale::classic());
}

char lowerByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char upperByte(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool startsWith(const std::string& text, const std::string& prefix)
{
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool contains(const std::string& text, char c)
{
    return text.find(c) != std::string::npos;
}

bool containsNonAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::string toLower(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = lowerByte(c);
    return result;
}

std::string toUpper(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = upperByte(c);
    return result;
}

std::string lowerFirst(const std::string& text)
{
    std::string result(text);
    if (!result.empty())
        result[0] = lowerByte(result[0]);
    return result;
}

std::string capitalize(const std::string& text)
{
    std::string result = toLower(text);
    if (!result.empty())
        result[0] = upperByte(result[0]);
    return result;
}

std::string trim(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isSpace(text[begin]))
        ++begin;
    return text.substr(begin, end - begin);
}

std::string trimRight(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string collapseWhitespace(std::string text)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (kept > 0 && isSpace(text[i]) && isSpace(text[kept - 1]))
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
    return text;
}

std::string replace(const std::string& text, const std::string& from, const std::string& to)
{
    if (text.empty() || from.empty())
        return text;
    std::size_t match = text.find(from);
    if (match == std::string::npos)
        return text;

    std::string result;
    std::size_t rest = 0;
    while (match != std::string::npos)
    {
        result.append(text, rest, match - rest);
        result += to;
        rest = match + from.size();
        match = text.find(from, rest);
    }
    result.append(text, rest, std::string::npos);
    return result;
}

std::string concat(const std::string& a, const std::string& b)
{
    return a + b;
}

std::string urlEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r')
            continue;
        if (isAsciiAlnum(byte))
        {
            result += c;
            continue;
        }
        result += '%';
        result += digits[byte >> 4];
        result += digits[byte & 0x0F];
    }
    return result;
}

std::string loadingDots()
{
    return loadingDots(appTime());
}

std::string loadingDots(double seconds)
{
    static const std::array<std::string, 6> frames{"...", " ..", "  .", "   ", ".  ", ".. "};
    const double tenths = std::trunc(seconds * 10.0);
    // Reduce before converting so that any clock value stays in range.
    double frame = std::fmod(tenths, 6.0);
    if (!(frame >= 0.0))
        frame = frame < 0.0 ? frame + 6.0 : 0.0;
    return frames[static_cast<std::size_t>(frame) % frames.size()];
}

} // namespace ut
