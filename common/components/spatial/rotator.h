#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

class Gyros;
class Thrusters;

// Turns a steered craft: each frame it adds the pilot's commanded angular
// acceleration about the craft's own axes to the velocity's rotation and
// brakes the rotation about every axis without a command. How fast it may
// turn comes from the thrusters and gyros, scaled by their energy supply.
// The physics component applies the rotation to the position.
class Rotator : public BaseComponent
{
public:
    static constexpr int Type = 221;
    static constexpr int Slot = 38;
    static_assert(Slot == TypeToSlot(Type));

    explicit Rotator(Entity* entity);

    // Finds the entity's thrusters and gyros; either may be missing.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Without a velocity nothing happens; without a control unit or a
    // position it throws the missing-component error.
    void update(float timeStep) override;
    // Unconnected: the clone finds its own thrusters and gyros.
    BaseComponent* clone() const override;
    bool updatesInParallel() const override;

    // Angular accelerations per second with the energy supply, each capped at getMaxRate.
    float getYawAcceleration() const;
    float getPitchAcceleration() const;
    float getRollAcceleration() const;
    // Braking rates: twice the accelerations.
    float getYawBraking() const;
    float getPitchBraking() const;
    float getRollBraking() const;
    // The same without the energy supply.
    float getNominalYawAcceleration() const;
    float getNominalPitchAcceleration() const;
    float getNominalRollAcceleration() const;
    // The cap of every per-axis rate.
    static float getMaxRate();

private:
    enum Axis
    {
        yawAxis,
        pitchAxis,
        rollAxis
    };

    float getAcceleration(Axis axis) const;
    float getNominalAcceleration(Axis axis) const;

    Thrusters* thrusters = nullptr;
    Gyros* gyros = nullptr;
};

} // namespace cp
