#include "common/components/systems/controlunit.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"

#include <algorithm>

namespace cp
{

ControlUnit::ControlUnit(Entity* entity) : BaseComponent(entity, Type, Slot)
{
    activeWeaponGroups.set();
    resetSeats();
}

ControlUnit::ControlUnit(const ControlUnit& other)
    : BaseComponent(other),
      flownToLocation(other.flownToLocation),
      desiredVelocity(other.desiredVelocity),
      activeWeaponGroups(other.activeWeaponGroups),
      turningSpeedFactor(other.turningSpeedFactor),
      seats(other.seats),
      changed(other.changed),
      syncTimer(other.syncTimer),
      occupied(other.occupied)
{
}

BaseComponent* ControlUnit::clone() const
{
    return new ControlUnit(*this);
}

void ControlUnit::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void ControlUnit::update(float timeStep)
{
    Entity* entity = getEntity();
    syncTimer += timeStep;
    if (changed && syncTimer > 0.15f)
    {
        syncTimer = 0.0f;
        changed = false;
        if (entity)
        {
            entity->getComponent<Position>()->markForSync(false);
            if (auto* velocity = entity->findComponent<Velocity>())
                velocity->markForSync(false);
        }
        markForSync(false);
    }

    if (const IScene* scene = getScene())
    {
        for (Seat& seat : seats)
        {
            if (!seat.selectedObject.isNil() && !scene->getEntity(seat.selectedObject))
                seat.selectedObject = ut::uuid();
        }
    }

    if (auto* asleep = entity ? entity->findComponent<Asleep>() : nullptr)
    {
        if (seats[0].controlActions & TurningBits)
            asleep->wakeUp("ControlUnit::update, controlActions");
        if (desiredVelocity != 0.0f)
            asleep->wakeUp("ControlUnit::update, velocity");
    }
}

const ControlUnit::Seat* ControlUnit::findSeat(int seat) const
{
    return seat >= 0 && seat < int(seats.size()) ? &seats[size_t(seat)] : nullptr;
}

ControlUnit::Seat* ControlUnit::findSeat(int seat)
{
    return seat >= 0 && seat < int(seats.size()) ? &seats[size_t(seat)] : nullptr;
}

void ControlUnit::updateOccupied()
{
    occupied = std::any_of(seats.begin(), seats.end(), [](const Seat& seat) { return seat.player != 0; });
}

bool ControlUnit::enterSeat(int player)
{
    if (player == 0 || isPlayerAPilot(player) || seats.empty())
        return false;
    size_t index = 0;
    while (index < seats.size() && seats[index].player != 0)
        ++index;
    if (index == seats.size())
        return false;

    const bool wasOccupied = occupied;
    Seat& seat = seats[index];
    seat.player = player;
    occupied = true;
    seat.controlActions = 0;
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onSeatEntered(this, int(index), player, !wasOccupied); });
    sendFullState();
    return true;
}

void ControlUnit::leaveSeat(int player)
{
    if (player == 0)
        return;
    const auto found = std::find_if(seats.begin(), seats.end(), [&](const Seat& seat) { return seat.player == player; });
    if (found == seats.end())
        return;
    found->player = 0;
    updateOccupied();
    const int index = int(found - seats.begin());
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onSeatLeft(this, index, player, occupied); });
    sendFullState();
}

void ControlUnit::addSeat()
{
    if (seats.size() < size_t(MaxSeats))
        seats.emplace_back();
    sendFullState();
}

void ControlUnit::removeSeat(int seat)
{
    if (seat < 1 || seat >= int(seats.size()) || seats[size_t(seat)].player != 0)
        return;
    seats[0].weaponGroups |= seats[size_t(seat)].weaponGroups;
    seats[0].squads |= seats[size_t(seat)].squads;
    seats.erase(seats.begin() + seat);
    sendFullState();
}

void ControlUnit::moveGroup(Groups Seat::*groups, int seat, int group)
{
    Seat* target = findSeat(seat);
    if (!target || group < 0 || group >= NumGroups || (target->*groups).test(size_t(group)))
        return;
    for (Seat& other : seats)
        (other.*groups).reset(size_t(group));
    (target->*groups).set(size_t(group));
    sendFullState();
}

void ControlUnit::addSeatWeaponGroup(int seat, int group)
{
    moveGroup(&Seat::weaponGroups, seat, group);
}

void ControlUnit::addSeatSquad(int seat, int squad)
{
    moveGroup(&Seat::squads, seat, squad);
}

void ControlUnit::resetSeats()
{
    Seat pilot;
    pilot.maySteer = true;
    pilot.weaponGroups.set();
    pilot.squads.set();
    seats.assign(1, pilot);
    occupied = false;
}

void ControlUnit::setControlActions(uint32_t actions, int seat)
{
    Seat* held = findSeat(seat);
    if (held && held->controlActions != actions)
    {
        held->controlActions = actions;
        changed = true;
    }
}

void ControlUnit::setKeyDownMask(uint32_t mask, int seat)
{
    if (const Seat* held = findSeat(seat))
        setControlActions(held->controlActions | mask, seat);
}

void ControlUnit::setKeyUpMask(uint32_t mask, int seat)
{
    if (const Seat* held = findSeat(seat))
        setControlActions(held->controlActions & ~mask, seat);
}

void ControlUnit::setAimedPosition(const glm::vec3& position, int seat)
{
    Seat* held = findSeat(seat);
    if (held && held->aimedPosition != position)
    {
        held->aimedPosition = position;
        changed = true;
    }
}

void ControlUnit::setSelectedObject(const ut::uuid& id, int seat)
{
    Seat* held = findSeat(seat);
    if (!held || held->selectedObject == id)
        return;
    const IScene* scene = getScene();
    const ut::uuid stored = !scene || scene->getEntity(id) ? id : ut::uuid();
    if (held->selectedObject != stored)
    {
        held->selectedObject = stored;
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

void ControlUnit::stopSteering()
{
    seats[0].controlActions = 0;
    changed = true;
}

void ControlUnit::stop()
{
    seats[0].controlActions = 0;
    desiredVelocity = 0.0f;
    if (const Entity* entity = getEntity())
        flownToLocation = entity->getTranslation();
    changed = true;
}

uint32_t ControlUnit::getControlActions(int seat) const
{
    const Seat* held = findSeat(seat);
    if (!held || (occupied && held->player == 0))
        return 0;
    return held->controlActions;
}

std::vector<int32_t> ControlUnit::getAllControlActions() const
{
    std::vector<int32_t> actions;
    actions.reserve(seats.size());
    for (const Seat& seat : seats)
        actions.push_back(int32_t(seat.controlActions));
    return actions;
}

const ControlUnit::Seat& ControlUnit::seatOfWeaponGroup(int group) const
{
    if (occupied)
    {
        for (const Seat& seat : seats)
        {
            if (seat.player != 0 && seat.weaponGroups.test(size_t(group)))
                return seat;
        }
    }
    return seats[0];
}

uint32_t ControlUnit::getControlActionsByWeaponGroup(int group) const
{
    if (group < 0 || group >= NumGroups)
        return 0;
    return seatOfWeaponGroup(group).controlActions;
}

glm::vec3 ControlUnit::getAimedPositionBySeat(int seat) const
{
    const Seat* held = findSeat(seat);
    return held ? held->aimedPosition : glm::vec3(0.0f);
}

glm::vec3 ControlUnit::getAimedPositionByWeaponGroup(int group) const
{
    if (group < 0 || group >= NumGroups)
        return glm::vec3(0.0f);
    return seatOfWeaponGroup(group).aimedPosition;
}

std::vector<glm::vec3> ControlUnit::getAimedPositions() const
{
    std::vector<glm::vec3> positions;
    if (!occupied)
        positions.push_back(seats[0].aimedPosition);
    else
        for (const Seat& seat : seats)
            if (seat.player != 0)
                positions.push_back(seat.aimedPosition);
    return positions;
}

std::vector<ut::uuid> ControlUnit::getSelectedObjectIds() const
{
    std::vector<ut::uuid> ids;
    if (!occupied)
        ids.push_back(seats[0].selectedObject);
    else
        for (const Seat& seat : seats)
            if (seat.player != 0)
                ids.push_back(seat.selectedObject);
    return ids;
}

ut::uuid ControlUnit::getSelectedObjectId(int seat) const
{
    const Seat* held = findSeat(seat);
    return held ? held->selectedObject : ut::uuid();
}

Entity* ControlUnit::getSelectedObject(int seat) const
{
    const ut::uuid id = getSelectedObjectId(seat);
    const IScene* scene = getScene();
    return id.isNil() || !scene ? nullptr : scene->getEntity(id);
}

int ControlUnit::getSeatByWeaponGroup(int group) const
{
    if (!occupied)
        return 0;
    for (size_t index = 0; index < seats.size(); ++index)
    {
        // std::bitset::test throws std::out_of_range for a group beyond 0 to 9.
        if (seats[index].player != 0 && seats[index].weaponGroups.test(size_t(group)))
            return int(index);
    }
    return 0;
}

int ControlUnit::getSeatByWeaponGroupOrPilot(int group) const
{
    return group >= 0 && group < NumGroups ? getSeatByWeaponGroup(group) : 0;
}

bool ControlUnit::isWeaponGroupActive(int group) const
{
    return group >= 0 && group < NumGroups && activeWeaponGroups[size_t(group)];
}

bool ControlUnit::isPlayerAPilot(int player) const
{
    return std::any_of(seats.begin(), seats.end(), [&](const Seat& seat) { return seat.player == player; });
}

bool ControlUnit::maySteer(int player) const
{
    return std::any_of(seats.begin(), seats.end(),
                       [&](const Seat& seat) { return seat.player == player && seat.maySteer; });
}

bool ControlUnit::commandsGroup(const Groups Seat::*groups, int player, int group) const
{
    if (group < 0 || group >= NumGroups)
        return false;
    for (const Seat& seat : seats)
    {
        if (seat.player == player && (seat.*groups).test(size_t(group)))
            return true;
    }
    return seats[0].player == player && getFreeSeatCount() > 0;
}

bool ControlUnit::mayControlWeaponGroup(int player, int group) const
{
    return commandsGroup(&Seat::weaponGroups, player, group);
}

bool ControlUnit::mayControlSquad(int player, int squad) const
{
    return squad == -1 || commandsGroup(&Seat::squads, player, squad);
}

bool ControlUnit::isFiring(int seat) const
{
    const Seat* held = findSeat(seat);
    return held && (held->controlActions & Fire);
}

bool ControlUnit::isFiringTorpedoes(int seat) const
{
    const Seat* held = findSeat(seat);
    return held && (held->controlActions & FireTorpedoes);
}

bool ControlUnit::isRotating() const
{
    return seats[0].controlActions & TurningBits;
}

bool ControlUnit::isStrafing() const
{
    return seats[0].controlActions & StrafingBits;
}

bool ControlUnit::isBoosting() const
{
    return seats[0].controlActions & Boost;
}

bool ControlUnit::isDrifting() const
{
    return seats[0].controlActions & Drift;
}

bool ControlUnit::hasPlayers() const
{
    return occupied;
}

int ControlUnit::getFreeSeatCount() const
{
    return int(seats.size()) - getOccupiedSeatCount();
}

int ControlUnit::getOccupiedSeatCount() const
{
    return int(std::count_if(seats.begin(), seats.end(), [](const Seat& seat) { return seat.player != 0; }));
}

float ControlUnit::getRotationFactor(float dot, float sine) const
{
    if (dot < 0.0f)
        return 1.0f;
    const float factor = 5.0f * sine;
    if (factor >= 1.0f)
        return 1.0f;
    return factor > 0.01f ? factor : 0.01f;
}

} // namespace cp
