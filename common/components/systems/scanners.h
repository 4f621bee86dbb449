#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

// How close a scanned object must be for each kind of information that a
// craft's scanners reveal about it. Every range is computed on each call from
// the craft's stat bonuses; the component holds no state.
class Scanners : public BaseComponent
{
public:
    static constexpr int Type = 307;
    static constexpr int Slot = 56;
    static_assert(Slot == TypeToSlot(Type));

    explicit Scanners(Entity* entity);

    // World units, not clamped.
    float getTurretScanRange() const;
    float getHullScanRange() const;
    float getHullWeaknessScanRange() const;
    float getShieldScanRange() const;
    float getShieldResistanceScanRange() const;
    float getCargoScanRange() const;
    // 0 on an entity without stat bonuses.
    float getBoardingScanRange() const;
    // 0 unless a bonus extends it.
    float getMaterialScanRange() const;

    Scanners* clone() const override;

private:
    // The bonused value of the stat on base; fallback without stat bonuses.
    float bonused(int statType, float base, float fallback) const;
};

} // namespace cp
