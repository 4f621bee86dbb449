#include "common/util/unicode.h"

#include <cstdint>

namespace ut
{

namespace
{

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += char(c);
    }
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c <= 0xFFFF)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string unitsToUtf8(const char16_t* units, std::size_t count)
{
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t u = units[i];
        std::uint32_t c = u;
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            if (i + 1 == count)
                break;
            const std::uint32_t v = units[++i];
            // A high surrogate without its low one takes the following unit down with it.
            if (v < 0xDC00 || v > 0xDFFF)
                continue;
            c = 0x10000 + ((u & 0x3FF) << 10) + (v & 0x3FF);
        }
        else if (u >= 0xDC00 && u <= 0xDFFF)
        {
            continue;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

std::u16string toWide(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size)
    {
        const auto lead = static_cast<unsigned char>(text[i++]);
        if (lead < 0x80)
        {
            out += char16_t(lead);
            continue;
        }

        int following;
        std::uint32_t c;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            following = 1;
            c = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            c = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            c = lead & 0x07;
        }
        else
        {
            continue; // stray continuation byte, overlong two-byte lead, or beyond Unicode
        }

        bool complete = true;
        for (int k = 0; k < following; ++k)
        {
            if (i >= size)
                return out; // cut at the end: nothing follows the unfinished sequence
            // A byte that breaks the sequence is dropped with it, not read as a new lead.
            const auto byte = static_cast<unsigned char>(text[i++]);
            if (!isContinuation(byte))
            {
                complete = false;
                break;
            }
            c = (c << 6) | (byte & 0x3F);
        }
        if (!complete)
            continue;

        if (c < 0x80 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        if ((following == 2 && c < 0x800) || (following == 3 && c < 0x10000))
            continue;

        if (c <= 0xFFFF)
        {
            out += char16_t(c);
        }
        else
        {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string toUtf8(const std::u16string& text)
{
    return unitsToUtf8(text.data(), text.size());
}

std::string toUtf8(const char16_t* text)
{
    const std::u16string units(text);
    return unitsToUtf8(units.data(), units.size());
}

} // namespace ut
