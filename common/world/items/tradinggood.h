#pragma once

#include "common/util/localization.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class IInDataStream;
class IOutDataStream;

// One kind of cargo: names, description, icon, price and size of a unit, the
// four contraband marks and free tags. A plain value, copied freely; amounts
// belong to its holders.
struct TradingGood
{
    TradingGood() = default;
    TradingGood(std::string name, std::string plural, std::string description, std::string icon, float price,
                float size);

    // The translated name for count, with the prefixes of the marks
    // ("Suspicious Stolen Illegal ...").
    std::string displayName(int count = 1) const;
    ut::PluralForm pluralForm(int count) const;

    // Same name and marks: the same cargo entry.
    bool isSameGood(const TradingGood& other) const;
    // Texts, marks and tags equal; price and size within 0.01.
    bool operator==(const TradingGood& other) const;
    bool operator!=(const TradingGood& other) const { return !(*this == other); }
    // By name, icon, then the marks suspicious, illegal, stolen, dangerous.
    bool operator<(const TradingGood& other) const;

    std::string name;
    std::string plural;
    std::string description;
    std::string icon;
    float price = 0.0f;
    float size = 0.0f;
    bool illegal = false;
    bool dangerous = false;
    bool suspicious = false;
    bool stolen = false;
    std::vector<std::string> tags;
};

// The tags in one table cell: joined by ","; reading drops empty pieces.
std::string joinTradingGoodTags(const std::vector<std::string>& tags);
std::vector<std::string> splitTradingGoodTags(const std::string& text);

// Whether the name is one of the seven ores ("Iron Ore" ...) or scraps
// ("Scrap Iron" ...).
bool isOre(const std::string& name);
bool isScrap(const std::string& name);

// The display name for one.
std::ostream& operator<<(std::ostream& out, const TradingGood& good);
// Texts, price, size, the marks suspicious, illegal, stolen, dangerous, then
// the tags. Reading checks the tag count against the bytes left, reads whole
// and replaces every field; a bad stream throws and changes nothing.
IOutDataStream& operator<<(IOutDataStream& out, const TradingGood& good);
IInDataStream& operator>>(IInDataStream& in, TradingGood& good);
