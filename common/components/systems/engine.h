#pragma once

#include "common/components/crew/crew.h"
#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/statsbonuses.h"

#include <string>

class BlockStatistics;
class Coordinates;

namespace cp
{

// The forward drive of a craft. Turns the thrust of the plan's engine blocks,
// the craft's mass, the engineers' efficiency and the stat bonuses into a
// maximum velocity and an acceleration, and every frame changes the craft's
// velocity from the pilot seat's desired velocity: accelerating along the look
// direction, flying backwards on the thrusters, boosting, and braking and
// correcting drift through the flight assist. Its presence lets a craft leave
// a dock by itself. Only priority and on/off travel and are saved; everything
// else is recomputed on each side.
class Engine : public EnergyConsumer,
               public PlanChangeCallbackReceiver,
               public Crew::ChangedCallbackReceiver,
               public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 303;
    static constexpr int Slot = 52;
    static_assert(Slot == TypeToSlot(Type));

    explicit Engine(Entity* entity);
    // Every value and the consumer's state; no receivers.
    Engine(const Engine& other);

    // Registers with the plan (throws "Component Plan not found" without
    // one), the crew and the stat bonuses.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // seconds; throws "Component <name> not found" without velocity, control
    // unit or position, before changing anything.
    void update(float timeStep) override;
    BaseComponent* clone() const override;
    bool updatesInParallel() const override;

    // 0 for an AI-owned craft, else planEnergy + boostEnergy.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onCrewMembersChanged(Crew& crew, int32_t delta, CrewProfession profession) override;
    void onCrewReset(Crew& crew) override;
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

    // The plan-derived values times the speed factor.
    double getMaxVelocity() const;
    double getAcceleration() const;
    double getReverseAcceleration() const;

    // Starts the boost as a held boost action would, once; the next update
    // ends it unless the pilot seat holds the boost action.
    void setBoosting(bool wanted);
    bool isBoosting() const { return boosting; }

    // The figures of updateStats from the current plan statistics, with or
    // without crew factor, energy factor and bonuses; 0 without plan.
    double computeMaxVelocity(bool withCrew, bool withEnergyFactor, bool withBonuses) const;
    double computeAcceleration(bool withCrew, bool withEnergyFactor, bool withBonuses) const;
    // Recomputes the plan-derived values.
    void updateStats();

    // 1 when no entity or a player flies the craft; for a craft of an AI
    // faction in a scene the sector's factor; else 4.
    float getSpeedFactor() const;
    // The speed advantage of AI crafts near the galaxy centre at the active
    // difficulty: 1 to 3.
    static float getSectorSpeedFactor(const Coordinates& sector);

    // Energy drain of the plan's engine blocks, and what the boost adds; watts.
    double planEnergy = 0.0;
    double reverseAcceleration = 0.0;
    double acceleration = 0.0;
    double maxVelocity = 0.0;
    bool boosting = false;
    // The speed a piloted craft may reach now: raised by the boost, sinking
    // by 20 per second afterwards.
    double speedLimit = 0.0;
    double boostEnergy = 0.0;
    // What the last update did; the client shows them.
    bool flightAssistBraking = false;
    bool accelerating = false;
    bool reversing = false;
    bool driftCorrected = false;

private:
    // Starts the boost when the energy store allows it.
    void startBoost();
    float crewFactor() const;
    double bonused(int32_t statType, double value) const;
};

} // namespace cp
