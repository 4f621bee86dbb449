#pragma once

#include "common/components/combat/durability.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"

namespace cp
{

// Ties the entity's hull points to its plan: keeps the durability's maximum
// at factor × the summed block durability of the plan's statistics, and the
// current hull points at or below that. Building, replacing or re-measuring
// the plan moves the maximum; losing blocks only caps the current value.
class PlanMaxDurability : public BaseComponent,
                          public Durability::DamageCallbackReceiver,
                          public Durability::HealCallbackReceiver,
                          public PlanChangeCallbackReceiver,
                          public PlanBuildCallbackReceiver
{
public:
    static constexpr int Type = 204;
    static constexpr int Slot = 21;
    static_assert(Slot == TypeToSlot(Type));

    explicit PlanMaxDurability(Entity* entity);

    float getFactor() const { return factor; }
    // Sets the maximum at once. Throws "Component Durability not found" (or
    // Plan) when the entity lacks one.
    void setFactor(float value);

    // Registers with the plan; without one: onComponentNotFound, then
    // std::runtime_error "Component Plan not found".
    void connect() override;
    // float32 factor.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    // Reads the factor and sets the maximum.
    void readUpdate(IInDataStream& in) override;
    // Float column "factor"; a missing or wrong-typed cell reads as 1.0 (the
    // latter with a warning).
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    PlanMaxDurability* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // A rebuilt, edited, replaced or loaded plan sets the maximum; any other
    // change (destruction) only caps the current value.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onDamaged(Durability& durability, double amount, DamageSource source, DamageType type,
                   const ut::uuid& inflictor) override;
    void onHealed(Durability& durability, double amount, const ut::uuid& healer) override;
    void onBlocksRemove(Plan& plan, const std::vector<BlockPlanItem*>& blocks) override;
    void onBlocksRemoved(Plan& plan, const std::vector<int32_t>& indices) override;
    void onBlocksAdded(Plan& plan, const std::vector<BlockPlanItem*>& blocks, bool byBuilding) override;
    void onPlanModifiedByBuilding(Plan& plan) override;

private:
    void updateHull(bool withMaximum);

    float factor = 1.0f;
};

} // namespace cp
