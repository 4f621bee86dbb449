#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class BlockPlan;
class BlockPlanItem;
class BlockStatistics;
class Box;
class Color;
class DataStream;
class Material;
class Matrix;
class RaySegment;
class Sphere;

namespace cp
{

class PlanStatsWorkPacket;

// The entity's block plan and the one way in which it changes. Every change
// tells the registered receivers, keeps the plan's statistics current (small
// plans at once, larger ones in the background) and, on the server, writes an
// update event that clients replay through the same operations. Damaged
// blocks that die are destroyed together at the end of the frame.
//
// No lock of its own: the scene's passes, or code holding the scene's lock,
// call it one at a time for one entity.
class Plan : public BaseComponent
{
public:
    static constexpr int Type = 3;
    static constexpr int Slot = 2;
    static_assert(Slot == TypeToSlot(Type));

    // The first byte of every update of the component.
    enum PlanEvent : uint8_t
    {
        Full = 0,
        BlocksAdded = 1,
        BlocksRemoved = 2,
        SubTreeDeleted = 3,
        BlockDurability = 4,
        BlockChanged = 5,
        BlockDestroyed = 6,
        PlanReplaced = 7,
        DurabilityRatios = 8,
        BlocksChanged = 9,
        BlocksBuilt = 10,
        DurabilityLimited = 11,
    };

    // Plans of at most this many blocks get their statistics inside the change.
    static constexpr size_t maxBlocksForImmediateStatistics = 30;

    explicit Plan(Entity* entity);
    // Deep copy of the plan, the pending destructions, both switches and the
    // statistics record; no receivers and no work in flight.
    Plan(const Plan& other);
    // Cancels the statistics work in flight.
    ~Plan() override;

    // The priority with which a component of that type registers as receiver.
    static int32_t getCallbackPriority(int componentType);
    // Registration of receivers; a pair already present is not added again.
    // Receivers are never taken out and must live as long as the component.
    void addChangeReceiver(int32_t priority, PlanChangeCallbackReceiver* receiver);
    void addDestructionReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver);
    void addDamageReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver);
    void addHealReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver);
    void addBuildReceiver(int32_t priority, PlanBuildCallbackReceiver* receiver);
    void addBreakReceiver(int32_t priority, PlanBreakCallbackReceiver* receiver);
    void addPartsRemovedReceiver(int32_t priority, PlanPartsRemovedCallbackReceiver* receiver);
    void addBlockChangedReceiver(int32_t priority, PlanSingleBlockChangedReceiver* receiver);

    // Queries of the owned plan.
    const BlockPlan& getPlan() const { return *plan; }
    bool empty() const;
    size_t numBlocks() const;
    BlockPlanItem* getRoot() const;
    // -1 for an empty plan.
    int32_t getRootIndex() const;
    const std::vector<BlockPlanItem>& getItems() const;
    // Null when no block has the index.
    BlockPlanItem* getBlock(int32_t index) const;
    const Box& getBoundingBox() const;
    const Sphere& getBoundingSphere() const;
    // The plan's cached statistics; while background work runs on a plan
    // without cache, the last delivered record.
    std::shared_ptr<const BlockStatistics> getStatistics() const;
    std::map<int, float> getDurabilityRatios() const;
    // The items that removing the blocks would take away, cut-off parts
    // included; the plan does not change.
    std::set<const BlockPlanItem*> getBlocksToRemove(const std::vector<int32_t>& indices) const;
    bool getSingleBlockDestruction() const { return singleBlockDestruction; }
    bool getPreventPlayerBlockDestruction() const { return preventPlayerBlockDestruction; }
    // Block index to damage source, destroyed at the end of the frame.
    const std::map<int32_t, int32_t>& getPendingDestruction() const { return pendingDestruction; }
    // The statistics work in flight; empty when none.
    const std::shared_ptr<PlanStatsWorkPacket>& getStatsWork() const { return statsWork; }

    // Setters that tell nobody.
    void setConvex(bool convex);
    void setSingleBlockDestruction(bool on) { singleBlockDestruction = on; }
    void setPreventPlayerBlockDestruction(bool on) { preventPlayerBlockDestruction = on; }

    // Changes by building and editing. Errors of the plan's own operations
    // reach the caller before any receiver is told; the plan is then unchanged.
    void setPlan(const BlockPlan& newPlan);
    // Returns the old plan.
    BlockPlan exchangePlan(BlockPlan&& newPlan);
    void clear();
    // Returns the attached copy of the other plan's item attachmentIndex.
    BlockPlanItem* addPlan(int32_t parentIndex, const BlockPlan& other, int32_t attachmentIndex);
    BlockPlanItem* addBlock(const glm::vec3& position, const glm::vec3& size, int32_t parentIndex, int32_t index,
                            const Color& color, const Material& material, const Matrix& orientation, int32_t blockType);
    // As addBlock, announced as built by a player.
    BlockPlanItem* buildBlock(const glm::vec3& position, const glm::vec3& size, int32_t parentIndex, int32_t index,
                              const Color& color, const Material& material, const Matrix& orientation,
                              int32_t blockType);
    // Below the root, white, material 6, identity orientation.
    BlockPlanItem* addBlock(int32_t blockType, const glm::vec3& size, const glm::vec3& position);
    // Unknown indices do nothing.
    void setBlockColor(int32_t index, const Color& color);
    void setBlockMaterial(int32_t index, const Material& material);
    void setBlockType(int32_t index, int32_t blockType);
    void setMaterial(const Material& material);
    void setColor(const Color& color);
    void setAccumulateHealth(bool on);
    // Unknown indices are skipped but still listed in onBlocksRemoved.
    void removeBlocks(const std::vector<int32_t>& indices);
    void deleteSubTree(int32_t index);
    // Statistics computed elsewhere (the building interface).
    void setStatistics(const BlockStatistics& statistics);

    // Takes over a received plan, telling the receivers block by block what changed.
    void applyPlan(BlockPlan&& newPlan);
    // All five lists equally long, else std::invalid_argument; an empty
    // optional or a false flag leaves that property.
    void changeBlocks(const std::vector<int32_t>& indices, const std::vector<std::optional<Color>>& colors,
                      const std::vector<std::optional<int32_t>>& blockTypes,
                      const std::vector<std::optional<Material>>& materials,
                      const std::vector<std::pair<Matrix, bool>>& orientations);
    // flags are BlockChange bits, one entry per block (std::invalid_argument otherwise).
    void notifyBlocksChanged(const std::vector<BlockPlanItem*>& blocks, const std::vector<int32_t>& flags);
    void notifyBlockChanged(BlockPlanItem& block, int32_t flags);

    // Damage and destruction. Non-finite amounts are ignored; negative damage
    // counts as 0.
    // The hull fraction below which a player's craft loses blocks, by difficulty.
    static float getPlayerBlockDestructionThreshold(int difficulty);
    void inflictDamage(float amount, int32_t damageSource, int32_t damageType, int32_t index, const glm::vec3& position,
                       const ut::uuid& inflictor);
    void inflictDamage(float amount, int32_t damageSource, int32_t damageType, int32_t index,
                       const ut::uuid& inflictor);
    // The ray (plan coordinates) runs from the point of impact along the motion.
    void inflictCollisionDamage(float amount, int32_t index, const RaySegment& ray, const ut::uuid& inflictor);
    void healBlock(float amount, int32_t index, const glm::vec3& position, const ut::uuid& healer);
    // Caps every block at maximum × fraction.
    void limitDurability(float fraction);
    void setDurabilityRatios(const std::map<int, float>& ratios);
    // Destroyed at the end of the frame, at once outside a scene.
    void markBlockDestroyed(int32_t index, int32_t damageSource);
    void destroyBlocks(const std::vector<std::pair<int32_t, int32_t>>& blocks, bool sendEvents);

    // Component operations.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // The first statistics, computed at once.
    void postInitialize() override;
    // Destroys the marked blocks.
    void frameEndUpdate() override;
    // Applies finished statistics work.
    bool isAsyncWorkFinished() override;
    void writeUpdate(IOutDataStream& out) const override;
    // Applies one event; reading past its end throws std::out_of_range.
    void readUpdate(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    Plan* clone() const override;
    bool updatesInParallel() const override;

private:
    // Every change ends here.
    void planChanged(bool allBlocksChanged, bool byBuilding, bool recomputeStatistics);
    void startStatisticsWork(bool allBlocksChanged, bool byBuilding);
    void runStatisticsWorkNow();
    void requestDeletion();
    // Whether events are written: in a scene that is not a client's.
    bool writesEvents() const;
    void sendEvent(const DataStream& event, int mode);
    void sendAddedEvent(PlanEvent code, const std::vector<BlockPlanItem*>& added);
    void sendDurabilityEvent(int32_t index, float durability, int32_t source, int32_t type, const ut::uuid& id,
                             const glm::vec3& position);
    BlockPlanItem* addBlockAs(bool byBuilding, const glm::vec3& position, const glm::vec3& size, int32_t parentIndex,
                              int32_t index, const Color& color, const Material& material, const Matrix& orientation,
                              int32_t blockType);
    void afterBlocksAdded(int32_t firstIndex, bool byBuilding, PlanEvent code);
    void afterSingleBlockChange(int32_t index, int32_t flags);
    void notifyDamaged(float amount, int32_t source, int32_t type, BlockPlanItem& block, const glm::vec3& position,
                       const ut::uuid& inflictor);
    // Client side of the events.
    void readBlocksAdded(IInDataStream& in, bool built);
    void readDurability(IInDataStream& in);
    void readBlockChanged(IInDataStream& in);
    void readBlocksChanged(IInDataStream& in);
    void readDurabilityRatios(IInDataStream& in);

    ReceiverRegistry<PlanChangeCallbackReceiver> changeReceivers;
    ReceiverRegistry<PlanCombatCallbackReceiver> destructionReceivers;
    ReceiverRegistry<PlanCombatCallbackReceiver> damageReceivers;
    ReceiverRegistry<PlanCombatCallbackReceiver> healReceivers;
    ReceiverRegistry<PlanBuildCallbackReceiver> buildReceivers;
    ReceiverRegistry<PlanBreakCallbackReceiver> breakReceivers;
    ReceiverRegistry<PlanPartsRemovedCallbackReceiver> partsRemovedReceivers;
    ReceiverRegistry<PlanSingleBlockChangedReceiver> blockChangedReceivers;
    std::unique_ptr<BlockPlan> plan;
    std::map<int32_t, int32_t> pendingDestruction;
    bool singleBlockDestruction = true;
    bool preventPlayerBlockDestruction = true;
    std::shared_ptr<const BlockStatistics> statistics;
    // Whether statistics were measured from the blocks by a statistics work (not
    // handed in by setStatistics); with the plan's cache still holding the same
    // record, they are the current plan's.
    bool statisticsMeasured = false;
    std::shared_ptr<PlanStatsWorkPacket> statsWork;
};

} // namespace cp
