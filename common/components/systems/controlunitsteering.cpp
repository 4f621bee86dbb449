// The steering helpers of the control unit that the engine and the automatic
// pilots use.
#include "common/components/systems/controlunit.h"

#include "common/components/spatial/velocity.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"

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

} // namespace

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
