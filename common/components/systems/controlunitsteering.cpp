// The steering helpers of the control unit that the engine and the automatic
// pilots use.
#include "common/components/systems/controlunit.h"

#include "common/components/spatial/rotator.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"
#include "common/util/timer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

const Velocity& velocityOf(const Entity* entity)
{
    if (!entity)
        throw std::runtime_error("Component Velocity not found");
    return *entity->getComponent<Velocity>();
}

const Entity& positionedEntity(const Entity* entity)
{
    if (!entity)
        throw std::runtime_error("Component Position not found");
    return *entity;
}

// The craft's axes in its own frame.
const glm::vec3 localRight(1.0f, 0.0f, 0.0f);
const glm::vec3 localUp(0.0f, 1.0f, 0.0f);
const glm::vec3 localLook(0.0f, 0.0f, 1.0f);

// The direction from the craft to a world point in the craft's frame. Both
// points pass through the same world-to-local matrix, so the craft itself
// maps to the origin of the difference whatever its pivot.
glm::vec3 localDirection(const Entity& entity, const glm::vec3& location)
{
    const Matrix& toLocal = entity.getInverseWorldMatrix();
    return toLocal.transformCoord(location) - toLocal.transformCoord(entity.getTranslation());
}

} // namespace

void ControlUnit::flyToLocation(const glm::vec3& location, float arrivalSpeed)
{
    flownToLocation = location;
    const Entity& entity = positionedEntity(getEntity());

    const glm::vec3 offset = localDirection(entity, location);
    const glm::vec3 direction = unitOrZero(offset);
    const float right = direction.x;
    const float up = direction.y;
    const float ahead = direction.z;

    // Facing the target: the speed from which braking at 80 % of the craft's
    // deceleration over the remaining distance ends at the arrival speed.
    double desired = 0.0;
    if (double(ahead) > 0.99)
    {
        if (const Engine* engine = entity.findComponent<Engine>())
        {
            const double distance = glm::length(offset);
            const double braking = 0.8 * entity.getAcceleration();
            const double speed = std::sqrt(2.0 * distance * braking + double(arrivalSpeed) * double(arrivalSpeed));
            desired = speed / engine->getMaxVelocity();
            // Also a NaN (no braking, no maximum) asks for full speed.
            if (!(desired < 1.0))
                desired = 1.0;
        }
    }
    setDesiredVelocity(float(desired));

    uint32_t yaw = right > 0.0f ? YawRight : right < 0.0f ? YawLeft : 0u;
    uint32_t pitch = up > 0.0f ? PitchUp : up < 0.0f ? PitchDown : 0u;
    // A turn that could not be stopped in time is left to coast.
    if (const Rotator* rotator = entity.findComponent<Rotator>())
    {
        if (yaw && !rotatingNecessary(rotator->getYawBraking(), localUp, localLook, direction))
            yaw = 0;
        if (pitch && !rotatingNecessary(rotator->getPitchBraking(), localRight, localLook, direction))
            pitch = 0;
    }

    const float factor = getRotationFactor(ahead, glm::length(glm::cross(localLook, direction)));
    setKeyDownMask(yaw | pitch, 0);
    // Yaw and pitch slow down near the target; roll keeps its full speed.
    setTurningSpeedFactor(glm::vec3(factor, factor, 1.0f));
}

void ControlUnit::driftToLocation(const glm::vec3& location)
{
    flownToLocation = location;
    const Entity* entity = getEntity();
    const Thrusters* thrusters = entity ? entity->findComponent<Thrusters>() : nullptr;
    const Engine* engine = entity ? entity->findComponent<Engine>() : nullptr;
    if (!thrusters || !engine)
        return;

    // Weighted by the thrust of each axis, so that the weaker axes fire longer.
    const glm::vec3 direction = unitOrZero(localDirection(*entity, location) / thrusters->thrust);
    if (direction == glm::vec3(0.0f))
        return;

    // Pulse-width control: each axis fires for a share of every third of a
    // second that equals the size of its component.
    const double cycles = 3.0 * ut::appTime();
    const float share = float(cycles - std::floor(cycles));

    if (std::abs(direction.x) > share)
        setKeyDownMask(direction.x < 0.0f ? StrafeLeft : StrafeRight, 0);
    if (std::abs(direction.y) > share)
        setKeyDownMask(direction.y < 0.0f ? StrafeDown : StrafeUp, 0);
    if (std::abs(direction.z) > share)
    {
        // A craft that cannot move forward asks for no speed, not an infinite one.
        const double maxVelocity = engine->getMaxVelocity();
        const float velocity = maxVelocity > 0.0 ? float(double(thrusters->thrust.z) / maxVelocity) : 0.0f;
        setDesiredVelocity(direction.z < 0.0f ? -velocity : velocity);
    }
}

bool ControlUnit::rotatingNecessary(float acceleration, const glm::vec3& axis, const glm::vec3& look,
                                    const glm::vec3& direction) const
{
    const Velocity& velocity = velocityOf(getEntity());
    const Entity& entity = *getEntity();

    // The angle left to turn in the plane across the axis, weighted by how far
    // the direction lies out of that plane.
    const glm::vec3 across = glm::vec3(1.0f) - axis;
    const glm::vec3 p = unitOrZero(direction * across);
    const glm::vec3 q = unitOrZero(look * across);
    // Rounding can push the cosine of a reached direction just past 1.
    const float angle = std::acos(std::clamp(glm::dot(p, q), -1.0f, 1.0f));
    const float remaining = (1.0f - std::abs(glm::dot(direction, axis))) * angle;

    const glm::vec3 spin = velocity.getRotationAxis() * velocity.getAngularSpeed();
    const float speed = std::abs(glm::dot(entity.getInverseWorldMatrix().transformNormal(spin), axis));

    // Time to stop the turn against time to reach the direction; 0/0 keeps turning.
    return !(speed / acceleration > remaining / speed);
}

bool ControlUnit::isBraking() const
{
    const glm::vec3 v(velocityOf(getEntity()).getVelocity());
    const Entity& entity = *getEntity();
    if (glm::dot(v, v) < 0.01f)
        return false;
    if (glm::dot(v, entity.getLook()) > 0.0f && desiredVelocity < 0.0f)
        return true;

    const uint32_t actions = seats[0].controlActions;
    const float up = glm::dot(v, entity.getUp());
    if ((up > 0.0f && (actions & StrafeDown)) || (up < 0.0f && (actions & StrafeUp)))
        return true;
    const float right = glm::dot(v, entity.getRight());
    if (right < 0.0f && (actions & StrafeRight))
        return true;
    if (right > 0.0f)
        return actions & StrafeLeft;
    return false;
}

void ControlUnit::enableSteeringSystems()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    EnergyConsumer* systems[] = {entity->findComponent<FlightAssist>(), entity->findComponent<Gyros>(),
                                 entity->findComponent<Thrusters>()};
    for (EnergyConsumer* system : systems)
        if (system && !system->isEnabled())
            system->setEnabled(true);
}

} // namespace cp
