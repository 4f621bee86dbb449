#pragma once

#include <string>

// Byte-wise text helpers. Case mapping and white space cover ASCII only, so the
// bytes of multi-byte UTF-8 characters pass through unchanged.
namespace ut
{

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
bool contains(const std::string& text, const std::string& part);
bool contains(const std::string& text, char c);
// True when any byte is 0x80 or above.
bool containsNonAscii(const std::string& text);

std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);
// Lowers only the first byte.
std::string lowerFirst(const std::string& text);
// Lowers the whole text, then raises its first byte.
std::string capitalize(const std::string& text);

std::string trim(const std::string& text);
std::string trimRight(const std::string& text);
// Reduces every run of white space to the run's first byte.
std::string collapseWhitespace(std::string text);

// Replaces every non-overlapping occurrence of `from`; the inserted text is not searched again.
std::string replace(const std::string& text, const std::string& from, const std::string& to);
std::string concat(const std::string& a, const std::string& b);
// Encodes a form field: letters and digits stay, carriage returns are dropped,
// every other byte becomes "%XX".
std::string urlEncode(const std::string& text);
// The frame of the waiting indicator at the current program time (ut::appTime).
std::string loadingDots();
// The frame of the waiting indicator ("...", " ..", ...) at the given program
// time in seconds; the frame changes every 0.1 s and the cycle lasts 0.6 s.
std::string loadingDots(double seconds);

} // namespace ut
