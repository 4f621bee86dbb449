#include "common/components/systems/engine.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/energysystem.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/plan.h"
#include "common/util/localization.h"
#include "common/world/rules/coordinates.h"
#include "common/world/rules/gamesettings.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace cp
{

namespace
{

constexpr int32_t engineBlock = 3;
constexpr int32_t velocityStat = 12;
constexpr int32_t accelerationStat = 13;
// The boost multiplies speed and acceleration; it needs this share of the store to start.
constexpr double boostFactor = 4.0;
constexpr double boostStartShare = 0.2;
// How fast the boosted speed limit sinks afterwards, per second.
constexpr double limitFall = 20.0;

// A factor of `top` up to `flat`, falling linearly to `bottom` at 500 and staying there.
float fallingFactor(float d, float top, float flat, float bottom)
{
    if (d <= flat)
        return top;
    if (d >= 500.0f)
        return bottom;
    return top - (top - bottom) * (d - flat) / (500.0f - flat);
}

glm::dvec3 toLength(const glm::dvec3& v, double length)
{
    const double current = glm::length(v);
    return current > 0.0 ? v * (length / current) : glm::dvec3(0.0);
}

} // namespace

Engine::Engine(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Engine::Engine(const Engine& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), Crew::ChangedCallbackReceiver(other),
      StatsBonuses::ChangeReceiver(other), planEnergy(other.planEnergy),
      reverseAcceleration(other.reverseAcceleration), acceleration(other.acceleration),
      maxVelocity(other.maxVelocity), boosting(other.boosting), speedLimit(other.speedLimit),
      boostEnergy(other.boostEnergy), flightAssistBraking(other.flightAssistBraking),
      accelerating(other.accelerating), reversing(other.reversing), driftCorrected(other.driftCorrected)
{
}

void Engine::connect()
{
    Entity* entity = getEntity();
    entity->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
    if (auto* crew = entity->findComponent<Crew>())
        crew->registerCallbackReceiver(this, 0);
    if (auto* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void Engine::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

BaseComponent* Engine::clone() const
{
    return new Engine(*this);
}

bool Engine::updatesInParallel() const
{
    return true;
}

double Engine::getRequiredEnergy() const
{
    if (getEntity() && getEntity()->isAIOwned())
        return 0.0;
    return planEnergy + boostEnergy;
}

std::string Engine::getDisplayName() const
{
    return "Engine"_t;
}

std::string Engine::getIconPath() const
{
    return "data/textures/icons/engine.png";
}

int Engine::getDefaultPriority() const
{
    return 2;
}

void Engine::onPlanChanged(Plan&, bool)
{
}

void Engine::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    planEnergy = plan.getStatistics()->getBlockEnergyDrain(engineBlock);
    updateStats();
}

void Engine::onCrewMembersChanged(Crew&, int32_t, CrewProfession)
{
    updateStats();
}

void Engine::onCrewReset(Crew&)
{
    updateStats();
}

void Engine::onStatsBonusesChanged(StatsBonuses&)
{
    updateStats();
}

float Engine::crewFactor() const
{
    const Crew* crew = getEntity()->findComponent<Crew>();
    return crew ? crew->getEngineerMechanicEfficiency().first : 1.0f;
}

double Engine::bonused(int32_t statType, double value) const
{
    const auto* bonuses = getEntity()->findComponent<StatsBonuses>();
    if (!bonuses)
        return value;
    return std::max(0.0, double(bonuses->getBonusedValue(statType, float(value))));
}

double Engine::computeMaxVelocity(bool withCrew, bool withEnergyFactor, bool withBonuses) const
{
    const Entity* entity = getEntity();
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    if (!plan)
        return 0.0;
    const double c = withCrew ? double(crewFactor()) : 1.0;
    const double v = 15.0 * std::log(1.0 + plan->getStatistics()->engineThrust / 10'000'000.0);
    double result = v > 0.0 ? (7.5 + v) * c : 7.5 * c;
    if (withBonuses)
        result = bonused(velocityStat, result);
    return withEnergyFactor ? result * getEnergyFactor() : result;
}

double Engine::computeAcceleration(bool withCrew, bool withEnergyFactor, bool withBonuses) const
{
    const Entity* entity = getEntity();
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    if (!plan)
        return 0.0;
    const auto statistics = plan->getStatistics();
    const double c = withCrew ? double(crewFactor()) : 1.0;
    double result = statistics->mass != 0.0 ? c * statistics->engineThrust / (statistics->mass * 1000.0) : 0.0;
    if (withBonuses)
        result = bonused(accelerationStat, result);
    return withEnergyFactor ? result * getEnergyFactor() : result;
}

void Engine::updateStats()
{
    const Entity* entity = getEntity();
    if (!entity || !entity->findComponent<Plan>())
        return;
    maxVelocity = computeMaxVelocity(true, false, true);
    acceleration = computeAcceleration(true, false, true);
    // The thrusters recompute before the engine (higher order), so their thrust is current.
    const auto* thrusters = entity->findComponent<Thrusters>();
    reverseAcceleration = thrusters ? double(thrusters->thrust.z) : 0.0;
}

float Engine::getSpeedFactor() const
{
    const Entity* entity = getEntity();
    if (!entity || entity->getPilotIndex() != 0)
        return 1.0f;
    if (entity->isAIOwned() && entity->getScene())
        return getSectorSpeedFactor(entity->getScene()->getSectorCoordinates());
    return 4.0f;
}

float Engine::getSectorSpeedFactor(const Coordinates& sector)
{
    const float x = float(sector.x);
    const float y = float(sector.y);
    const float d = std::sqrt(x * x + y * y);
    // Levels outside -3..3 count as Veteran.
    const int32_t difficulty = GameSettings::current()->difficulty;
    switch (difficulty >= -3 && difficulty <= 3 ? difficulty : 0)
    {
    case -3:
        return 1.0f;
    case -2:
        return fallingFactor(d, 1.5f, 0.0f, 1.0f);
    case -1:
        return fallingFactor(d, 3.0f, 0.0f, 1.0f);
    case 0:
        return fallingFactor(d, 3.0f, 150.0f, 1.0f);
    case 1:
        return fallingFactor(d, 3.0f, 250.0f, 2.0f);
    default:
        return 3.0f;
    }
}

double Engine::getMaxVelocity() const
{
    return maxVelocity * getSpeedFactor();
}

double Engine::getAcceleration() const
{
    return acceleration * getSpeedFactor();
}

double Engine::getReverseAcceleration() const
{
    return reverseAcceleration * getSpeedFactor();
}

void Engine::startBoost()
{
    // Without an energy store there is nothing to boost from, and nothing
    // that could run dry to end the boost.
    const Entity* entity = getEntity();
    const auto* energy = entity ? entity->findComponent<EnergySystem>() : nullptr;
    if (!energy || energy->getEnergy() < boostStartShare * energy->getCapacity())
        return;
    boostEnergy = std::max(3.0 * planEnergy, boostEnergy);
    boosting = true;
}

void Engine::setBoosting(bool wanted)
{
    if (!wanted)
        boosting = false;
    else if (!boosting && getEnergyFactor() != 0.0f)
        startBoost();
}

void Engine::update(float timeStep)
{
    Entity* entity = getEntity();
    auto* velocity = entity->getComponent<Velocity>();
    const auto* unit = entity->getComponent<ControlUnit>();
    (void)entity->getComponent<Position>();

    flightAssistBraking = accelerating = reversing = driftCorrected = false;

    const double dt = timeStep;
    const double f = getSpeedFactor();
    const double e = getEnergyFactor();
    const glm::dvec3 v = velocity->getVelocity();
    const double h = glm::length(v);
    const glm::dvec3 look(entity->getLook());

    const bool wanted = unit->isBoosting() && e != 0.0;
    if (wanted && !boosting)
        startBoost();
    else if (!wanted)
        boosting = false;

    double u = 0.0;
    if (wanted && boosting)
    {
        speedLimit = boostFactor * maxVelocity * e;
        boostEnergy += planEnergy * dt;
        const auto* energy = entity->findComponent<EnergySystem>();
        if (!energy || energy->getAvailableEnergy() <= 0.0)
            boosting = false;
        u = boostFactor * acceleration * e;
    }
    else
    {
        boostEnergy -= planEnergy * dt;
        if (boostEnergy <= 3.0 * planEnergy)
            boostEnergy = 0.0;
        speedLimit = std::max(std::min(h, speedLimit) - limitFall * dt, maxVelocity * f);
        u = e * acceleration * f;
    }

    const bool piloted = entity->getPilotIndex() != 0;
    const double limit = piloted ? speedLimit : maxVelocity * f;
    const double t = double(unit->desiredVelocity) * limit;

    const glm::dvec3 dir = h > 0.0 ? v / h : glm::dvec3(0.0);
    const auto* assist = entity->findComponent<FlightAssist>();
    const FlightAssist::State state = assist ? assist->makeState(h, dir, look) : FlightAssist::State{};

    enum class Clamp { None, Above, Below };
    glm::dvec3 delta(0.0);
    Clamp clamp = Clamp::None;
    const auto brake = [&] {
        delta = FlightAssist::brake(state, dt, entity->hasPilot());
        if (delta != glm::dvec3(0.0))
        {
            clamp = Clamp::Below;
            flightAssistBraking = true;
        }
    };
    const bool strafing = unit->isStrafing();
    if (unit->isDrifting())
    {
    }
    else if (h < t)
    {
        delta = look * u * dt;
        clamp = Clamp::Above;
        accelerating = true;
    }
    else if (unit->isBraking())
        brake();
    else if (t < 0.0)
    {
        delta = -look * reverseAcceleration * f * dt;
        reversing = true;
    }
    else if (!strafing)
        brake();

    glm::dvec3 next = v;
    double speed = h;
    if (std::abs(h - t) > 0.001 * t)
    {
        next = v + delta;
        speed = glm::length(next);
        if ((clamp == Clamp::Above && speed > t) || (clamp == Clamp::Below && speed < t))
        {
            next = toLength(next, t);
            speed = glm::length(next);
        }
    }
    speed = std::min(speed, limit);

    // The speed is fixed before the correction, which only turns the motion.
    if (!strafing && t > 0.0 && glm::dot(look, dir) < 0.9999)
    {
        const glm::dvec3 correction = FlightAssist::correctDrift(state, dt);
        next += correction;
        driftCorrected = correction != glm::dvec3(0.0);
    }

    velocity->setVelocity(toLength(next, speed));
}

} // namespace cp
