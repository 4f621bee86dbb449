#include "common/util/work/format.h"

#include "common/util/diagnostics/log.h"

#include <boost/format.hpp>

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

} // namespace

std::string composeFormat(const std::string& format, const FormatArgument* arguments, std::size_t count)
{
    try
    {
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
