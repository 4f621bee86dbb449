#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BlockPlan;

namespace cp
{

class StructuralIntegrityFieldWorkPacket;

// The integrity fields of a craft: the blocks that its field generators
// cover, each protected as far as the energy system supplies the fields. The
// covered blocks are computed in the background from every new plan and are
// neither saved nor sent: each program derives them from its own plan.
class StructuralIntegrity : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 308;
    static constexpr int Slot = 57;
    static_assert(Slot == TypeToSlot(Type));

    // Told when a finished computation changed the covered blocks.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onIntegrityFieldChanged(StructuralIntegrity& integrity) = 0;
    };

    explicit StructuralIntegrity(Entity* entity);
    // The consumer's fields, the covered blocks, the requirement and the same
    // computation in flight; no receivers.
    StructuralIntegrity(const StructuralIntegrity& other);
    // Cancels the computation in flight.
    ~StructuralIntegrity() override;

    // Sorted, without duplicates.
    const std::vector<int32_t>& getProtectedBlocks() const { return protectedBlocks; }
    // Replaces the covered blocks, sorted and without duplicates; tells nobody.
    void setProtectedBlocks(std::vector<int32_t> indices);
    // Draws from the calling thread's generator with the energy factor as
    // probability (on every call), then looks the index up.
    bool isBlockProtected(int32_t index) const;
    // The computation in flight; empty when none.
    const std::shared_ptr<StructuralIntegrityFieldWorkPacket>& getPendingWork() const { return pendingWork; }

    // Receivers are not owned; an equal pair is stored once.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // Watts: the drain of the plan's field generators.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void connect() override;
    // Takes over a finished computation: a result that differs from the
    // covered blocks replaces them and is announced. Failed work is dropped;
    // work cancelled by a destroyed copy is started again over the live plan.
    bool isAsyncWorkFinished() override;
    StructuralIntegrity* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // Takes the generators' requirement and starts a new computation over the
    // packet's plan copy, cancelling the one in flight.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    // The field over the plan copy, with the entity's BSP tree if it has one.
    void startFieldComputation(std::shared_ptr<const BlockPlan> plan);

    ReceiverRegistry<CallbackReceiver> receivers;
    std::vector<int32_t> protectedBlocks;
    double requiredEnergy = 0.0;
    std::shared_ptr<StructuralIntegrityFieldWorkPacket> pendingWork;
};

} // namespace cp
