#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/statsbonuses.h"

namespace cp
{

// A craft's transporter: the distance over which it counts as docked to a
// station without flying into a dock, and whether its fighters may collect
// loot for it. Both need a transporter block and come from the craft's stat
// bonuses; every program recomputes them, nothing is saved or sent.
class Transporter : public BaseComponent, public PlanChangeCallbackReceiver, public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 227;
    static constexpr int Slot = 45;
    static_assert(Slot == TypeToSlot(Type));

    explicit Transporter(Entity* entity);
    // Both values; not registered anywhere.
    Transporter(const Transporter& other);

    void connect() override;
    BaseComponent* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

    // World units; 0 means no working transporter.
    float range = 0.0f;
    // The craft's fighters may pick up cargo, ores and scrap for it.
    bool fighterCargoPickup = false;

private:
    // Both values from the plan's transporter blocks and the bonuses.
    void updateStats();
};

} // namespace cp
