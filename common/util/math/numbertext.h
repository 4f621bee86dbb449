#pragma once

#include <string>

// Short number texts for players: SI prefixes (1.54 kB), money-style
// abbreviations (3.2 mill) and significant-digit rounding.
namespace ut
{

// x scaled to the largest SI prefix it exceeds and rounded half away from zero
// to the given decimals (one more below 1); prefix gets the translated prefix
// letter, or is cleared when x needs none (|x| <= 1000).
double siPrefix(double x, std::string& prefix, unsigned decimals);

// The same with the abbreviations k, mill, bill and trill.
double abbreviateNumber(double x, std::string& abbreviation, unsigned decimals);

// The number with two decimals after siPrefix, then separator, prefix and unit,
// as "1.54 kB" for 1536, "B" and " ".
std::string toSIString(double x, const std::string& unit, const std::string& separator);

// x rounded half away from zero to the given number of significant digits;
// 0 and non-finite values are returned unchanged.
double roundToSignificantDigits(double x, int digits);

} // namespace ut
