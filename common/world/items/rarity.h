#pragma once

#include <cstdint>

class IInDataStream;
class IOutDataStream;

// The grades of items, from the worst to the best.
enum class RarityType : int32_t
{
    Petty = -1,
    Common = 0,
    Uncommon = 1,
    Rare = 2,
    Exceptional = 3,
    Exotic = 4,
    Legendary = 5,
};

// The grade of an item. Values are stored unchecked; they order by value.
class Rarity
{
public:
    Rarity() = default;
    Rarity(int value) : value(static_cast<RarityType>(value)) {}
    Rarity(RarityType type) : value(type) {}

    int toInt() const { return static_cast<int>(value); }

    bool operator==(const Rarity& o) const { return value == o.value; }
    bool operator!=(const Rarity& o) const { return value != o.value; }
    bool operator<(const Rarity& o) const { return value < o.value; }
    bool operator>(const Rarity& o) const { return value > o.value; }
    bool operator<=(const Rarity& o) const { return value <= o.value; }
    bool operator>=(const Rarity& o) const { return value >= o.value; }

    RarityType value = RarityType::Common;
};

// One signed byte, read back sign-extended.
IOutDataStream& operator<<(IOutDataStream& out, const Rarity& rarity);
IInDataStream& operator>>(IInDataStream& in, Rarity& rarity);
