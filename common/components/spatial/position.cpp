#include "common/components/spatial/position.h"

#include "common/components/spatial/physics.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/pilotmovement.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"

#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const glm::dvec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The fifteen values that make up a transform; its world matrix is derived.
bool isValid(const EntityPosition& p)
{
    return isFinite(p.getTranslation()) && isFinite(p.getPivot()) && isFinite(p.getLook()) && isFinite(p.getRight()) &&
           isFinite(p.getUp());
}

float dot(const glm::vec3& a, const glm::vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A stored orientation is usable when no axis is zero and the axes are
// roughly at right angles.
bool isUsableOrientation(const glm::vec3& look, const glm::vec3& right, const glm::vec3& up)
{
    const glm::vec3 zero(0.0f);
    if (look == zero || right == zero || up == zero)
        return false;
    const double limit = 0.1;
    return std::abs(double(dot(look, up))) <= limit && std::abs(double(dot(look, right))) <= limit &&
           std::abs(double(dot(up, right))) <= limit;
}

} // namespace

Position::Position(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Position::Position(const Position& other)
    : BaseComponent(other), lastTimeStep(other.lastTimeStep), inverseWorldMatrix(other.inverseWorldMatrix),
      current(other.current), previous(other.previous), inverseDirty(other.inverseDirty),
      changeCounter(other.changeCounter)
{
}

void Position::moveBy(const glm::vec3& offset)
{
    const glm::dvec3& t = current.getTranslation();
    const glm::vec3 moved(float(t.x) + offset.x, float(t.y) + offset.y, float(t.z) + offset.z);
    current.setTranslation(glm::dvec3(moved));
    notifyTranslationChanged();
}

void Position::moveBy(const glm::dvec3& offset)
{
    current.setTranslation(current.getTranslation() + offset);
    notifyTranslationChanged();
}

void Position::moveTo(const glm::vec3& translation)
{
    moveTo(glm::dvec3(translation));
}

void Position::moveTo(const glm::dvec3& translation)
{
    current.setTranslation(translation);
    notifyTranslationChanged();
}

void Position::rotateTo(const Matrix& rotation)
{
    current.setRotation(rotation);
    notifyOrientationChanged();
}

void Position::setTransform(const Matrix& transform)
{
    current.set(transform);
    previous.set(transform);
    notifyTranslationChanged();
    notifyOrientationChanged();
}

void Position::setTransform(const EntityPosition& transform)
{
    current = transform;
    previous = transform;
    notifyTranslationChanged();
    notifyOrientationChanged();
}

void Position::setOrientation(const Matrix& rotation)
{
    current.setRotation(rotation);
    previous = current;
    notifyOrientationChanged();
}

void Position::setPosition(const glm::vec3& translation)
{
    setPosition(glm::dvec3(translation));
}

void Position::setPosition(const glm::dvec3& translation)
{
    current.setTranslation(translation);
    previous = current;
    notifyTranslationChanged();
}

void Position::setCenterOfRotation(const glm::vec3& center)
{
    current.setPivot(center);
    previous.setPivot(center);
    notifyTranslationChanged();
}

const Matrix& Position::getInverseWorldMatrix()
{
    if (inverseDirty)
    {
        inverseDirty = false;
        inverseWorldMatrix = current.getMatrix().getInverse();
    }
    return inverseWorldMatrix;
}

void Position::repairIfInvalid()
{
    if (isValid(current))
        return;

    // A non-finite centre would survive the reset and break every frame anew.
    for (EntityPosition* p : {&current, &previous})
    {
        if (!isFinite(p->getPivot()))
            *p = EntityPosition();
        p->set(Matrix());
    }
    notifyTranslationChanged();
    notifyOrientationChanged();

    Entity* entity = getEntity();
    if (!entity)
        return;
    if (Physics* physics = entity->findComponent<Physics>())
    {
        // The entity turns about its centre of mass again.
        current.setPivot(physics->getCenterOfMass());
        previous.setPivot(physics->getCenterOfMass());
        notifyTranslationChanged();
    }
    if (Velocity* velocity = entity->findComponent<Velocity>())
    {
        velocity->setAngularVelocity(glm::vec3(1.0f, 0.0f, 0.0f), 0.0f);
        velocity->setVelocity(glm::dvec3(0.0));
    }
}

void Position::notifyTranslationChanged()
{
    inverseDirty = true;
    ++changeCounter;
    translationReceivers.notifyInPlace([this](CallbackReceiver& receiver) { receiver.onTranslationChanged(*this); });
}

void Position::notifyOrientationChanged()
{
    inverseDirty = true;
    ++changeCounter;
    orientationReceivers.notifyInPlace([this](CallbackReceiver& receiver) { receiver.onOrientationChanged(*this); });
}

void Position::serialize(IOutDataStream& out) const
{
    current.serialize(out);
    previous.serialize(out);
    out << lastTimeStep;
}

Position::State Position::readState(IInDataStream& in)
{
    State state;
    state.current.deserialize(in);
    state.previous.deserialize(in);
    in >> state.lastTimeStep;
    return state;
}

void Position::applyState(const State& state)
{
    current = state.current;
    previous = state.previous;
    lastTimeStep = state.lastTimeStep;
    notifyTranslationChanged();
    notifyOrientationChanged();
}

void Position::deserialize(IInDataStream& in)
{
    applyState(readState(in));
}

void Position::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void Position::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void Position::readClientUpdate(IInDataStream& in, int playerIndex)
{
    // The transforms refuse non-finite values as they are read.
    const State state = readState(in);
    if (!std::isfinite(state.lastTimeStep))
        throw std::runtime_error("malformed position update: non-finite time step");
    if (getEntity() && acceptsPilotMovement(*getEntity(), playerIndex))
        applyState(state);
}

void Position::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("center_of_rotation", current.getPivot());
    row.set("translation", current.getTranslation());
    row.set("look", current.getLook());
    row.set("right", current.getRight());
    row.set("up", current.getUp());
}

void Position::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    const glm::vec3 zero(0.0f);
    const glm::dvec3 translation = row.get("translation", glm::dvec3(0.0));
    const glm::vec3 center = row.get("center_of_rotation", zero);
    glm::vec3 look = row.get("look", zero);
    glm::vec3 right = row.get("right", zero);
    glm::vec3 up = row.get("up", zero);

    if (!isUsableOrientation(look, right, up))
    {
        look = glm::vec3(0.0f, 0.0f, 1.0f);
        up = glm::vec3(0.0f, 1.0f, 0.0f);
    }
    // The stored right axis only takes part in the check above.
    const Matrix rotation = MatrixLookUp(look, up);
    const EntityPosition transform(translation, center, rotation.getLook(), rotation.getRight(), rotation.getUp());
    current = transform;
    previous = transform;
    lastTimeStep = 0.0f;
    notifyTranslationChanged();
    notifyOrientationChanged();
}

void Position::initialize()
{
    previous = current;
}

void Position::onSceneChanged(IScene*, IScene*)
{
    registerForUpdateWhileAwake();
}

void Position::update(float timeStep)
{
    previous = current;
    lastTimeStep = timeStep;
    repairIfInvalid();
}

Position* Position::clone() const
{
    return new Position(*this);
}

} // namespace cp
