#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"

#include <glm/vec3.hpp>

#include <string>

class BlockStatistics;

namespace cp
{

// The turning rates of a craft's gyro blocks, which the rotator adds to the
// thrusters' (scaled by the energy factor). No update of its own.
class Gyros : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 309;
    static constexpr int Slot = 58;
    static_assert(Slot == TypeToSlot(Type));

    explicit Gyros(Entity* entity);
    // Every value; no receivers.
    Gyros(const Gyros& other);

    // 17 bytes: the consumer's five, then yaw, pitch and roll as floats.
    // Reading refuses non-finite rates with std::runtime_error before it
    // changes any of them.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Registers with the plan; throws the missing-component error without one.
    void connect() override;
    BaseComponent* clone() const override;

    // Watts: the drain of the gyro blocks.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    // The turning rates that these statistics give, without touching a
    // component: (pitch, yaw, roll).
    static glm::vec3 computeRotation(const BlockStatistics& statistics);
    // The same from the gyro torques and the inertia about x (right), y (up)
    // and z (look).
    static glm::vec3 computeRotation(const glm::dvec3& torque, const glm::vec3& inertia);

    double planEnergy = 0.0;
    // Turning rates about up, right and look.
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

} // namespace cp
