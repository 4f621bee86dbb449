#include "common/components/spatial/rotator.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace cp
{

namespace
{

constexpr float maxRate = 4.0f;

// Moves v toward 0 by rate × dt, but by at least 0.0001 × |v| and never past 0.
float brake(float v, float rate, float timeStep)
{
    if (v == 0.0f)
        return v;
    const float magnitude = std::fabs(v);
    const float reduction = std::min(std::max(rate * timeStep, 0.0001f * magnitude), magnitude);
    return v > 0.0f ? v - reduction : v + reduction;
}

// The unit vector of v; the zero vector stays zero.
glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

// The command of one axis from its two bits, clamped to ±limit, times dt.
float command(uint32_t actions, uint32_t positiveBit, uint32_t negativeBit, float factor, float limit, float timeStep)
{
    float value = 0.0f;
    if (actions & positiveBit)
        value += factor * limit;
    if (actions & negativeBit)
        value -= factor * limit;
    value = std::max(std::min(value, limit), -limit);
    return value * timeStep;
}

} // namespace

Rotator::Rotator(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void Rotator::connect()
{
    Entity* entity = getEntity();
    thrusters = entity ? entity->findComponent<Thrusters>() : nullptr;
    gyros = entity ? entity->findComponent<Gyros>() : nullptr;
}

void Rotator::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

float Rotator::getAcceleration(Axis axis) const
{
    float rate = 0.0f;
    if (thrusters)
    {
        const double value = axis == yawAxis ? thrusters->yaw : axis == pitchAxis ? thrusters->pitch : thrusters->roll;
        rate = float(double(thrusters->getEnergyFactor()) * value + 0.0);
    }
    if (gyros)
    {
        const float value = axis == yawAxis ? gyros->yaw : axis == pitchAxis ? gyros->pitch : gyros->roll;
        rate = rate + value * gyros->getEnergyFactor();
    }
    return rate > maxRate ? maxRate : rate;
}

float Rotator::getNominalAcceleration(Axis axis) const
{
    float rate = 0.0f;
    if (thrusters)
        rate = float(axis == yawAxis ? thrusters->yaw : axis == pitchAxis ? thrusters->pitch : thrusters->roll);
    if (gyros)
        rate = rate + (axis == yawAxis ? gyros->yaw : axis == pitchAxis ? gyros->pitch : gyros->roll);
    return rate > maxRate ? maxRate : rate;
}

float Rotator::getYawAcceleration() const
{
    return getAcceleration(yawAxis);
}

float Rotator::getPitchAcceleration() const
{
    return getAcceleration(pitchAxis);
}

float Rotator::getRollAcceleration() const
{
    return getAcceleration(rollAxis);
}

float Rotator::getYawBraking() const
{
    return 2.0f * getYawAcceleration();
}

float Rotator::getPitchBraking() const
{
    return 2.0f * getPitchAcceleration();
}

float Rotator::getRollBraking() const
{
    return 2.0f * getRollAcceleration();
}

float Rotator::getNominalYawAcceleration() const
{
    return getNominalAcceleration(yawAxis);
}

float Rotator::getNominalPitchAcceleration() const
{
    return getNominalAcceleration(pitchAxis);
}

float Rotator::getNominalRollAcceleration() const
{
    return getNominalAcceleration(rollAxis);
}

float Rotator::getMaxRate()
{
    return maxRate;
}

void Rotator::update(float timeStep)
{
    Entity* entity = getEntity();
    auto* velocity = entity ? entity->findComponent<Velocity>() : nullptr;
    if (!velocity)
        return;
    const auto* unit = entity->getComponent<ControlUnit>();
    auto* position = entity->getComponent<Position>();

    const float yawLimit = getYawAcceleration();
    const float pitchLimit = getPitchAcceleration();
    const float rollLimit = getRollAcceleration();
    const uint32_t actions = unit->getControlActions(0);
    const glm::vec3 factor = unit->getTurningSpeedFactor();

    if (velocity->getAngularSpeed() > 0.0f)
    {
        // Local rates: x about right (pitch), y about up (yaw), z about look (roll).
        glm::vec3 local = velocity->getLocalAngularVelocity();
        if (!(actions & (ControlUnit::YawRight | ControlUnit::YawLeft)))
            local.y = brake(local.y, 2.0f * yawLimit, timeStep);
        if (!(actions & (ControlUnit::PitchUp | ControlUnit::PitchDown)))
            local.x = brake(local.x, 2.0f * pitchLimit, timeStep);
        if (!(actions & (ControlUnit::RollNegative | ControlUnit::RollPositive)))
            local.z = brake(local.z, 2.0f * rollLimit, timeStep);

        const glm::vec3 world = position->getCurrent().getMatrix().transformNormal(local);
        const glm::vec3 axis = unitOrZero(world);
        if (axis == glm::vec3(0.0f))
            velocity->setAngularVelocity(glm::vec3(0.0f, 0.0f, 1.0f), 0.0f);
        else
            velocity->setAngularVelocity(axis, glm::length(world));
    }

    const float yaw = command(actions, ControlUnit::YawRight, ControlUnit::YawLeft, factor.x, yawLimit, timeStep);
    const float pitch = command(actions, ControlUnit::PitchDown, ControlUnit::PitchUp, factor.y, pitchLimit, timeStep);
    const float roll =
        command(actions, ControlUnit::RollPositive, ControlUnit::RollNegative, factor.z, rollLimit, timeStep);
    if (yaw == 0.0f && pitch == 0.0f && roll == 0.0f)
        return;

    const EntityPosition& current = position->getCurrent();
    velocity->addAngularVelocity(unitOrZero(current.getUp()), yaw);
    velocity->addAngularVelocity(unitOrZero(current.getRight()), pitch);
    velocity->addAngularVelocity(unitOrZero(current.getLook()), roll);
}

BaseComponent* Rotator::clone() const
{
    return new Rotator(nullptr);
}

bool Rotator::updatesInParallel() const
{
    return true;
}

} // namespace cp
