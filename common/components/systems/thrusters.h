#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"

#include <glm/vec3.hpp>

#include <string>

class BlockStatistics;

namespace cp
{

// The manoeuvring power of a craft's thruster blocks: turning rates about the
// craft's own axes, which the rotator adds to the gyros' (scaled by the energy
// factor), and a thrust vector along its right, up and look axes, with which
// it strafes while the pilot seat holds a strafing action and which the engine
// and the flight assist read. A craft with `fixed` values keeps its rates and
// thrust through plan changes; only its requirement follows the plan. Its
// presence also lets a craft leave a dock by itself.
class Thrusters : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 304;
    static constexpr int Slot = 53;
    static_assert(Slot == TypeToSlot(Type));

    explicit Thrusters(Entity* entity);
    // Every value; no receivers.
    Thrusters(const Thrusters& other);

    // 42 bytes: the consumer's five, then fixed, yaw, pitch, roll (doubles) and
    // thrust (three floats). Reading refuses non-finite rates or thrust with
    // std::runtime_error before it changes any of them.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Registers with the plan; throws the missing-component error without one.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Strafing by seat 0's strafing bits. Without a velocity nothing happens;
    // without a control unit or a position it throws the missing-component error.
    void update(float timeStep) override;
    // The consumer's columns, then "fixed", "yaw", "pitch", "roll", "thrust".
    // A non-finite stored value reads as its default.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;
    bool updatesInParallel() const override;

    // Watts: the drain of the thruster and directional thruster blocks.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    // The turning rates that these statistics give, without touching a
    // component: (pitch, yaw, roll).
    static glm::vec3 computeRotation(const BlockStatistics& statistics);
    // The same from the torques about up, right and look and the inertia
    // about x (right), y (up) and z (look).
    static glm::vec3 computeRotation(double yawTorque, double pitchTorque, double rollTorque,
                                     const glm::vec3& inertia);

    double planEnergy = 0.0;
    bool fixed = false;
    // Turning rates about up, right and look.
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    // Acceleration along the craft's right (x), up (y) and look (z) axes.
    glm::vec3 thrust{0.0f};
};

} // namespace cp
