#include "common/util/textfragment.h"

#include "common/data/datastream.h"
#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "common/util/work/format.h"

#include <boost/format.hpp>

#include <algorithm>
#include <locale>
#include <random>
#include <sstream>

namespace
{

constexpr size_t npos = std::string::npos;

// Where the colour marks of one text are, and which of them are equal.
// A mark runs from its "\c(" to the first ')' after that; the occurrences of
// a mark's text are the marks with the same text. Marks are sorted by length,
// a polynomial hash of their text (its base drawn once per process) and
// position, so equal marks form one run; a match is still checked bytewise.
class MarkIndex
{
public:
    explicit MarkIndex(const std::string& text) : text(text)
    {
        for (size_t i = text.find("\\c("); i != npos; i = text.find("\\c(", i + 1))
            marks.push_back(i);
        for (size_t i = text.find(')'); i != npos; i = text.find(')', i + 1))
            closes.push_back(i);

        std::vector<uint64_t> prefix(text.size() + 1), power(text.size() + 1);
        power[0] = 1;
        const uint64_t b = base();
        for (size_t i = 0; i < text.size(); ++i)
        {
            prefix[i + 1] = add(multiply(prefix[i], b), uint8_t(text[i]) + 1);
            power[i + 1] = multiply(power[i], b);
        }
        for (size_t mark : marks)
        {
            size_t close = nextClose(mark + 3);
            if (close == npos)
                break; // no later mark has a close either
            size_t length = close - mark + 1;
            uint64_t hash = add(prefix[close + 1], modulus - multiply(prefix[mark], power[length]));
            sorted.push_back({length, hash, mark});
        }
        std::sort(sorted.begin(), sorted.end());
        runOf.resize(sorted.size());
        for (size_t first = 0; first < sorted.size();)
        {
            size_t last = first + 1;
            while (last < sorted.size() && sorted[last].sameText(sorted[first]))
                ++last;
            for (size_t i = first; i < last; ++i)
                runOf[ordinal(sorted[i].position)] = {first, last};
            first = last;
        }
    }

    // The first "\c(" at or after from.
    size_t nextMark(size_t from) const { return firstAtOrAfter(marks, from); }
    // The first ')' at or after from.
    size_t nextClose(size_t from) const { return firstAtOrAfter(closes, from); }

    // The first occurrence at or after from, ending by limit, of the text of
    // the mark at markStart (which has a close); npos when there is none.
    size_t nextOccurrence(size_t markStart, size_t length, size_t from, size_t limit) const
    {
        auto [first, last] = runOf[ordinal(markStart)];
        auto it = std::lower_bound(sorted.begin() + first, sorted.begin() + last, from,
                                   [](const Entry& entry, size_t position) { return entry.position < position; });
        for (; it != sorted.begin() + last; ++it)
        {
            if (it->position + length > limit)
                return npos;
            if (text.compare(it->position, length, text, markStart, length) == 0)
                return it->position;
        }
        return npos;
    }

private:
    static constexpr uint64_t modulus = (uint64_t(1) << 61) - 1;

    struct Entry
    {
        size_t length;
        uint64_t hash;
        size_t position;
        auto operator<=>(const Entry&) const = default;
        bool sameText(const Entry& other) const { return length == other.length && hash == other.hash; }
    };

    static uint64_t multiply(uint64_t a, uint64_t b)
    {
        unsigned __int128 product = (unsigned __int128)a * b;
        uint64_t folded = uint64_t(product & modulus) + uint64_t(product >> 61);
        return folded >= modulus ? folded - modulus : folded;
    }

    static uint64_t add(uint64_t a, uint64_t b)
    {
        uint64_t sum = a + b;
        return sum >= modulus ? sum - modulus : sum;
    }

    static uint64_t base()
    {
        static const uint64_t value = [] {
            std::random_device device;
            return (uint64_t(device()) << 32 | device()) % (modulus - 1000) + 500;
        }();
        return value;
    }

    size_t ordinal(size_t markStart) const
    {
        return size_t(std::lower_bound(marks.begin(), marks.end(), markStart) - marks.begin());
    }

    static size_t firstAtOrAfter(const std::vector<size_t>& positions, size_t from)
    {
        auto it = std::lower_bound(positions.begin(), positions.end(), from);
        return it == positions.end() ? npos : *it;
    }

    const std::string& text;
    std::vector<size_t> marks;
    std::vector<size_t> closes;
    std::vector<Entry> sorted;
    // For every mark with a close (by its ordinal): its run in sorted.
    std::vector<std::pair<size_t, size_t>> runOf;
};

// The colour of a mark's colour text: three digits xyz stand for ffxxyyzz, an
// empty text for the reset colour; read as hex by the stream's number input.
bool readColor(const std::string& colorText, const Color& resetColor, std::istringstream& reader, Color& color)
{
    std::string expanded = colorText;
    if (colorText.size() == 3)
        expanded = {'f', 'f', colorText[0], colorText[0], colorText[1], colorText[1], colorText[2], colorText[2]};
    else if (colorText.empty())
    {
        std::ostringstream hex;
        hex.imbue(std::locale::classic());
        hex << std::hex << resetColor.toInt();
        expanded = hex.str();
    }
    reader.clear();
    reader.str(expanded);
    unsigned int value = 0;
    reader >> std::hex >> value;
    if (reader.fail())
        return false;
    color = Color(uint32_t(value));
    return true;
}

} // namespace

TextFragment::TextFragment(const std::string& text) : text(text) {}

TextFragment::TextFragment(const std::string& text, Color color) : color(color), text(text) {}

TextFragment::TextFragment(const std::string& text, Color color, bool bold, bool italic)
    : bold(bold), italic(italic), color(color), text(text)
{
}

TextFragment::TextFragment(const std::string& text, Color color, bool bold, bool italic, int linkType)
    : bold(bold), italic(italic), color(color), text(text), linkType(linkType)
{
}

bool TextFragment::operator==(const TextFragment& other) const
{
    return bold == other.bold && italic == other.italic && color.toInt() == other.color.toInt() &&
           text == other.text && linkType == other.linkType;
}

IOutDataStream& operator<<(IOutDataStream& out, const TextFragment& fragment)
{
    return out << fragment.bold << fragment.italic << uint32_t(fragment.color.toInt()) << fragment.text
               << fragment.linkType;
}

IInDataStream& operator>>(IInDataStream& in, TextFragment& fragment)
{
    uint32_t color = 0;
    in >> fragment.bold >> fragment.italic >> color;
    fragment.color = Color(color);
    return in >> fragment.text >> fragment.linkType;
}

void splitColorMarkup(std::vector<TextFragment>& out, const TextFragment& fragment, const Color& resetColor)
{
    const std::string& text = fragment.text;
    if (text.find("\\c(") == npos)
    {
        out.push_back(fragment);
        return;
    }

    // Cutting a text at every occurrence of its first mark and then treating
    // each piece the same way gives the pieces in reading order. The scan walks
    // them left to right; a level per mark being cut at remembers the range it
    // cuts and the colour its pieces take.
    struct Level
    {
        size_t markStart;
        size_t markLength;
        size_t end;
        Color color;
    };
    MarkIndex index(text);
    std::istringstream reader;
    reader.imbue(std::locale::classic());
    std::vector<Level> levels;
    auto emit = [&](size_t from, size_t to, const Color& color) {
        out.emplace_back(text.substr(from, to - from), color, fragment.bold, fragment.italic, fragment.linkType);
    };

    size_t start = 0, end = text.size();
    Color color = fragment.color;
    for (;;)
    {
        // The range [start, end) in colour: cut at its first mark, if any.
        size_t mark = index.nextMark(start);
        size_t close = mark != npos && mark + 3 <= end ? index.nextClose(mark + 3) : npos;
        Color markColor;
        if (close != npos && close < end &&
            readColor(text.substr(mark + 3, close - mark - 3), resetColor, reader, markColor))
        {
            emit(start, mark, color);
            size_t length = close - mark + 1;
            levels.push_back({mark, length, end, markColor});
            start = mark + length;
            size_t next = index.nextOccurrence(mark, length, start, end);
            end = next != npos ? next : end;
            color = markColor;
            continue;
        }
        emit(start, end, color);

        // On to the next piece of the innermost level that has one left.
        while (!levels.empty() && end == levels.back().end)
            levels.pop_back();
        if (levels.empty())
            return;
        const Level& level = levels.back();
        start = end + level.markLength;
        size_t next = index.nextOccurrence(level.markStart, level.markLength, start, level.end);
        end = next != npos ? next : level.end;
        color = level.color;
    }
}

void splitColorMarkup(std::vector<TextFragment>& out, const TextFragment& fragment)
{
    splitColorMarkup(out, fragment, Color(TextFragment::defaultColor));
}

std::vector<TextFragment> formatTextFragments(const std::vector<TextFragment>& fragments,
                                              const std::vector<ut::PluralForm>& arguments)
{
    std::vector<TextFragment> result;
    result.reserve(fragments.size());
    size_t next = 0;
    for (const auto& fragment : fragments)
    {
        TextFragment formatted = fragment;
        formatted.text = ut::Localization::translate(fragment.text);
        if (next < arguments.size())
        {
            try
            {
                boost::format format;
                format.exceptions(boost::io::all_error_bits);
                ut::checkFormatString(formatted.text);
                format.parse(formatted.text);
                bool complete = true;
                while (format.remaining_args() > 0)
                {
                    if (next == arguments.size())
                    {
                        complete = false;
                        break;
                    }
                    format % arguments[next++].translated();
                }
                if (complete)
                    formatted.text = format.str();
            }
            catch (const boost::io::format_error& e)
            {
                ut::out << "Format error in Text collection: " << fragment.text << " " << e.what() << "\n";
            }
        }
        result.push_back(std::move(formatted));
    }
    return result;
}
