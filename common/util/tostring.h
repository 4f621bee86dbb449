#pragma once

#include "common/util/diagnostics/log.h"

#include <ostream>
#include <sstream>
#include <string>

namespace boost
{
namespace filesystem
{
class path;
} // namespace filesystem
namespace program_options
{
class options_description;
} // namespace program_options
} // namespace boost

// Texts of values for command lines, messages, table cells and scripts. The
// system's own value types add their overloads beside their types.
namespace ut
{

std::string toString(const std::string& text);
// "true" or "false".
std::string toString(bool value);
// Six significant digits, exponent form below 1e-4 and from 1e6 on ("1.23457e+06").
std::string toString(double value);
std::string toString(float value);
// The quoted form: "a&"b&&c" for the path a"b&c.
std::string toString(const boost::filesystem::path& path);
// The help text of the options.
std::string toString(const boost::program_options::options_description& options);

struct PluralForm;

namespace detail
{

// A plural form joins as its translated text.
void writeJoinElement(std::ostream& stream, const PluralForm& form);

// Any other element: its stream form; map entries and nested maps as the log
// writes them ("<key, value>", "[<k, v>, ...]").
template <class T>
void writeJoinElement(std::ostream& stream, const T& element)
{
    stream << element;
}

} // namespace detail

// The texts of the container's elements in its iteration order, with the
// separator between neighbours only; an empty container gives "". The text form
// of whole containers belongs with the formatting helpers; it stands here beside
// the value texts it joins.
template <class Container>
std::string join(const Container& container, const std::string& separator)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    bool first = true;
    for (const auto& element : container)
    {
        if (!first)
            stream << separator;
        first = false;
        detail::writeJoinElement(stream, element);
    }
    return stream.str();
}

} // namespace ut
