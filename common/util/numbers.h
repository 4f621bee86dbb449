#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <type_traits>

// Reading numbers from texts without failing, writing grouped digits, and a few
// small numeric helpers. Every reading uses the classic locale. The helpers that
// the formatting and work code share (fromString, roundToDecimals and the like)
// stay here beside the readers they build on.
namespace ut
{

// The decimal integer at the start of the text after white space; 0 when there
// is none, the nearest limit when it does not fit.
int toInt(const std::string& text);
// The decimal number at the start of the text; 0 when there is none, the
// largest finite float (with its sign) when it does not fit.
float toFloat(const std::string& text);
// The hexadecimal number at the start of the text ("0x" accepted); 0 when there
// is none, 0xFFFFFFFF when it does not fit.
std::uint32_t fromHex(const std::string& text);
// The value with "." between groups of three digits ("1.234.567"); "+" in front
// of a value that is not negative when plusSign is set.
std::string toSeparatedString(std::int64_t value, bool plusSign);
// Reads comma-separated integers into `out` (emptied first). Stops silently at
// the first piece without a number, except that a text of a single such piece
// throws std::invalid_argument.
void parseIntList(const std::string& text, std::list<int>& out);
// Reads a vector text such as "(1, 2.5, -3)"; (0, 0, 0) unless the text has
// both parentheses and exactly three components.
glm::vec3 toVec3(const std::string& text);

// The number the text begins with (after white space), or the fallback when it
// does not begin with one or the number does not fit T. Unsigned types accept a
// leading minus and wrap the value.
template <class T>
T fromString(const std::string& text, T fallback);

extern template int fromString<int>(const std::string&, int);
extern template unsigned int fromString<unsigned int>(const std::string&, unsigned int);
extern template std::int64_t fromString<std::int64_t>(const std::string&, std::int64_t);
extern template std::uint64_t fromString<std::uint64_t>(const std::string&, std::uint64_t);

// A computed float or double as the integer type Int, truncated toward zero:
// NaN gives 0 and a value beyond Int's range (infinities too) its nearest
// limit. Every conversion of a computed float to an integer goes through here,
// because a plain cast of such a value is undefined.
template <class Int, class Float>
Int saturatingCast(Float value)
{
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    using Limits = std::numeric_limits<Int>;
    // 2^bits of Int's positive range: exact in every floating type.
    constexpr Float beyondMax = Float(2) * Float(Limits::max() / 2 + 1);
    if (value != value)
        return 0;
    if (value >= beyondMax)
        return Limits::max();
    if (value < Float(Limits::min()))
        return Limits::min();
    return Int(value);
}

// Adds to an amount that stays between 0 and the largest int64_t, saturating at both ends.
void saturatingAdd(std::int64_t& held, std::int64_t amount);
// Rounds to the given count of decimal places (0 or more), halves away from
// zero, in single precision; a zero result is always +0.
float roundToDecimals(float value, int decimals);
// Maps value linearly from [from, to] onto [atFrom, atTo], clamped to the ends;
// equal ends give atFrom.
glm::vec3 interpolateClamped(float value, float from, float to, const glm::vec3& atFrom, const glm::vec3& atTo);

} // namespace ut
