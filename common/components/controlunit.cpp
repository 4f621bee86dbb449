#include "common/components/controlunit.h"

#include "common/entity/entity.h"

#include <algorithm>

namespace cp
{

ControlUnit::ControlUnit(Entity* entity) : BaseComponent(entity, Type, Slot), seats(1)
{
}

BaseComponent* ControlUnit::clone() const
{
    return new ControlUnit(*this);
}

uint32_t ControlUnit::getControlActions(int seat) const
{
    if (seat < 0 || seat >= int(seats.size()))
        return 0;
    const Seat& held = seats[size_t(seat)];
    if (held.player == 0 && hasPlayers())
        return 0;
    return held.controlActions;
}

void ControlUnit::setControlActions(uint32_t actions, int seat)
{
    if (seat < 0 || seat >= int(seats.size()))
        return;
    Seat& held = seats[size_t(seat)];
    if (held.controlActions != actions)
    {
        held.controlActions = actions;
        changed = true;
    }
}

void ControlUnit::setDesiredVelocity(float velocity)
{
    if (desiredVelocity != velocity)
    {
        desiredVelocity = velocity;
        changed = true;
    }
}

void ControlUnit::setTurningSpeedFactor(const glm::vec3& factor)
{
    if (turningSpeedFactor != factor)
    {
        turningSpeedFactor = factor;
        changed = true;
    }
}

void ControlUnit::stop()
{
    seats[0].controlActions = 0;
    desiredVelocity = 0.0f;
    if (const Entity* entity = getEntity())
        flownToLocation = entity->getTranslation();
    changed = true;
}

bool ControlUnit::hasPlayers() const
{
    return getOccupiedSeatCount() > 0;
}

int ControlUnit::getOccupiedSeatCount() const
{
    return int(std::count_if(seats.begin(), seats.end(), [](const Seat& seat) { return seat.player != 0; }));
}

} // namespace cp
