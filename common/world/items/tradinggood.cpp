#include "common/world/items/tradinggood.h"

#include "common/data/datastream.h"
#include "common/util/split.h"
#include "common/util/tostring.h"
#include "common/util/work/format.h"

#include <array>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <tuple>

namespace
{

// The name hash that script property names use.
uint32_t nameHash(const std::string& name)
{
    uint32_t hash = 5381;
    for (const char c : name)
        hash = hash ^ (hash << 5) ^ uint32_t(int32_t(static_cast<signed char>(c)));
    return hash;
}

template <size_t N>
bool matchesOne(const std::string& name, const std::array<const char*, N>& names)
{
    if (name.empty())
        return false;
    const uint32_t hash = nameHash(name);
    for (const char* candidate : names)
        if (nameHash(candidate) == hash)
            return true;
    return false;
}

const std::array<const char*, 7> oreNames = {"Iron Ore",   "Titanium Ore", "Dezazez Ore", "Ruzozir Ore",
                                             "Rereda Ore", "Ruvizoz Ore",  "Quelsar Ore"};
const std::array<const char*, 7> scrapNames = {"Scrap Iron",   "Scrap Titanium", "Scrap Dezazez", "Scrap Ruzozir",
                                               "Scrap Rereda", "Scrap Ruvizoz",  "Scrap Quelsar"};

bool closeEnough(float a, float b)
{
    return std::abs(double(a) - double(b)) < double(0.01f);
}

} // namespace

std::string joinTradingGoodTags(const std::vector<std::string>& tags)
{
    return ut::join(tags, ",");
}

std::vector<std::string> splitTradingGoodTags(const std::string& text)
{
    std::vector<std::string> tags = ut::split(text, ",");
    std::erase(tags, std::string());
    return tags;
}

TradingGood::TradingGood(std::string name, std::string plural, std::string description, std::string icon,
                         float price, float size)
    : name(std::move(name)), plural(std::move(plural)), description(std::move(description)), icon(std::move(icon)),
      price(price), size(size)
{
}

std::string TradingGood::displayName(int count) const
{
    std::string text = plural_t(name, plural, count);
    if (illegal)
        text = ut::format("Illegal %s"_t, text);
    if (stolen)
        text = ut::format("Stolen %s"_t, text);
    if (suspicious)
        text = ut::format("Suspicious %s"_t, text);
    return text;
}

ut::PluralForm TradingGood::pluralForm(int count) const
{
    return ut::PluralForm(name, plural, count);
}

bool TradingGood::isSameGood(const TradingGood& other) const
{
    return name == other.name && illegal == other.illegal && dangerous == other.dangerous &&
           suspicious == other.suspicious && stolen == other.stolen;
}

bool TradingGood::operator==(const TradingGood& other) const
{
    return name == other.name && plural == other.plural && description == other.description && icon == other.icon &&
           closeEnough(price, other.price) && closeEnough(size, other.size) && illegal == other.illegal &&
           dangerous == other.dangerous && suspicious == other.suspicious && stolen == other.stolen &&
           tags == other.tags;
}

bool TradingGood::operator<(const TradingGood& other) const
{
    return std::tie(name, icon, suspicious, illegal, stolen, dangerous) <
           std::tie(other.name, other.icon, other.suspicious, other.illegal, other.stolen, other.dangerous);
}

bool isOre(const std::string& name)
{
    return matchesOne(name, oreNames);
}

bool isScrap(const std::string& name)
{
    return matchesOne(name, scrapNames);
}

std::ostream& operator<<(std::ostream& out, const TradingGood& good)
{
    return out << good.displayName(1);
}

IOutDataStream& operator<<(IOutDataStream& out, const TradingGood& good)
{
    out << good.name << good.plural << good.description << good.icon << good.price << good.size << good.suspicious
        << good.illegal << good.stolen << good.dangerous << uint32_t(good.tags.size());
    for (const auto& tag : good.tags)
        out << tag;
    return out;
}

IInDataStream& operator>>(IInDataStream& in, TradingGood& good)
{
    TradingGood read;
    in >> read.name >> read.plural >> read.description >> read.icon >> read.price >> read.size >> read.suspicious >>
        read.illegal >> read.stolen >> read.dangerous;
    uint32_t count = 0;
    in >> count;
    // Every tag takes at least its four length bytes.
    if (count > in.remaining() / 4)
        throw std::runtime_error("trading good claims more tags than its stream holds");
    read.tags.resize(count);
    for (auto& tag : read.tags)
        in >> tag;
    good = std::move(read);
    return in;
}
