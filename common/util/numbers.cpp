#include "common/util/numbers.h"

#include "common/util/split.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ut
{

namespace
{

// Formatted stream input of one T at the start of the text; the value is 0 when
// nothing could be read and the stream's limit when the number does not fit.
template <class T>
T readNumber(const std::string& text, std::ios_base::fmtflags base = std::ios_base::dec)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream.setf(base, std::ios_base::basefield);
    T value = 0;
    stream >> value;
    return value;
}

// Whether a piece of a list begins with an integer (after white space).
bool readListNumber(const std::string& piece, int& value)
{
    std::istringstream stream(piece);
    stream.imbue(std::locale::classic());
    value = 0;
    stream >> value;
    return !stream.fail();
}

} // namespace

int toInt(const std::string& text)
{
    return readNumber<int>(text);
}

float toFloat(const std::string& text)
{
    return readNumber<float>(text);
}

std::uint32_t fromHex(const std::string& text)
{
    return readNumber<std::uint32_t>(text, std::ios_base::hex);
}

std::string toSeparatedString(std::int64_t value, bool plusSign)
{
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);

    std::string result;
    if (value < 0)
        result += '-';
    else if (plusSign)
        result += '+';
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += '.';
        result += digits[i];
    }
    return result;
}

void parseIntList(const std::string& text, std::list<int>& out)
{
    out.clear();
    if (text.empty())
        return;
    const std::vector<std::string> pieces = split(text, ",");
    for (const std::string& piece : pieces)
    {
        int value = 0;
        if (!readListNumber(piece, value))
        {
            if (pieces.size() == 1)
                throw std::invalid_argument("Input string '" + text + "' is not a valid int list");
            return;
        }
        out.push_back(value);
    }
}

glm::vec3 toVec3(const std::string& text)
{
    std::string inner = text;
    const std::size_t open = inner.find('(');
    if (open == std::string::npos)
        return glm::vec3(0.0f);
    inner.erase(open, 1);
    const std::size_t close = inner.find(')');
    if (close == std::string::npos)
        return glm::vec3(0.0f);
    inner.erase(close, 1);

    const std::vector<std::string> pieces = split(inner, ",");
    if (pieces.size() != 3)
        return glm::vec3(0.0f);
    return glm::vec3(toFloat(pieces[0]), toFloat(pieces[1]), toFloat(pieces[2]));
}

template <class T>
T fromString(const std::string& text, T fallback)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    stream >> value;
    if (stream.fail())
        return fallback;
    return value;
}

template int fromString<int>(const std::string&, int);
template unsigned int fromString<unsigned int>(const std::string&, unsigned int);
template std::int64_t fromString<std::int64_t>(const std::string&, std::int64_t);
template std::uint64_t fromString<std::uint64_t>(const std::string&, std::uint64_t);

void saturatingAdd(std::int64_t& held, std::int64_t amount)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // A held amount outside the range (a damaged record) is brought back first,
    // so neither branch below can overflow.
    held = std::max<std::int64_t>(held, 0);
    if (amount >= 0)
        held = amount >= largest - held ? largest : held + amount;
    else
        held = amount < -held ? 0 : held + amount;
}

float roundToDecimals(float value, int decimals)
{
    float factor = 1.0f;
    for (int i = 0; i < decimals; ++i)
        factor *= 10.0f;
    const float scaled = value * factor;
    const float rounded = scaled > 0.0f ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f);
    const float result = rounded / factor;
    return result == 0.0f ? 0.0f : result;
}

glm::vec3 interpolateClamped(float value, float from, float to, const glm::vec3& atFrom, const glm::vec3& atTo)
{
    if (from == to)
        return atFrom;
    float t = (value - from) / (to - from);
    if (std::isnan(t))
        t = 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return atFrom + (atTo - atFrom) * t;
}

} // namespace ut
