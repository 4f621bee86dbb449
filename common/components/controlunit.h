#pragma once

#include "common/entity/basecomponent.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace cp
{

// The component through which a craft is steered, whoever steers it: the
// seats with their players' held control actions, and the craft-wide steering
// values (desired speed, the location the craft was sent to, the per-axis
// turning factors). It moves nothing itself; the movers read it each frame.
class ControlUnit : public BaseComponent
{
public:
    static constexpr int Type = 207;
    static constexpr int Slot = 24;
    static_assert(Slot == TypeToSlot(Type));

    // Control action bits of a seat.
    enum ActionBit : uint32_t
    {
        PitchUp = 1,
        PitchDown = 2,
        YawRight = 4,
        YawLeft = 8,
        RollNegative = 16,
        RollPositive = 32,
    };

    // One seat; seat 0 is the pilot's.
    struct Seat
    {
        // Index of the player who holds the seat; 0 while free.
        int32_t player = 0;
        uint32_t controlActions = 0;
    };

    // One free pilot seat.
    explicit ControlUnit(Entity* entity);

    BaseComponent* clone() const override;

    // The seat's actions: 0 for an index out of range, and 0 for a free seat
    // while some other seat holds a player.
    uint32_t getControlActions(int seat) const;
    // Replaces the seat's actions; an index out of range is ignored.
    void setControlActions(uint32_t actions, int seat);
    // Fraction of the engine's maximum velocity; negative asks to brake or reverse.
    void setDesiredVelocity(float velocity);
    // Factors of the turning speed: x yaw, y pitch, z roll.
    void setTurningSpeedFactor(const glm::vec3& factor);
    const glm::vec3& getTurningSpeedFactor() const { return turningSpeedFactor; }

    // Clears the pilot seat's actions and the desired velocity and sends the
    // craft to where it is now (which throws without a position component).
    void stop();

    // Whether some seat holds a player.
    bool hasPlayers() const;
    int getOccupiedSeatCount() const;

    // A value that the other program must see changed since the last mark.
    bool isChanged() const { return changed; }

    // The world position the craft was last sent to.
    glm::vec3 flownToLocation{0.0f, 0.0f, 0.0f};
    float desiredVelocity = 0.0f;
    // 1 to 6 seats; filled by the server's seat management as players board and leave.
    std::vector<Seat> seats;

private:
    glm::vec3 turningSpeedFactor{1.0f, 1.0f, 1.0f};
    bool changed = false;
};

} // namespace cp
