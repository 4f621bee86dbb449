#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace cp
{

// Lets a scene stop updating an entity that has not moved or changed for a
// while: the entity falls asleep after more than 6 seconds and more than 5
// updates without a reason to be awake, and a wake-up request with a short
// reason text wakes it again. Nothing of it is saved or sent; every entity
// starts undecided and is woken when a scene inserts it. The fields are plain
// values: requests come from the entity's own updates and its scene's thread.
class Asleep : public BaseComponent, public PlanChangeCallbackReceiver, public PlanCombatCallbackReceiver
{
public:
    static constexpr int Type = 4;
    static constexpr int Slot = 3;
    static_assert(Slot == TypeToSlot(Type));

    enum State : int32_t
    {
        Undecided = 0,
        Sleeping = 1,
        Awake = 2,
    };

    // Told after the entity fell asleep or woke up.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onAsleep(Asleep& asleep) = 0;
        virtual void onAwake(Asleep& asleep) = 0;
    };

    explicit Asleep(Entity* entity);
    // Same state, counters and reason; no listeners, unattached.
    Asleep(const Asleep& other);

    // Stores the reason and resets the idle counters; an entity not yet awake
    // is woken in its scene and the listeners hear of it. Without a scene only
    // the reason and counters change.
    void wakeUp(const std::string& reason);
    // Like wakeUp, but the scene and the listeners are told even when the
    // entity is awake already.
    void forceWakeUp(const std::string& reason);
    // Puts the entity to sleep in its scene unless it sleeps already.
    void fallAsleep();

    // Listeners are not owned; higher priority first, an equal pair once.
    void addListener(CallbackReceiver* listener, int32_t priority = 0);

    int32_t getState() const { return state; }
    float getIdleTime() const { return idleTime; }
    int32_t getIdleFrames() const { return idleFrames; }
    const std::string& getWakeReason() const { return wakeReason; }

    // Registers with the entity's plan, if any, so that a plan change
    // ("onBlockPlanChanged") or a destroyed block ("onBlockDestroyed") wakes
    // the entity, and with its position, so that every announced move or turn
    // does ("onTranslationChanged", "onOrientationChanged"). Throws
    // std::runtime_error "Component Position not found" without a position;
    // the plan registrations stay.
    void connect() override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onPlanDestroyed(Plan& plan) override;
    void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) override;
    void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem& block,
                        const glm::vec3& position, const ut::uuid& inflictor) override;
    void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) override;
    // Registers for updates while the entity is awake.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Counts idle time (seconds) and frames and falls asleep past both thresholds.
    void update(float timeStep) override;
    BaseComponent* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

private:
    // The part that the position component calls; made in connect, so a copy has none.
    class PositionWaker;

    ReceiverRegistry<CallbackReceiver> listeners;
    std::shared_ptr<PositionWaker> positionWaker;
    int32_t state = Undecided;
    float idleTime = 0.0f;
    int32_t idleFrames = 0;
    std::string wakeReason;
};

} // namespace cp
