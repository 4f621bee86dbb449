#include "common/util/tostring.h"

#include "common/util/localization.h"

#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>

#include <locale>

namespace ut
{

std::string toString(const std::string& text)
{
    return text;
}

std::string toString(bool value)
{
    return value ? "true" : "false";
}

std::string toString(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

std::string toString(float value)
{
    return toString(static_cast<double>(value));
}

std::string toString(const boost::filesystem::path& path)
{
    std::ostringstream stream;
    stream << path;
    return stream.str();
}

std::string toString(const boost::program_options::options_description& options)
{
    std::ostringstream stream;
    stream << options;
    return stream.str();
}

namespace detail
{

void writeJoinElement(std::ostream& stream, const PluralForm& form)
{
    stream << form.translated();
}

} // namespace detail

} // namespace ut
