#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class BlockPlan;
class BlockPlanItem;
namespace ut
{
class uuid;
}

namespace cp
{

class Plan;
class PlanStatsWorkPacket;

// The properties of a block that a change touched (bits, combined).
namespace BlockChange
{
enum : int32_t
{
    Box = 1,
    Color = 2,
    Material = 4,
    Shape = 8,
    Type = 16,
    Orientation = 32,
};
} // namespace BlockChange

// Told of every change of the plan and of the statistics that follow it.
class PlanChangeCallbackReceiver
{
public:
    virtual ~PlanChangeCallbackReceiver() = default;
    virtual void onPlanChanged(Plan& plan, bool allBlocksChanged) = 0;
    // The packet carries the new statistics, its BSP tree and the change's flags.
    virtual void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) = 0;
};

// Told of combat events; a receiver sits in the sets of the events it wants.
class PlanCombatCallbackReceiver
{
public:
    virtual ~PlanCombatCallbackReceiver() = default;
    // The plan lost its last block other than by building.
    virtual void onPlanDestroyed(Plan& plan) = 0;
    // The block is about to leave the plan.
    virtual void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) = 0;
    virtual void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType,
                                BlockPlanItem& block, const glm::vec3& position, const ut::uuid& inflictor) = 0;
    virtual void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) = 0;
};

// Told of blocks added or removed by building and editing.
class PlanBuildCallbackReceiver
{
public:
    virtual ~PlanBuildCallbackReceiver() = default;
    // The items are still in the plan.
    virtual void onBlocksRemove(Plan& plan, const std::vector<BlockPlanItem*>& blocks) = 0;
    virtual void onBlocksRemoved(Plan& plan, const std::vector<int32_t>& indices) = 0;
    virtual void onBlocksAdded(Plan& plan, const std::vector<BlockPlanItem*>& blocks, bool byBuilding) = 0;
    virtual void onPlanModifiedByBuilding(Plan& plan) = 0;
};

// Told when destruction has cut the plan apart; a receiver may take parts out.
class PlanBreakCallbackReceiver
{
public:
    virtual ~PlanBreakCallbackReceiver() = default;
    virtual void onBreak(Plan& plan, std::vector<BlockPlan>& parts) = 0;
};

// Told of whole parts that left the plan; a receiver may take parts out.
class PlanPartsRemovedCallbackReceiver
{
public:
    virtual ~PlanPartsRemovedCallbackReceiver() = default;
    virtual void onPartsRemoved(Plan& plan, std::vector<BlockPlan>& parts) = 0;
};

// Told of blocks whose properties changed; flags are BlockChange bits.
class PlanSingleBlockChangedReceiver
{
public:
    virtual ~PlanSingleBlockChangedReceiver() = default;
    virtual void onBlockChanged(Plan& plan, BlockPlanItem& block, int32_t flags) = 0;
};

} // namespace cp
