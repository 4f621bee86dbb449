#include "common/components/systems/radar.h"

#include "common/entity/entity.h"

#include <algorithm>
#include <cstdint>

namespace cp
{

namespace
{

constexpr int32_t radarReachStat = 0;
constexpr int32_t secondaryRadarReachStat = 1;

} // namespace

Radar::Radar(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Radar::Radar(const Radar& other)
    : BaseComponent(other),
      StatsBonuses::ChangeReceiver(other),
      baseReach(other.baseReach),
      reach(other.reach),
      secondaryReach(other.secondaryReach)
{
}

float Radar::getRadarReach(bool withBonuses) const
{
    return withBonuses ? reach : baseReach;
}

void Radar::connect()
{
    if (StatsBonuses* bonuses = getEntity()->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

Radar* Radar::clone() const
{
    return new Radar(*this);
}

void Radar::onStatsBonusesChanged(StatsBonuses& bonuses)
{
    secondaryReach = std::max(bonuses.getBonusedValue(secondaryRadarReachStat, 0.0f), 0.0f);
    reach = std::max(bonuses.getBonusedValue(radarReachStat, baseReach), 0.0f);
}

} // namespace cp
