#include "common/entity/allianceemblem.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

#include <stdexcept>
#include <utility>

namespace
{

// Bytes of the shortest layer: empty icon, colour, four integers, two flags.
constexpr uint64_t minLayerBytes = 4 + 4 + 4 * 4 + 2;

std::string columnName(const std::string& prefix, const char* key, int layer)
{
    return prefix + key + "_" + std::to_string(layer);
}

} // namespace

bool EmblemLayer::operator==(const EmblemLayer& other) const
{
    return icon == other.icon && color.toInt() == other.color.toInt() &&
           horizontal_alignment == other.horizontal_alignment && vertical_alignment == other.vertical_alignment &&
           rotation == other.rotation && invert == other.invert && size == other.size && highlight == other.highlight;
}

bool isSafeEmblemIcon(const std::string& icon)
{
    if (icon.empty())
        return true;
    const std::string folder = emblemIconFolder;
    if (icon.size() <= folder.size() || icon.compare(0, folder.size(), folder) != 0)
        return false;
    if (icon.find('\\') != std::string::npos || icon.find('\0') != std::string::npos ||
        icon.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= icon.size())
    {
        size_t end = icon.find('/', start);
        if (end == std::string::npos)
            end = icon.size();
        std::string segment = icon.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

IOutDataStream& operator<<(IOutDataStream& out, const EmblemLayer& layer)
{
    out.requireWritable(minLayerBytes + layer.icon.size());
    return out << layer.icon << layer.color << layer.horizontal_alignment << layer.vertical_alignment
               << layer.rotation << layer.invert << layer.size << layer.highlight;
}

IInDataStream& operator>>(IInDataStream& in, EmblemLayer& layer)
{
    EmblemLayer read;
    in >> read.icon >> read.color >> read.horizontal_alignment >> read.vertical_alignment >> read.rotation >>
        read.invert >> read.size >> read.highlight;
    if (!isSafeEmblemIcon(read.icon))
        throw std::runtime_error("malformed emblem: icon \"" + read.icon + "\" is not under " + emblemIconFolder);
    layer = std::move(read);
    return in;
}

IOutDataStream& operator<<(IOutDataStream& out, const Emblem& emblem)
{
    out << int32_t(emblem.size());
    for (const EmblemLayer& layer : emblem)
        out << layer;
    return out;
}

IInDataStream& operator>>(IInDataStream& in, Emblem& emblem)
{
    int32_t count = 0;
    in >> count;
    if (count < 0)
        throw std::runtime_error("malformed emblem: negative layer count " + std::to_string(count));
    in.requireRemaining(uint64_t(count) * minLayerBytes);
    Emblem read;
    for (int32_t i = 0; i < count; ++i)
    {
        read.emplace_back();
        in >> read.back();
    }
    emblem.swap(read);
    return in;
}

void emblemToRow(DataRow& row, const Emblem& emblem, const std::string& prefix)
{
    int n = 1;
    for (const EmblemLayer& layer : emblem)
    {
        row.set(columnName(prefix, "icon", n), layer.icon);
        row.set(columnName(prefix, "color", n), layer.color);
        row.set(columnName(prefix, "horizontal_alignment", n), layer.horizontal_alignment);
        row.set(columnName(prefix, "vertical_alignment", n), layer.vertical_alignment);
        row.set(columnName(prefix, "rotation", n), layer.rotation);
        row.set(columnName(prefix, "invert", n), layer.invert);
        row.set(columnName(prefix, "size", n), layer.size);
        row.set(columnName(prefix, "highlight", n), layer.highlight);
        ++n;
    }
}

void emblemFromRow(const DataRow& row, Emblem& emblem, const std::string& prefix)
{
    if (emblem.size() < size_t(emblemTableLayers))
        emblem.resize(emblemTableLayers);
    const EmblemLayer defaults;
    for (int n = 1; n <= emblemTableLayers; ++n)
    {
        EmblemLayer& layer = emblem[n - 1];
        row.get(columnName(prefix, "icon", n), layer.icon, defaults.icon);
        layer.color = row.get(columnName(prefix, "color", n), defaults.color);
        layer.horizontal_alignment =
            row.get(columnName(prefix, "horizontal_alignment", n), defaults.horizontal_alignment);
        layer.vertical_alignment = row.get(columnName(prefix, "vertical_alignment", n), defaults.vertical_alignment);
        layer.rotation = row.get(columnName(prefix, "rotation", n), defaults.rotation);
        layer.invert = row.get(columnName(prefix, "invert", n), defaults.invert);
        layer.size = row.get(columnName(prefix, "size", n), defaults.size);
        layer.highlight = row.get(columnName(prefix, "highlight", n), defaults.highlight);
    }
}
