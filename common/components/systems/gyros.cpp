#include "common/components/systems/gyros.h"

#include "common/data/datastream.h"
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

constexpr int32_t gyroArrayBlock = 14;

// Torque over inertia, scaled; 0 without inertia.
float turningRate(double torque, float inertia)
{
    return inertia == 0.0f ? 0.0f : float(torque / double(inertia) / 1000.0);
}

} // namespace

Gyros::Gyros(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Gyros::Gyros(const Gyros& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), planEnergy(other.planEnergy), yaw(other.yaw),
      pitch(other.pitch), roll(other.roll)
{
}

void Gyros::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << yaw << pitch << roll;
}

void Gyros::deserialize(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
    float rates[3] = {0.0f, 0.0f, 0.0f};
    in >> rates[0] >> rates[1] >> rates[2];
    for (float rate : rates)
        if (!std::isfinite(rate))
            throw std::runtime_error("Gyros stream holds a turning rate that is not a finite number");
    yaw = rates[0];
    pitch = rates[1];
    roll = rates[2];
}

void Gyros::connect()
{
    getEntity()->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

BaseComponent* Gyros::clone() const
{
    return new Gyros(*this);
}

double Gyros::getRequiredEnergy() const
{
    return planEnergy;
}

std::string Gyros::getDisplayName() const
{
    return "Gyros"_t;
}

std::string Gyros::getIconPath() const
{
    return "data/textures/icons/gyroscope.png";
}

int Gyros::getDefaultPriority() const
{
    return 5;
}

void Gyros::onPlanChanged(Plan&, bool)
{
}

void Gyros::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    planEnergy = statistics->getBlockEnergyDrain(gyroArrayBlock);
    const glm::vec3 rotation = computeRotation(*statistics);
    pitch = rotation.x;
    yaw = rotation.y;
    roll = rotation.z;
}

glm::vec3 Gyros::computeRotation(const BlockStatistics& statistics)
{
    return computeRotation(statistics.gyroTorque, statistics.momentOfInertia);
}

glm::vec3 Gyros::computeRotation(const glm::dvec3& torque, const glm::vec3& inertia)
{
    return glm::vec3(turningRate(torque.x, inertia.x), turningRate(torque.y, inertia.y),
                     turningRate(torque.z, inertia.z));
}

} // namespace cp
