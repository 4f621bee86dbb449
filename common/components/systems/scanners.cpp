#include "common/components/systems/scanners.h"

#include "common/entity/entity.h"
#include "common/entity/statsbonuses.h"

#include <cstdint>

namespace cp
{

namespace
{

constexpr int32_t scannerRangeStat = 2;
constexpr int32_t materialScanRangeStat = 3;

} // namespace

Scanners::Scanners(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

float Scanners::bonused(int statType, float base, float fallback) const
{
    const Entity* entity = getEntity();
    const StatsBonuses* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr;
    return bonuses ? bonuses->getBonusedValue(statType, base) : fallback;
}

float Scanners::getTurretScanRange() const
{
    return bonused(scannerRangeStat, 1000.0f, 1000.0f);
}

float Scanners::getHullScanRange() const
{
    return bonused(scannerRangeStat, 500.0f, 500.0f);
}

float Scanners::getHullWeaknessScanRange() const
{
    return bonused(scannerRangeStat, 500.0f, 500.0f);
}

float Scanners::getShieldScanRange() const
{
    return bonused(scannerRangeStat, 500.0f, 500.0f);
}

float Scanners::getShieldResistanceScanRange() const
{
    return bonused(scannerRangeStat, 500.0f, 500.0f);
}

float Scanners::getCargoScanRange() const
{
    return bonused(scannerRangeStat, 50.0f, 50.0f);
}

float Scanners::getBoardingScanRange() const
{
    return bonused(scannerRangeStat, 50.0f, 0.0f);
}

float Scanners::getMaterialScanRange() const
{
    return bonused(materialScanRangeStat, 0.0f, 0.0f);
}

Scanners* Scanners::clone() const
{
    return new Scanners(nullptr);
}

} // namespace cp
