#include "common/components/durability.h"

#include <algorithm>

namespace cp
{

Durability::Durability(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

float Durability::getFraction() const
{
    if (maxDurability == 0.0)
        return 0.0f;
    return float(durability / maxDurability);
}

void Durability::setDurability(double value)
{
    double result = std::min(value, maxDurability * double(malusFactor));
    result = std::max(result, 0.0);
    if (invincible)
        result = std::max(result, 1.0);
    durability = result;
    markForSync();
}

void Durability::setMaxDurability(double value)
{
    if (value > maxDurability)
        durability += value - maxDurability;
    maxDurability = std::max(value, 0.0);
    durability = std::min(durability, maxDurability * double(malusFactor));
    markForSync();
}

Durability* Durability::clone() const
{
    return new Durability(*this);
}

} // namespace cp
