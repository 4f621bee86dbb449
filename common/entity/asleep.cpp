#include "common/entity/asleep.h"

#include "common/components/spatial/position.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <mutex>
#include <stdexcept>

namespace cp
{

class Asleep::PositionWaker : public Position::CallbackReceiver
{
public:
    explicit PositionWaker(Asleep& asleep) : asleep(asleep) {}
    void onTranslationChanged(Position&) override { asleep.wakeUp("onTranslationChanged"); }
    void onOrientationChanged(Position&) override { asleep.wakeUp("onOrientationChanged"); }

private:
    Asleep& asleep;
};

Asleep::Asleep(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Asleep::Asleep(const Asleep& other)
    : BaseComponent(other), state(other.state), idleTime(other.idleTime), idleFrames(other.idleFrames),
      wakeReason(other.wakeReason)
{
}

void Asleep::wakeUp(const std::string& reason)
{
    wakeReason = reason;
    idleTime = 0.0f;
    idleFrames = 0;
    if (state == Awake)
        return;
    LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    {
        ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
        locked.scene->wakeUp(getEntity());
    }
    state = Awake;
    // A listener may add listeners: notify walks a copy.
    listeners.notify([this](CallbackReceiver& listener) { listener.onAwake(*this); });
}

void Asleep::forceWakeUp(const std::string& reason)
{
    state = Undecided;
    wakeUp(reason);
}

void Asleep::fallAsleep()
{
    if (state == Sleeping)
        return;
    LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    {
        ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
        locked.scene->putToSleep(getEntity());
    }
    state = Sleeping;
    listeners.notify([this](CallbackReceiver& listener) { listener.onAsleep(*this); });
}

void Asleep::addListener(CallbackReceiver* listener, int32_t priority)
{
    listeners.add(listener, priority);
}

void Asleep::connect()
{
    if (!getEntity())
        throw std::runtime_error("Component Position not found");
    if (Plan* plan = getEntity()->findComponent<Plan>())
    {
        plan->addChangeReceiver(0, this);
        plan->addDestructionReceiver(0, this);
        plan->addDamageReceiver(0, this);
        plan->addHealReceiver(0, this);
    }
    Position* position = getEntity()->getComponent<Position>();
    if (!positionWaker)
        positionWaker = std::make_shared<PositionWaker>(*this);
    position->orientationReceivers.add(positionWaker.get(), 0);
    position->translationReceivers.add(positionWaker.get(), 0);
}

void Asleep::onPlanChanged(Plan&, bool)
{
    wakeUp("onBlockPlanChanged");
}

void Asleep::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

void Asleep::onPlanDestroyed(Plan&)
{
}

void Asleep::onBlockDestroyed(Plan&, int32_t, BlockPlanItem&)
{
    wakeUp("onBlockDestroyed");
}

void Asleep::onBlockDamaged(Plan&, float, int32_t, int32_t, BlockPlanItem&, const glm::vec3&, const ut::uuid&)
{
}

void Asleep::onBlockHealed(Plan&, float, BlockPlanItem&, const ut::uuid&)
{
}

void Asleep::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

void Asleep::update(float timeStep)
{
    idleTime += timeStep;
    idleFrames += 1;
    if (idleTime > 6.0f && idleFrames > 5 && state != Sleeping)
        fallAsleep();
}

BaseComponent* Asleep::clone() const
{
    return new Asleep(*this);
}

} // namespace cp
