#include "common/util/namedformat.h"

#include "common/data/datastream.h"
#include "common/util/strings.h"

#include <cstdint>

namespace
{

// The smallest byte form of one argument: an empty name, then a count and three empty texts.
constexpr uint64_t minArgumentBytes = 4 + 4 + 3 * 4;

std::string fillIn(std::string text, const ut::Localization::NamedFormat& format, bool translateValues)
{
    for (const auto& [name, value] : format.arguments)
        text = ut::replace(text, "${" + name + "}", translateValues ? value.translated() : value.singular);
    return text;
}

} // namespace

namespace ut::Localization
{

NamedFormat::NamedFormat(std::string text, std::vector<Argument> arguments)
    : text(std::move(text)), arguments(std::move(arguments))
{
}

NamedFormat& NamedFormat::operator=(const std::string& newText)
{
    text = newText;
    arguments.clear();
    return *this;
}

bool NamedFormat::empty() const
{
    return text.empty();
}

std::string NamedFormat::evaluate() const
{
    return fillIn(text, *this, false);
}

std::string translate(const NamedFormat& format)
{
    return fillIn(translate(format.text), format, true);
}

IOutDataStream& operator<<(IOutDataStream& out, const NamedFormat& format)
{
    out << format.text << uint32_t(format.arguments.size());
    for (const auto& [name, value] : format.arguments)
        out << name << value;
    return out;
}

IInDataStream& operator>>(IInDataStream& in, NamedFormat& format)
{
    NamedFormat read;
    uint32_t count = 0;
    in >> read.text >> count;
    in.requireRemaining(uint64_t(count) * minArgumentBytes);
    read.arguments.resize(count);
    for (auto& [name, value] : read.arguments)
        in >> name >> value;
    format = std::move(read);
    return in;
}

} // namespace ut::Localization
