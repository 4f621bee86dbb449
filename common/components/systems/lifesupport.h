#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/repeatingupdate.h"

#include <cstdint>
#include <string>

namespace cp
{

// Keeps a craft's crew alive. While it gets all the energy that the hull and
// the crew quarters drain, it refills a grace time of 120 s; when the supply
// falls short the grace time runs down, and once it is used up the crew loses
// members every 10 s for as long as the share of crew to capacity exceeds the
// share of energy supplied. Runs every 10 s of scene time, also in the weak
// update; the grace time is neither saved nor sent.
class LifeSupport : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 302;
    static constexpr int Slot = 51;
    static_assert(Slot == TypeToSlot(Type));

    static constexpr double maxGraceTime = 120.0;
    static constexpr double checkInterval = 10.0;

    // Told when crew members died for lack of life support.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onCrewLost(LifeSupport& lifeSupport, int count) = 0;
    };

    // What the life support needs of the craft's crew, answered by the
    // component in the crew's slot.
    class CrewMembers
    {
    public:
        virtual ~CrewMembers() = default;
        virtual int32_t getMemberCount() const = 0;
        virtual int32_t getMaxSize() const = 0;
        // Removes up to count members; the crew chooses which.
        virtual void removeMembers(unsigned count) = 0;
    };

    explicit LifeSupport(Entity* entity);
    // The consumer's fields, the requirement and the grace time; no receivers.
    LifeSupport(const LifeSupport& other);

    // Receivers are not owned; an equal pair is stored once.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // Seconds left before the crew starts to die.
    double getGraceTime() const { return graceTime; }
    // Watts: the drain of hull, blank hull and crew quarters.
    double getPlanEnergy() const { return planEnergy; }

    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    // Throws std::runtime_error "Component Plan not found" without a plan.
    void connect() override;
    // Asks a new scene for the first run in 10 s; a scene that may still
    // hold a request is not asked again.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // timeStep: seconds since the last run; a negative or non-finite value counts as 0.
    void update(float timeStep) override;
    LifeSupport* clone() const override;
    bool updatesInWeakUpdate() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    ReceiverRegistry<CallbackReceiver> receivers;
    double planEnergy = 0.0;
    double graceTime = maxGraceTime;
    // The chain of checks; a copy starts without requests.
    RepeatingUpdate checks{checkInterval};
};

} // namespace cp
