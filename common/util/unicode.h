#pragma once

#include <string>

// Conversions between UTF-8 text and wide text of UTF-16 code units. Neither
// fails: malformed sequences and lone surrogates are skipped.
namespace ut
{

std::u16string toWide(const std::string& text);
std::string toUtf8(const std::u16string& text);
// The units before the terminating 0 unit; the pointer must not be null.
std::string toUtf8(const char16_t* text);

} // namespace ut
