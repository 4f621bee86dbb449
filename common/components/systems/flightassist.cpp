#include "common/components/systems/flightassist.h"

#include "common/components/systems/thrusters.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/localization.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace cp
{

namespace
{

constexpr int32_t inertiaDampenerBlock = 15;
// The least braking acceleration of a craft of an AI faction.
constexpr double minimalAIBraking = 10.0;

// The change limited in size to the limit's size, keeping its own sign.
double limitTo(double change, double limit)
{
    const double size = std::min(std::fabs(change), std::fabs(limit));
    return change < 0.0 ? -size : size;
}

} // namespace

FlightAssist::FlightAssist(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

FlightAssist::FlightAssist(const FlightAssist& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), planEnergy(other.planEnergy),
      thrustX(other.thrustX), thrustY(other.thrustY), thrustZ(other.thrustZ),
      dampenerAcceleration(other.dampenerAcceleration)
{
}

void FlightAssist::connect()
{
    getEntity()->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

BaseComponent* FlightAssist::clone() const
{
    return new FlightAssist(*this);
}

double FlightAssist::getRequiredEnergy() const
{
    return planEnergy;
}

std::string FlightAssist::getDisplayName() const
{
    return "Flight Assist"_t;
}

std::string FlightAssist::getIconPath() const
{
    return "data/textures/icons/move.png";
}

int FlightAssist::getDefaultPriority() const
{
    return 5;
}

void FlightAssist::onPlanChanged(Plan&, bool)
{
}

void FlightAssist::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    planEnergy = statistics->getBlockEnergyDrain(inertiaDampenerBlock);
    dampenerAcceleration = statistics->mass == 0.0 ? 0.0 : statistics->inertiaDampening / statistics->mass / 1000.0;

    thrustX = thrustY = thrustZ = 0.0;
    // The thrusters were told before (higher order), so their values are current.
    const Entity* entity = getEntity();
    if (const auto* thrusters = entity ? entity->findComponent<Thrusters>() : nullptr)
    {
        thrustX = thrusters->thrust.x;
        thrustY = thrusters->thrust.y;
        thrustZ = thrusters->thrust.z;
        planEnergy += 0.5 * thrusters->getRequiredEnergy();
    }
}

double FlightAssist::getBrakeAcceleration() const
{
    const Entity* entity = getEntity();
    if (entity && entity->isAIOwned())
        return std::max(dampenerAcceleration, minimalAIBraking);
    return dampenerAcceleration;
}

FlightAssist::State FlightAssist::makeState(double speed, const glm::dvec3& direction, const glm::dvec3& look) const
{
    const Matrix& orientation = getEntity()->getOrientation();
    const glm::dvec3 right = orientation.getRight();
    const glm::dvec3 up = orientation.getUp();
    const glm::dvec3 forward = orientation.getLook();

    // Row k of R · diag(thrust): what the thrusters push along world axis k.
    const auto capacity = [&](int k) {
        const double x = right[k] * thrustX;
        const double y = up[k] * thrustY;
        const double z = forward[k] * thrustZ;
        return std::sqrt(x * x + y * y + z * z);
    };

    State state;
    state.enabled = isEnabled();
    state.speed = speed;
    state.direction = direction;
    state.look = look;
    state.velocity = direction * speed;
    state.capacityX = capacity(0);
    state.capacityY = capacity(1);
    state.capacityZ = capacity(2);
    state.dampener = getBrakeAcceleration();
    return state;
}

glm::dvec3 FlightAssist::brake(const State& state, double timeStep, bool playerAboard)
{
    if (!state.enabled)
        return glm::dvec3(0.0);

    const glm::dvec3& direction = state.direction;
    double power = std::fabs(state.capacityX * direction.x) + std::fabs(state.capacityY * direction.y) +
                   std::fabs(state.capacityZ * direction.z) + state.dampener;
    if (playerAboard && state.speed < 0.5)
        power *= 2.0 * state.speed;

    const glm::dvec3 wanted = -direction * power * timeStep;
    return glm::dvec3(limitTo(wanted.x, state.velocity.x), limitTo(wanted.y, state.velocity.y),
                      limitTo(wanted.z, state.velocity.z));
}

glm::dvec3 FlightAssist::getCorrectionAcceleration(const State& state)
{
    const glm::dvec3 gap = state.look * state.speed - state.velocity;
    const double length = glm::length(gap);
    if (length == 0.0)
        return glm::dvec3(0.0);
    const glm::dvec3 unit = gap / length;
    return glm::dvec3(std::fabs(unit.x) * (state.capacityX + state.dampener),
                      std::fabs(unit.y) * (state.capacityY + state.dampener),
                      std::fabs(unit.z) * (state.capacityZ + state.dampener));
}

glm::dvec3 FlightAssist::correctDrift(const State& state, double timeStep)
{
    if (!state.enabled)
        return glm::dvec3(0.0);

    const glm::dvec3 gap = state.look * state.speed - state.velocity;
    const glm::dvec3 acceleration = getCorrectionAcceleration(state);
    // Never past the look direction: at most the gap along each axis.
    return glm::dvec3(limitTo(gap.x < 0.0 ? -acceleration.x * timeStep : acceleration.x * timeStep, gap.x),
                      limitTo(gap.y < 0.0 ? -acceleration.y * timeStep : acceleration.y * timeStep, gap.y),
                      limitTo(gap.z < 0.0 ? -acceleration.z * timeStep : acceleration.z * timeStep, gap.z));
}

} // namespace cp
