#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

// Flies small craft (fighters, torpedoes) without inertia: each frame it
// turns the entity by its control input at a fixed turning speed and sets the
// velocity to the look direction times the desired speed, so the craft always
// flies where it looks. It also flies two preset manoeuvres (a fast roll and
// a full loop) and keeps an entity with a docking partner pinned to it.
class DirectFlightPhysics : public BaseComponent
{
public:
    static constexpr int Type = 210;
    static constexpr int Slot = 27;
    static_assert(Slot == TypeToSlot(Type));

    explicit DirectFlightPhysics(Entity* entity);

    // Turning speed, maximum velocity, drifting.
    void serialize(IOutDataStream& out) const override;
    // A stream that ends early throws and leaves the component unchanged.
    void deserialize(IInDataStream& in) override;
    // Roll and loop time left, drifting.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Columns "turning_speed", "max_velocity" and "drifting"; read defaults 1.5, 15 and false.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void onSceneChanged(IScene* previous, IScene* current) override;
    // The flight step, seconds. Throws the missing-component error without
    // Position, Velocity or ControlUnit (nothing moved) and without Asleep
    // (after moving).
    void update(float timeStep) override;
    BaseComponent* clone() const override;
    bool updatesInParallel() const override;

    // Three seconds of roll at three times the turning speed.
    void startRoll();
    // One full pitch turn at the turning speed; returns its duration in
    // seconds, 0 (and no loop) without a positive turning speed.
    float startLoop();
    void startRollAndLoop();

    float getRollTimeLeft() const { return rollTimeLeft; }
    float getLoopTimeLeft() const { return loopTimeLeft; }

    // Radians per second; set by the fighter's or torpedo's set-up.
    float turningSpeed = 0.0f;
    // Speed at full desired velocity.
    float maxVelocity = 0.0f;
    // No steering: the entity coasts with its velocity.
    bool drifting = false;

private:
    float rollTimeLeft = 0.0f;
    float loopTimeLeft = 0.0f;
};

} // namespace cp
