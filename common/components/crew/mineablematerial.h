#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/world/items/material.h"
#include "common/world/items/resources.h"

#include <cstdint>

namespace cp
{

// What harvesting an entity (an asteroid, a wreck) can yield of each
// material, recomputed from its plan on every change and never saved or
// sent, and whether it is obviously mineable.
class MineableMaterial : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 400;
    static constexpr int Slot = TypeToSlot(Type);

    explicit MineableMaterial(Entity* entity = nullptr);
    MineableMaterial(const MineableMaterial& other) = default;
    MineableMaterial* clone() const override { return new MineableMaterial(*this); }

    void connect() override;
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    // The sum of every block's resource cost times its type's yield; all 0
    // when a total does not fit.
    void recompute(const BlockPlan& plan);

    // The material with the largest amount (the first of equals); iron when none.
    Material getMineableMaterial() const;
    // The first material with an amount above 0; iron when none.
    Material getLowestMineableMaterial() const;
    int64_t getTotalAmount() const { return resources.sum(); }
    const Resources& getResources() const { return resources; }

    bool isObviouslyMineable() const { return obviouslyMineable; }
    void setObviouslyMineable(bool value);

    // The flag as one byte, in both forms.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override { serialize(out); }
    void readUpdate(IInDataStream& in) override { deserialize(in); }
    // Column "obviously_mineable"; missing reads as true.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

private:
    Resources resources;
    bool obviouslyMineable = false;
};

} // namespace cp
