#include "common/components/systems/thrusters.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/localization.h"

#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

constexpr int32_t thrusterBlock = 7;
constexpr int32_t directionalThrusterBlock = 13;

// Torque over inertia, scaled, rounded to single precision; 0 without inertia.
double turningRate(double torque, float inertia)
{
    if (inertia == 0.0f)
        return 0.0;
    return double(float(torque / double(inertia) / 1000.0 * 15.0));
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

Thrusters::Thrusters(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Thrusters::Thrusters(const Thrusters& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), planEnergy(other.planEnergy), fixed(other.fixed),
      yaw(other.yaw), pitch(other.pitch), roll(other.roll), thrust(other.thrust)
{
}

void Thrusters::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << fixed << yaw << pitch << roll << thrust.x << thrust.y << thrust.z;
}

void Thrusters::deserialize(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
    bool newFixed = false;
    double rates[3] = {0.0, 0.0, 0.0};
    glm::vec3 newThrust{0.0f};
    in >> newFixed >> rates[0] >> rates[1] >> rates[2] >> newThrust.x >> newThrust.y >> newThrust.z;
    for (double rate : rates)
        if (!std::isfinite(rate))
            throw std::runtime_error("Thrusters stream holds a turning rate that is not a finite number");
    if (!isFinite(newThrust))
        throw std::runtime_error("Thrusters stream holds a thrust that is not a finite number");
    fixed = newFixed;
    yaw = rates[0];
    pitch = rates[1];
    roll = rates[2];
    thrust = newThrust;
}

void Thrusters::connect()
{
    getEntity()->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

void Thrusters::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

void Thrusters::update(float timeStep)
{
    Entity* entity = getEntity();
    auto* velocity = entity ? entity->findComponent<Velocity>() : nullptr;
    if (!velocity)
        return;
    const auto* unit = entity->getComponent<ControlUnit>();
    const EntityPosition& position = entity->getComponent<Position>()->getCurrent();

    const uint32_t actions = unit->getControlActions(0);
    const float factor = getEnergyFactor();
    const glm::vec3 right = position.getRight();
    const glm::vec3 up = position.getUp();

    glm::vec3 change{0.0f};
    if (actions & ControlUnit::StrafeRight)
        change += right * thrust.x * timeStep * factor;
    if (actions & ControlUnit::StrafeLeft)
        change -= right * thrust.x * timeStep * factor;
    if (actions & ControlUnit::StrafeUp)
        change += up * thrust.y * timeStep * factor;
    if (actions & ControlUnit::StrafeDown)
        change -= up * thrust.y * timeStep * factor;
    if (change == glm::vec3(0.0f))
        return;

    velocity->addVelocity(change);
    entity->wakeUp("Thrusters strafing");
}

void Thrusters::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    row.set("fixed", fixed);
    row.set("yaw", yaw);
    row.set("pitch", pitch);
    row.set("roll", roll);
    row.set("thrust", thrust);
}

void Thrusters::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    fixed = row.get("fixed", false);
    const auto finiteOrZero = [](double value) { return std::isfinite(value) ? value : 0.0; };
    yaw = finiteOrZero(row.get("yaw", 0.0));
    pitch = finiteOrZero(row.get("pitch", 0.0));
    roll = finiteOrZero(row.get("roll", 0.0));
    const glm::vec3 stored = row.get("thrust", glm::vec3(0.0f));
    thrust = isFinite(stored) ? stored : glm::vec3(0.0f);
}

BaseComponent* Thrusters::clone() const
{
    return new Thrusters(*this);
}

bool Thrusters::updatesInParallel() const
{
    return true;
}

double Thrusters::getRequiredEnergy() const
{
    return planEnergy;
}

std::string Thrusters::getDisplayName() const
{
    return "Thrusters"_t;
}

std::string Thrusters::getIconPath() const
{
    return "data/textures/icons/thrusters.png";
}

int Thrusters::getDefaultPriority() const
{
    return 5;
}

void Thrusters::onPlanChanged(Plan&, bool)
{
}

void Thrusters::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    planEnergy = statistics->getBlockEnergyDrain(thrusterBlock) + statistics->getBlockEnergyDrain(directionalThrusterBlock);
    if (fixed)
        return;

    const glm::vec3 rotation = computeRotation(*statistics);
    pitch = rotation.x;
    yaw = rotation.y;
    roll = rotation.z;

    const float mass = float(1000.0 * statistics->mass + 1.0);
    thrust = statistics->thrusterThrust / mass + glm::vec3(0.1f);
}

glm::vec3 Thrusters::computeRotation(const BlockStatistics& statistics)
{
    // The statistics keep the torques about up, right and look in this order.
    return computeRotation(statistics.thrusterTorque[0], statistics.thrusterTorque[1], statistics.thrusterTorque[2],
                           statistics.momentOfInertia);
}

glm::vec3 Thrusters::computeRotation(double yawTorque, double pitchTorque, double rollTorque, const glm::vec3& inertia)
{
    return glm::vec3(float(turningRate(pitchTorque, inertia.x)), float(turningRate(yawTorque, inertia.y)),
                     float(turningRate(rollTorque, inertia.z)));
}

} // namespace cp
