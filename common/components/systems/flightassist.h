#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"

#include <glm/vec3.hpp>

#include <string>

namespace cp
{

// The braking power of a craft: its inertia dampener blocks and its
// thrusters' thrust. No update of its own: every frame the engine builds a
// state from it and uses it to brake the craft when the pilot lets go and to
// turn the craft's drift back into its look direction. Its energy factor does
// not weaken it: switched on, it works at full strength.
class FlightAssist : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 310;
    static constexpr int Slot = 59;
    static_assert(Slot == TypeToSlot(Type));

    // What the flight assist can do in one frame, built by makeState.
    struct State
    {
        // False when switched off; brake and correctDrift then give zero.
        bool enabled = false;
        double speed = 0.0;
        // Unit vector of the motion, zero at standstill.
        glm::dvec3 direction{0.0};
        glm::dvec3 look{0.0};
        // direction × speed.
        glm::dvec3 velocity{0.0};
        // Braking acceleration available along the world x, y and z axes.
        double capacityX = 0.0;
        double capacityY = 0.0;
        double capacityZ = 0.0;
        // getBrakeAcceleration.
        double dampener = 0.0;
    };

    explicit FlightAssist(Entity* entity);
    // Every value; no receivers.
    FlightAssist(const FlightAssist& other);

    // Registers with the plan; throws the missing-component error without one.
    void connect() override;
    BaseComponent* clone() const override;

    // Watts: the dampener blocks' drain and half the thrusters' requirement.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    // The dampeners' acceleration, at least 10 for a craft of an AI faction.
    double getBrakeAcceleration() const;
    // The state of one frame at this speed, motion direction and look
    // direction; reads the entity's orientation (throws without a position).
    State makeState(double speed, const glm::dvec3& direction, const glm::dvec3& look) const;
    // The velocity change of one frame that brakes along the motion; never
    // reverses the motion along any world axis. With a player aboard the
    // braking fades out below speed 0.5.
    static glm::dvec3 brake(const State& state, double timeStep, bool playerAboard);
    // The velocity change of one frame that turns the motion towards the look
    // direction, never past it.
    static glm::dvec3 correctDrift(const State& state, double timeStep);
    // The per-axis accelerations that correctDrift uses before the time step
    // and the limit; zero when the craft moves along its look direction.
    static glm::dvec3 getCorrectionAcceleration(const State& state);

    double planEnergy = 0.0;
    // The thrusters' acceleration along the craft's right, up and look axes.
    double thrustX = 0.0;
    double thrustY = 0.0;
    double thrustZ = 0.0;
    double dampenerAcceleration = 0.0;
};

} // namespace cp
