#pragma once

#include "common/entity/basecomponent.h"

#include <glm/vec3.hpp>

namespace cp
{

// How an entity moves: a linear velocity and a rotation (a unit axis and an
// angular speed about it), both in world coordinates. A plain value holder:
// the movers read it and move the position; it takes part in no update pass.
// The speed is cached until the linear velocity next changes.
class Velocity : public BaseComponent
{
public:
    static constexpr int Type = 7;
    static constexpr int Slot = 6;
    static_assert(Slot == TypeToSlot(Type));

    explicit Velocity(Entity* entity);

    // World units per second.
    void setVelocity(const glm::vec3& value);
    void setVelocity(const glm::dvec3& value);
    void addVelocity(const glm::vec3& value);
    void addVelocity(const glm::dvec3& value);
    const glm::dvec3& getVelocity() const { return velocity; }
    // Length of the velocity, computed once per change.
    double getSpeed();
    double getSpeedSquared() const;

    // Stores axis and speed as given: no normalisation, any sign.
    void setAngularVelocity(const glm::vec3& axis, float speed);
    // Adds the rotation axis × speed to the present one; the result has a
    // unit axis and a speed of at least 0 (opposite rotations cancel to speed
    // 0 about (0, 0, 1)).
    void addAngularVelocity(const glm::vec3& axis, float speed);
    const glm::vec3& getRotationAxis() const { return rotationAxis; }
    float getAngularSpeed() const { return angularSpeed; }
    // The rotation in the entity's own frame: rates about right, up and look.
    // Throws std::runtime_error "Component Position not found" without one.
    glm::vec3 getLocalAngularVelocity() const;

    // 40 bytes: velocity (3 doubles), axis (3 floats), angular speed (float).
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The same form from the client of playerIndex: read whole, refused with
    // std::runtime_error when a value is not finite, and applied only when that
    // player flies the craft and may move it (acceptsPilotMovement).
    void readClientUpdate(IInDataStream& in, int playerIndex) override;

    // Columns "linear_velocity", "axis", "angle"; reading normalises the rotation.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    Velocity* clone() const override;

private:
    glm::dvec3 velocity{0.0};
    glm::vec3 rotationAxis{0.0f, 0.0f, 1.0f};
    float angularSpeed = 0.0f;
    double cachedSpeed = -1.0;
};

} // namespace cp
