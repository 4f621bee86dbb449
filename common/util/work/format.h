#pragma once

#include <boost/format/format_fwd.hpp>

#include <array>
#include <cstddef>
#include <exception>
#include <ostream>
#include <string>

namespace ut
{

namespace detail
{

// One argument of a composition, reduced to its stream insertion so that the
// formatting library stays out of this header.
struct FormatArgument
{
    const void* value = nullptr;
    void (*write)(std::ostream& stream, const void* value) = nullptr;
};

template <class T>
void writeFormatArgument(std::ostream& stream, const void* value)
{
    stream << *static_cast<const T*>(value);
}

// A null C string writes as an empty text (still padded to the directive's width).
template <>
inline void writeFormatArgument<const char*>(std::ostream& stream, const void* value)
{
    const char* text = *static_cast<const char* const*>(value);
    stream << (text ? text : "");
}

template <>
inline void writeFormatArgument<char*>(std::ostream& stream, const void* value)
{
    const char* text = *static_cast<char* const*>(value);
    stream << (text ? text : "");
}

template <class T>
FormatArgument makeFormatArgument(const T& value)
{
    return FormatArgument{&value, &writeFormatArgument<T>};
}

std::string composeFormat(const std::string& format, const FormatArgument* arguments, std::size_t count);
void printLine(const std::string& text);

} // namespace detail

// Composes a text from a format string ("%s", "%02i", "%1%", "%%", ...) and the
// arguments' stream insertions. Never throws for the composition itself: a
// malformed format or a throwing argument is logged on the error channel and
// answers the format string; too few arguments answer the format string
// silently; surplus arguments are dropped.
template <class... Args>
std::string format(const std::string& format, const Args&... args)
{
    const std::array<detail::FormatArgument, sizeof...(Args)> arguments{detail::makeFormatArgument(args)...};
    return detail::composeFormat(format, arguments.data(), arguments.size());
}

// Composes like ut::format, writes the text and a newline to standard output
// and flushes it. Takes no lock: lines of two threads may interleave.
template <class... Args>
void println(const char* format, const Args&... args)
{
    detail::printLine(ut::format(std::string(format), args...));
}

// Refuses, with boost::io::bad_format_string, a format string that asks for a
// width, precision or tabulation column above 1024 or an argument number above
// 64, or for what the formatting library cannot take safely (left and internal
// alignment in one directive, a percent sign as tabulation fill, "%n").
// Every text read as a format string passes here before the library sees it.
void checkFormatString(const std::string& format);

// The value's 32-bit pattern as exactly 8 lower-case hexadecimal digits.
std::string toHexString(int value);

// The composed text when every argument slot of the format object is bound,
// else a copy of the format text (nothing reported).
std::string formatResult(const std::string& format, const boost::format& formatter);

// Writes "Error formatting string '<format>': <what>" as one line on the error channel.
void reportFormatError(const std::string& format, const std::exception& error);

} // namespace ut
