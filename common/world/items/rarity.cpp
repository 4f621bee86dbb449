#include "common/world/items/rarity.h"

#include "common/data/datastream.h"

IOutDataStream& operator<<(IOutDataStream& out, const Rarity& rarity)
{
    return out << static_cast<signed char>(rarity.toInt());
}

IInDataStream& operator>>(IInDataStream& in, Rarity& rarity)
{
    signed char value = 0;
    in >> value;
    rarity = Rarity(int(value));
    return in;
}
