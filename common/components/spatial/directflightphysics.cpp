#include "common/components/spatial/directflightphysics.h"

#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace cp
{

namespace
{

constexpr float fullTurn = 6.2831855f;
constexpr float rollDuration = 3.0f;

// A unit quaternion turning by rate × dt about axis (w first).
glm::quat turn(const glm::vec3& axis, float rate, float timeStep)
{
    const float half = rate * timeStep * 0.5f;
    const float sine = std::sin(half);
    return glm::quat(std::cos(half), axis.x * sine, axis.y * sine, axis.z * sine);
}

glm::vec3 renormalised(const glm::vec3& v)
{
    const float length = glm::length(v);
    return std::fabs(length - 1.0f) > 0.001f ? v * (1.0f / length) : v;
}

// The world matrix of the partner's current transform, copied under the
// partner's lock: it may be updated by another worker meanwhile.
Matrix partnerWorldMatrix(Entity& partner, const Position& position)
{
    ut::TimedLockGuard<std::mutex> guard(partner.getMutex(), UT_LOCK_SITE, "partner entity mutex");
    return position.getCurrent().getMatrix();
}

} // namespace

DirectFlightPhysics::DirectFlightPhysics(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void DirectFlightPhysics::serialize(IOutDataStream& out) const
{
    out << turningSpeed << maxVelocity << drifting;
}

void DirectFlightPhysics::deserialize(IInDataStream& in)
{
    float speed = 0.0f;
    float velocity = 0.0f;
    bool drift = false;
    in >> speed >> velocity >> drift;
    turningSpeed = speed;
    maxVelocity = velocity;
    drifting = drift;
}

void DirectFlightPhysics::writeUpdate(IOutDataStream& out) const
{
    out << rollTimeLeft << loopTimeLeft << drifting;
}

void DirectFlightPhysics::readUpdate(IInDataStream& in)
{
    float roll = 0.0f;
    float loop = 0.0f;
    bool drift = false;
    in >> roll >> loop >> drift;
    rollTimeLeft = roll;
    loopTimeLeft = loop;
    drifting = drift;
}

void DirectFlightPhysics::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("turning_speed", turningSpeed);
    row.set("max_velocity", maxVelocity);
    row.set("drifting", drifting);
}

void DirectFlightPhysics::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    turningSpeed = row.get("turning_speed", 1.5f);
    maxVelocity = row.get("max_velocity", 15.0f);
    drifting = row.get("drifting", false);
}

void DirectFlightPhysics::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

void DirectFlightPhysics::update(float timeStep)
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    auto* position = entity->getComponent<Position>();
    auto* velocity = entity->getComponent<Velocity>();
    const auto* unit = entity->getComponent<ControlUnit>();

    // Docked or sitting on another entity: stay where the partner carries us.
    if (const auto* docking = entity->findComponent<DockingPartner>())
    {
        const DockingPartner::Partner* record = docking->getPartner();
        IScene* scene = getScene();
        Entity* partner = record && scene ? scene->getEntity(record->id) : nullptr;
        const Position* partnerPosition = partner ? partner->findComponent<Position>() : nullptr;
        if (partnerPosition)
        {
            position->moveTo(partnerWorldMatrix(*partner, *partnerPosition).transformCoord(record->localPosition));
            return;
        }
    }

    if (drifting)
    {
        position->setOrientation(position->getCurrent().getRotation());
        velocity->setVelocity(glm::dvec3(velocity->getVelocity()));
    }
    else
    {
        const double speed = double(maxVelocity * unit->desiredVelocity);
        const EntityPosition& current = position->getCurrent();
        bool aimed = false;
        if (!unit->hasPlayers() && rollTimeLeft <= 0.0f && loopTimeLeft <= 0.0f && turningSpeed * timeStep > 0.04f)
        {
            glm::vec3 direction = unit->flownToLocation - glm::vec3(current.getTranslation());
            const float lengthSquared = glm::dot(direction, direction);
            const glm::vec3 unitDirection =
                lengthSquared == 0.0f ? glm::vec3(0.0f) : direction / std::sqrt(lengthSquared);
            direction = unitDirection == glm::vec3(0.0f) ? glm::vec3(1.0f, 0.0f, 0.0f) : unitDirection;
            if (glm::dot(direction, current.getLook()) > std::cos(turningSpeed * timeStep))
            {
                position->setOrientation(MatrixLookUp(direction, current.getUp()));
                aimed = true;
            }
        }

        if (!aimed)
        {
            const uint32_t actions = unit->getControlActions(0);
            const glm::vec3 factor = unit->getTurningSpeedFactor();
            float yaw = 0.0f;
            float pitch = 0.0f;
            float roll = 0.0f;
            if (actions & ControlUnit::YawRight)
                yaw += turningSpeed * factor.x;
            if (actions & ControlUnit::YawLeft)
                yaw += -turningSpeed * factor.x;
            if (actions & ControlUnit::PitchUp)
                pitch += -turningSpeed * factor.y;
            if (actions & ControlUnit::PitchDown)
                pitch += turningSpeed * factor.y;
            if (actions & ControlUnit::RollNegative)
                roll += -turningSpeed * factor.z;
            if (actions & ControlUnit::RollPositive)
                roll += turningSpeed * factor.z;

            if (rollTimeLeft > 0.0f)
            {
                yaw = pitch = 0.0f;
                roll = 3.0f * turningSpeed;
                rollTimeLeft = std::max(rollTimeLeft - timeStep, 0.0f);
            }
            else if (loopTimeLeft > 0.0f)
            {
                yaw = roll = 0.0f;
            }
            if (loopTimeLeft > 0.0f)
            {
                pitch = turningSpeed;
                loopTimeLeft = std::max(loopTimeLeft - timeStep, 0.0f);
            }

            glm::quat q = turn(renormalised(current.getUp()), yaw, timeStep) *
                          turn(renormalised(current.getRight()), pitch, timeStep) *
                          turn(renormalised(current.getLook()), roll, timeStep);
            const float lengthSquared = glm::dot(q, q);
            if (lengthSquared != 0.0f)
                q = q / std::sqrt(lengthSquared);
            // The rotation acts in the world, about the entity's own axes: the
            // current orientation first, then q.
            position->setOrientation(current.getRotation() * Matrix(q));
        }

        velocity->setVelocity(glm::dvec3(position->getCurrent().getLook()) * speed);
    }

    position->moveBy(velocity->getVelocity() * double(timeStep));

    entity->getComponent<Asleep>()->wakeUp("DirectFlightPhysics");
}

BaseComponent* DirectFlightPhysics::clone() const
{
    return new DirectFlightPhysics(*this);
}

bool DirectFlightPhysics::updatesInParallel() const
{
    return true;
}

void DirectFlightPhysics::startRoll()
{
    rollTimeLeft = rollDuration;
    markForSync();
}

float DirectFlightPhysics::startLoop()
{
    // Without a positive turning speed no loop ever ends.
    if (!(turningSpeed > 0.0f) || !std::isfinite(turningSpeed))
        return 0.0f;
    loopTimeLeft = fullTurn / turningSpeed;
    markForSync();
    return loopTimeLeft;
}

void DirectFlightPhysics::startRollAndLoop()
{
    startRoll();
    startLoop();
}

} // namespace cp
