#include "common/util/work/format.h"

#include "common/util/diagnostics/log.h"

#include <boost/format.hpp>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

namespace ut
{

namespace detail
{
namespace
{

// What the formatting library receives for each argument: it sets up a stream
// with the directive's settings and inserts this, which inserts the argument.
struct ErasedArgument
{
    const FormatArgument* argument;
};

std::ostream& operator<<(std::ostream& stream, const ErasedArgument& erased)
{
    erased.argument->write(stream, erased.argument->value);
    return stream;
}

// Largest width, precision or tabulation column, and largest argument number,
// that a format string may ask for: beyond them the standard library's number
// output and the formatting library's own integers give way.
constexpr unsigned long maximumWidth = 1024;
constexpr unsigned long maximumArgumentNumber = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

} // namespace detail

void checkFormatString(const std::string& format)
{
    // Walks the directives as the formatting library parses them; syntax errors
    // are left to the library, which refuses them itself.
    const size_t size = format.size();
    auto refuse = [&](size_t at) { throw boost::io::bad_format_string(at, size); };
    auto readNumber = [&](size_t& at, unsigned long limit) {
        const size_t start = at;
        unsigned long value = 0;
        for (; at < size && detail::isDigit(format[at]); ++at)
        {
            value = value * 10 + unsigned(format[at] - '0');
            if (value > limit)
                refuse(start);
        }
    };
    auto isOneOf = [&](size_t at, const char* characters) {
        return at < size && format[at] != 0 && std::strchr(characters, format[at]) != nullptr;
    };

    size_t at = 0;
    while ((at = format.find('%', at)) != std::string::npos)
    {
        if (at + 1 < size && format[at + 1] == '%')
        {
            at += 2;
            continue;
        }
        ++at;
        const bool inBars = at < size && format[at] == '|';
        if (inBars)
            ++at;
        bool widthRead = false;
        if (at < size && format[at] != '0' && detail::isDigit(format[at]))
        {
            // An argument number ("%2%", "%2$d") or a width ("%2d").
            size_t end = at;
            while (end < size && detail::isDigit(format[end]))
                ++end;
            const bool argument = end < size && (format[end] == '%' || format[end] == '$');
            readNumber(at, argument ? detail::maximumArgumentNumber : detail::maximumWidth);
            if (at < size && format[at] == '%')
            {
                ++at;
                continue;
            }
            if (argument)
                ++at;
            widthRead = !argument;
        }
        if (!widthRead)
        {
            // Left and internal alignment at once trip the library's own check.
            bool left = false;
            bool internal = false;
            for (; isOneOf(at, "'-=_ +0#"); ++at)
            {
                left = left || format[at] == '-';
                internal = internal || format[at] == '_';
            }
            if (left && internal)
                refuse(at);
            if (at < size && format[at] == '*')
                ++at;
            else
                readNumber(at, detail::maximumWidth);
        }
        if (at < size && format[at] == '.')
        {
            ++at;
            if (at < size && format[at] == '*')
                ++at;
            else
                readNumber(at, detail::maximumWidth);
        }
        while (isOneOf(at, "hljzLwI3264"))
            ++at;
        if (at < size && format[at] == 'T')
        {
            // A tabulation's fill character: a percent sign there would start
            // a directive that the library's item count missed.
            if (at + 1 < size && format[at + 1] == '%')
                refuse(at + 1);
            at += 2;
        }
        else if (at < size && format[at] == 'n')
        {
            // Ignored by the library, but its flags stay behind for the next directive.
            refuse(at);
        }
        else if (at < size && !(inBars && format[at] == '|'))
            ++at;
        if (inBars && at < size && format[at] == '|')
            ++at;
    }
}

namespace detail
{

std::string composeFormat(const std::string& format, const FormatArgument* arguments, std::size_t count)
{
    try
    {
        checkFormatString(format);
        boost::format formatter(format, std::locale::classic());
        for (std::size_t i = 0; i < count; ++i)
        {
            // Feeding past the last slot would raise the library's too-many-arguments error.
            if (formatter.remaining_args() == 0)
                break;
            formatter % ErasedArgument{&arguments[i]};
        }
        return formatResult(format, formatter);
    }
    catch (const std::exception& error)
    {
        reportFormatError(format, error);
        return format;
    }
}

void printLine(const std::string& text)
{
    std::cout << text << std::endl;
}

} // namespace detail

std::string toHexString(int value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::hex << std::nouppercase << std::setw(8) << std::setfill('0') << value;
    return stream.str();
}

std::string formatResult(const std::string& format, const boost::format& formatter)
{
    if (formatter.remaining_args() != 0)
        return format;
    return formatter.str();
}

void reportFormatError(const std::string& format, const std::exception& error)
{
    // One write, so lines of other threads cannot land inside it.
    const char* what = error.what();
    ut::err << "Error formatting string '" + format + "': " + (what ? what : "") + "\n" << std::flush;
}

} // namespace ut
