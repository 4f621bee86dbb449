#include "common/components/spatial/velocity.h"

#include "common/components/spatial/position.h"
#include "common/components/systems/pilotmovement.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"

#include <cmath>
#include <stdexcept>

namespace cp
{

Velocity::Velocity(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void Velocity::setVelocity(const glm::vec3& value)
{
    setVelocity(glm::dvec3(value));
}

void Velocity::setVelocity(const glm::dvec3& value)
{
    velocity = value;
    cachedSpeed = -1.0;
}

void Velocity::addVelocity(const glm::vec3& value)
{
    addVelocity(glm::dvec3(value));
}

void Velocity::addVelocity(const glm::dvec3& value)
{
    velocity += value;
    cachedSpeed = -1.0;
}

double Velocity::getSpeed()
{
    if (cachedSpeed < 0.0)
        cachedSpeed = std::sqrt(getSpeedSquared());
    return cachedSpeed;
}

double Velocity::getSpeedSquared() const
{
    return velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
}

void Velocity::setAngularVelocity(const glm::vec3& axis, float speed)
{
    rotationAxis = axis;
    angularSpeed = speed;
}

namespace
{

// Splits a rotation vector into a unit axis and a speed of at least 0; a zero
// vector gives speed 0 about (0, 0, 1), and an axis that underflows to zero
// (an infinite length) becomes (0, 0, 1) with the speed kept.
void splitRotation(const glm::vec3& w, glm::vec3& axis, float& speed)
{
    const float lengthSquared = w.x * w.x + w.y * w.y + w.z * w.z;
    if (lengthSquared == 0.0f)
    {
        speed = 0.0f;
        axis = glm::vec3(0.0f, 0.0f, 1.0f);
        return;
    }
    speed = std::sqrt(lengthSquared);
    axis = w / speed;
    if (axis == glm::vec3(0.0f))
        axis = glm::vec3(0.0f, 0.0f, 1.0f);
}

} // namespace

void Velocity::addAngularVelocity(const glm::vec3& axis, float speed)
{
    splitRotation(axis * speed + rotationAxis * angularSpeed, rotationAxis, angularSpeed);
}

glm::vec3 Velocity::getLocalAngularVelocity() const
{
    Position* position = getEntity() ? getEntity()->getComponent<Position>() : nullptr;
    if (!position)
        throw std::runtime_error("Component Position not found");
    return position->getInverseWorldMatrix().transformNormal(rotationAxis) * angularSpeed;
}

void Velocity::serialize(IOutDataStream& out) const
{
    out << velocity << rotationAxis << angularSpeed;
}

void Velocity::deserialize(IInDataStream& in)
{
    in >> velocity >> rotationAxis >> angularSpeed;
    cachedSpeed = -1.0;
}

void Velocity::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void Velocity::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void Velocity::readClientUpdate(IInDataStream& in, int playerIndex)
{
    glm::dvec3 sentVelocity;
    glm::vec3 sentAxis;
    float sentSpeed = 0.0f;
    in >> sentVelocity >> sentAxis >> sentSpeed;
    const bool finite = std::isfinite(sentVelocity.x) && std::isfinite(sentVelocity.y) &&
                        std::isfinite(sentVelocity.z) && std::isfinite(sentAxis.x) && std::isfinite(sentAxis.y) &&
                        std::isfinite(sentAxis.z) && std::isfinite(sentSpeed);
    if (!finite)
        throw std::runtime_error("malformed velocity update: non-finite value");
    if (!getEntity() || !acceptsPilotMovement(*getEntity(), playerIndex))
        return;
    velocity = sentVelocity;
    rotationAxis = sentAxis;
    angularSpeed = sentSpeed;
    cachedSpeed = -1.0;
}

void Velocity::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("linear_velocity", velocity);
    row.set("axis", rotationAxis);
    row.set("angle", angularSpeed);
}

void Velocity::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    velocity = row.get("linear_velocity", glm::dvec3(0.0));
    const glm::vec3 axis = row.get("axis", glm::vec3(0.0f, 0.0f, 1.0f));
    const float angle = row.get("angle", 0.0f);
    splitRotation(axis * angle, rotationAxis, angularSpeed);
    cachedSpeed = -1.0;
}

Velocity* Velocity::clone() const
{
    return new Velocity(*this);
}

} // namespace cp
