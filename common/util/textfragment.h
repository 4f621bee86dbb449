#pragma once

#include "common/util/math/color.h"

#include <string>
#include <vector>

class IInDataStream;
class IOutDataStream;

namespace ut
{
struct PluralForm;
}

// A piece of styled text: colour, bold and italic flags and a link type (0
// plain text; other kinds are the UI's and the chat's). Lists of fragments in
// reading order make chat lines, tooltips and notifications.
struct TextFragment
{
    static constexpr uint32_t defaultColor = 0xFFE0E0E0;

    bool bold = false;
    bool italic = false;
    Color color = Color(defaultColor);
    std::string text;
    int32_t linkType = 0;

    TextFragment() = default;
    TextFragment(const std::string& text);
    TextFragment(const std::string& text, Color color);
    TextFragment(const std::string& text, Color color, bool bold, bool italic);
    TextFragment(const std::string& text, Color color, bool bold, bool italic, int linkType);

    bool operator==(const TextFragment& other) const;
    bool operator!=(const TextFragment& other) const { return !(*this == other); }
};

// bold, italic (a byte each), colour (0xAARRGGBB, 4 bytes), text (4-byte
// length and bytes), link type (4 bytes): 14 bytes plus the text.
IOutDataStream& operator<<(IOutDataStream& out, const TextFragment& fragment);
// Throws std::out_of_range when the stream ends early; the fields read so far stay.
IInDataStream& operator>>(IInDataStream& in, TextFragment& fragment);

// Appends the fragment to out, cut at its colour marks "\c(<colour>)": each
// piece takes the colour of the nearest mark before it. The colour is hex
// 0xAARRGGBB, three digits "f00" for opaque 0xFFFF0000, or empty for the
// reset colour. A mark whose colour cannot be read leaves the fragment whole.
void splitColorMarkup(std::vector<TextFragment>& out, const TextFragment& fragment, const Color& resetColor);
void splitColorMarkup(std::vector<TextFragment>& out, const TextFragment& fragment);

// The fragments translated, their format placeholders filled in order with the
// translated arguments (one argument list runs over all fragments). A format
// error is logged and leaves that fragment's translated text.
std::vector<TextFragment> formatTextFragments(const std::vector<TextFragment>& fragments,
                                              const std::vector<ut::PluralForm>& arguments);
