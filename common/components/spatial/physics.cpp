#include "common/components/spatial/physics.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/inertiatensorwork.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace cp
{

namespace
{

constexpr double defaultDriftDecrease = 0.025;

void writeForce(IOutDataStream& out, const Physics::Force& force)
{
    out << force.point << force.direction << force.strength << force.timeLeft;
}

Physics::Force readForce(IInDataStream& in)
{
    Physics::Force force;
    in >> force.point >> force.direction >> force.strength >> force.timeLeft;
    return force;
}

// The rotation by angle (radians) about axis, applied after the orientation
// o, in world space.
Matrix turned(const Matrix& o, const glm::vec3& axis, float angle)
{
    return o * rotate(angle, axis);
}

} // namespace

Physics::Physics(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Physics::Physics(const Physics& other)
    : BaseComponent(other), centerOfMass(other.centerOfMass), mass(other.mass), inverseMass(other.inverseMass),
      inertiaTensor(other.inertiaTensor), inverseInertiaTensor(other.inverseInertiaTensor),
      inertiaComputed(other.inertiaComputed), driftDecrease(other.driftDecrease), forces(other.forces)
{
}

Physics::~Physics()
{
    if (inertiaWork)
        inertiaWork->cancel();
}

void Physics::setMass(double value)
{
    mass = value;
    // A massless or broken plan must not produce infinite or NaN velocities.
    inverseMass = value > 0.0 && std::isfinite(value) ? 1.0 / value : 0.0;
}

void Physics::applyPlanStatistics(const std::shared_ptr<const BlockStatistics>& statistics)
{
    if (!statistics)
        return;
    Entity* entity = getEntity();
    Velocity* velocity = entity ? entity->findComponent<Velocity>() : nullptr;
    const double oldMass = mass;
    const double speed = velocity ? velocity->getSpeed() : 0.0;

    centerOfMass = statistics->centerOfMass;
    if (inertiaComputed)
    {
        if (inertiaWork)
            inertiaWork->cancel();
        inertiaWork = std::make_shared<InertiaTensorWork>(statistics);
        inertiaWork->name = "Inertia Tensor " + (entity ? entity->getIndex().toString() : std::string());
        // Keep a reference: a synchronous run takes the results over before returning.
        const std::shared_ptr<InertiaTensorWork> work = inertiaWork;
        startAsyncWork(work);
    }
    else
    {
        inertiaTensor = computePlanInertiaTensor(*statistics);
        inertiaComputed = true;
        inverseInertiaTensor = invertByCofactors(inertiaTensor);
    }
    setMass(statistics->mass);

    // 1.0 is the mass before the first statistics; a massless old plan had no momentum to keep.
    if (velocity && oldMass != 1.0 && oldMass > 0.0 && std::isfinite(oldMass))
    {
        const double keptSpeed = oldMass * speed * inverseMass;
        if (speed > keptSpeed)
            velocity->setVelocity(velocity->getVelocity() / speed * keptSpeed);
    }

    if (Position* position = entity ? entity->findComponent<Position>() : nullptr)
        position->setCenterOfRotation(centerOfMass);
}

bool Physics::isAsyncWorkFinished()
{
    if (!inertiaWork)
        return true;
    if (inertiaWork->isCancelled())
    {
        inertiaWork.reset();
        return true;
    }
    if (!inertiaWork->isFinished())
        return false;
    if (inertiaWork->hasResults())
    {
        inertiaTensor = inertiaWork->tensor;
        inverseInertiaTensor = inertiaWork->inverse;
    }
    inertiaWork.reset();
    return true;
}

void Physics::update(float timeStep)
{
    Entity* entity = getEntity();
    Position* position = entity ? entity->findComponent<Position>() : nullptr;
    Velocity* velocity = entity ? entity->findComponent<Velocity>() : nullptr;
    if (!position || !velocity)
        return;
    const double dt = timeStep;

    const double speed = velocity->getSpeed();
    if (speed > 0.0)
    {
        const glm::dvec3 v = velocity->getVelocity();
        position->moveTo(position->getCurrent().getTranslation() + v * dt);
        glm::dvec3 slowed = v - driftDecrease * v * dt;
        const double slowedSpeed = speed - driftDecrease * speed * dt;
        if (slowedSpeed < 0.0001)
            slowed = glm::dvec3(0.0);
        velocity->setVelocity(slowed);
        entity->wakeUp("linVel > 0");
    }

    const float w = velocity->getAngularSpeed();
    if (w > 0.0f)
    {
        const glm::vec3 axis = velocity->getRotationAxis();
        if (axis == glm::vec3(0.0f))
        {
            // No axis to turn about: the rotation stops.
            velocity->setAngularVelocity(glm::vec3(0.0f, 0.0f, 1.0f), 0.0f);
        }
        else
        {
            const glm::vec3 unitAxis = glm::normalize(axis);
            const double minimumLoss = 0.0005;
            const double loss =
                std::clamp(0.2 * w * dt, std::min(double(w), minimumLoss), std::max(double(w), minimumLoss));
            double slowed = w - loss;
            if (slowed <= 0.0)
                slowed = 0.0;
            velocity->setAngularVelocity(unitAxis, float(slowed));
            position->rotateTo(turned(position->getCurrent().getRotation(), unitAxis, float(slowed * dt)));
            entity->wakeUp("move() Angle changed");
        }
    }

    for (std::size_t i = 0; i < forces.size();)
    {
        Force& force = forces[i];
        if (force.timeLeft <= 0.0f)
        {
            force = forces.back();
            forces.pop_back();
            continue;
        }
        const float t = std::min(timeStep, force.timeLeft);
        force.timeLeft -= timeStep;
        const Matrix& m = position->getCurrent().getMatrix();
        impulse(glm::dvec3(m.transformCoord(force.point)), m.transformNormal(force.direction), force.strength * t);
        ++i;
    }
}

void Physics::applyImpulse(const glm::dvec3& point, const glm::vec3& direction, double amount)
{
    Entity* entity = getEntity();
    if (!entity || !entity->findComponent<Velocity>() || !entity->findComponent<Position>())
        return;
    impulse(point, direction, amount);
}

void Physics::impulse(const glm::dvec3& point, const glm::vec3& direction, double amount)
{
    Entity* entity = getEntity();
    Velocity* velocity = entity->findComponent<Velocity>();
    Position* position = entity->findComponent<Position>();

    const glm::vec3 worldCenter = position->getCurrent().getMatrix().transformCoord(centerOfMass);
    const glm::dvec3 r = point - glm::dvec3(worldCenter);
    const glm::dvec3 d(direction);

    const glm::dvec3 v = velocity->getVelocity() + d * amount * inverseMass;
    const glm::dvec3 omega = glm::dvec3(velocity->getRotationAxis()) * double(velocity->getAngularSpeed()) +
                             amount * (inverseInertiaTensor * glm::cross(r, d));
    const float w = float(glm::length(omega));
    const glm::vec3 axis = w == 0.0f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(omega) / w;

    velocity->setAngularVelocity(axis, w);
    velocity->setVelocity(v);
    velocity->markForSync();
    entity->wakeUp("impulse");
}

void Physics::applyLocalForce(const glm::vec3& point, const glm::vec3& direction, float strength, float duration)
{
    if (strength == 0.0f || duration == 0.0f)
        return;
    if (Entity* entity = getEntity())
        entity->wakeUp("force");
    addForce(Force{point, direction, strength, duration});
}

void Physics::addForce(const Force& force)
{
    forces.push_back(force);
    DataStream payload;
    payload << uint8_t(1);
    writeForce(payload, force);
    sendComponentEvent(payload, 1);
}

void Physics::applyGlobalForce(const glm::vec3& point, const glm::vec3& direction, float strength, float duration)
{
    if (!getEntity())
        throw std::runtime_error("Component Position not found");
    const Matrix& toLocal = getEntity()->getComponent<Position>()->getInverseWorldMatrix();
    applyLocalForce(toLocal.transformCoord(point), toLocal.transformNormal(direction), strength, duration);
}

void Physics::lerpPositions(double t)
{
    Entity* entity = getEntity();
    Position* position = entity ? entity->findComponent<Position>() : nullptr;
    Velocity* velocity = entity ? entity->findComponent<Velocity>() : nullptr;
    if (!position || !velocity)
        return;

    const EntityPosition previous = position->getPrevious();
    position->moveTo(previous.getTranslation() + velocity->getVelocity() * t);
    const float w = velocity->getAngularSpeed();
    if (w > 0.0f)
    {
        if (velocity->getRotationAxis() == glm::vec3(0.0f))
            velocity->setAngularVelocity(glm::vec3(0.0f, 0.0f, 1.0f), 0.0f);
        else
            position->rotateTo(turned(previous.getRotation(), velocity->getRotationAxis(), float(w * t)));
    }
}

double Physics::getKineticEnergy() const
{
    const Velocity* velocity = getEntity() ? getEntity()->findComponent<Velocity>() : nullptr;
    return velocity ? 0.5 * mass * velocity->getSpeedSquared() : 0.0;
}

double Physics::getRotationalEnergy() const
{
    const Velocity* velocity = getEntity() ? getEntity()->findComponent<Velocity>() : nullptr;
    if (!velocity)
        return 0.0;
    const glm::dvec3 omega = glm::dvec3(velocity->getRotationAxis()) * double(velocity->getAngularSpeed());
    return 0.5 * glm::dot(omega, inertiaTensor * omega);
}

void Physics::serialize(IOutDataStream& out) const
{
    out << driftDecrease;
}

void Physics::deserialize(IInDataStream& in)
{
    in >> driftDecrease;
}

void Physics::writeUpdate(IOutDataStream& out) const
{
    out << uint8_t(0) << driftDecrease;
}

void Physics::readUpdate(IInDataStream& in)
{
    uint8_t kind = 0;
    in >> kind;
    if (kind == 0)
        in >> driftDecrease;
    else if (kind == 1)
        forces.push_back(readForce(in));
}

void Physics::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("drift_decrease", driftDecrease);
}

void Physics::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    driftDecrease = row.get("drift_decrease", defaultDriftDecrease);
}

void Physics::connect()
{
    if (!getEntity())
        throw std::runtime_error("Component Plan not found");
    getEntity()->getComponent<Plan>()->addChangeReceiver(0, this);
}

void Physics::onPlanChanged(Plan&, bool)
{
}

void Physics::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    // The packet's record is the plan's new one; a plan without delivered
    // work answers its own.
    applyPlanStatistics(work.statistics ? work.statistics : plan.getStatistics());
}

void Physics::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

Physics* Physics::clone() const
{
    return new Physics(*this);
}

} // namespace cp
