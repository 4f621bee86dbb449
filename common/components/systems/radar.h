#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/statsbonuses.h"

namespace cp
{

// The reach of a craft's radar: a fixed base reach and the reaches that the
// craft's stat bonuses make of it. Derived from the bonuses on every side;
// neither saved nor sent.
class Radar : public BaseComponent, public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 306;
    static constexpr int Slot = 55;
    static_assert(Slot == TypeToSlot(Type));

    explicit Radar(Entity* entity);
    // The three reaches; not registered anywhere.
    Radar(const Radar& other);

    // With bonuses: the bonused reach, 0 until the bonuses first report
    // (and for good on an entity without bonuses). Without: the base reach.
    float getRadarReach(bool withBonuses) const;
    float getSecondaryReach() const { return secondaryReach; }

    void connect() override;
    Radar* clone() const override;

    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

private:
    float baseReach = 14.0f;
    float reach = 0.0f;
    float secondaryReach = 0.0f;
};

} // namespace cp
