// The stream, update, client-update and table forms of the control unit.
#include "common/components/systems/controlunit.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/diagnostics/log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace cp
{

namespace
{

constexpr uint8_t PartialUpdateForm = 0;
constexpr uint8_t FullStateForm = 1;
constexpr uint64_t GroupBits = (uint64_t(1) << ControlUnit::NumGroups) - 1;

// What a client may ask for: the range its own client keeps to.
constexpr float MinClientVelocity = -0.1f;
constexpr float MaxClientVelocity = 1.0f;

ControlUnit::Groups readGroups(IInDataStream& in)
{
    uint64_t bits = 0;
    in >> bits;
    return ControlUnit::Groups(bits & GroupBits);
}

void writeGroups(IOutDataStream& out, const ControlUnit::Groups& groups)
{
    out << uint64_t(groups.to_ullong());
}

template <typename T>
void writeList(IOutDataStream& out, const std::vector<T>& values)
{
    out << int32_t(values.size());
    for (const T& value : values)
        out << value;
}

// A list of fixed-size elements; its count is checked against the bytes left
// before anything is allocated.
template <typename T>
std::vector<T> readList(IInDataStream& in, unsigned elementSize)
{
    int32_t count = 0;
    in >> count;
    if (count < 0 || uint64_t(count) * elementSize > in.remaining())
        throw std::runtime_error("control unit update claims " + std::to_string(count) + " entries but holds only " +
                                 std::to_string(in.remaining()) + " bytes");
    std::vector<T> values(static_cast<size_t>(count));
    for (T& value : values)
        in >> value;
    return values;
}

bool isFinite(const glm::vec3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

} // namespace

// The whole unit as read from a stream form, before it is taken over.
struct ControlUnit::State
{
    glm::vec3 flownToLocation{0.0f};
    glm::vec3 turningSpeedFactor{1.0f};
    float desiredVelocity = 0.0f;
    Groups activeWeaponGroups;
    std::vector<Seat> seats;

    // Throws std::runtime_error for a seat count outside 1 to MaxSeats or a
    // player on two seats; a group or squad given to several seats stays
    // with the first of them.
    static State read(IInDataStream& in)
    {
        State state;
        in >> state.flownToLocation >> state.turningSpeedFactor >> state.desiredVelocity;
        state.activeWeaponGroups = readGroups(in);
        int32_t count = 0;
        in >> count;
        if (count < 1 || count > MaxSeats)
            throw std::runtime_error("control unit stream gives " + std::to_string(count) + " seats; 1 to " +
                                     std::to_string(MaxSeats) + " are allowed");
        state.seats.resize(size_t(count));
        Groups weaponGroupsTaken;
        Groups squadsTaken;
        for (Seat& seat : state.seats)
        {
            in >> seat.player >> seat.maySteer;
            seat.weaponGroups = readGroups(in) & ~weaponGroupsTaken;
            seat.squads = readGroups(in) & ~squadsTaken;
            weaponGroupsTaken |= seat.weaponGroups;
            squadsTaken |= seat.squads;
            in >> seat.controlActions >> seat.aimedPosition >> seat.selectedObject;
        }
        for (auto seat = state.seats.begin(); seat != state.seats.end(); ++seat)
        {
            if (seat->player != 0 &&
                std::any_of(seat + 1, state.seats.end(), [&](const Seat& other) { return other.player == seat->player; }))
                throw std::runtime_error("control unit stream puts player " + std::to_string(seat->player) +
                                         " on two seats");
        }
        return state;
    }

    bool isFinite() const
    {
        return cp::isFinite(flownToLocation) && cp::isFinite(turningSpeedFactor) && std::isfinite(desiredVelocity) &&
               std::all_of(seats.begin(), seats.end(), [](const Seat& seat) { return cp::isFinite(seat.aimedPosition); });
    }
};

// A partial update as read, before it is applied.
struct ControlUnit::PartialUpdate
{
    glm::vec3 flownToLocation{0.0f};
    glm::vec3 turningSpeedFactor{1.0f};
    float desiredVelocity = 0.0f;
    std::vector<int32_t> actions;
    Groups activeWeaponGroups;
    std::vector<glm::vec3> aimedPositions;
    std::vector<ut::uuid> selections;

    // Reads what follows the form byte.
    static PartialUpdate read(IInDataStream& in)
    {
        PartialUpdate update;
        in >> update.flownToLocation >> update.turningSpeedFactor >> update.desiredVelocity;
        update.actions = readList<int32_t>(in, sizeof(int32_t));
        update.activeWeaponGroups = readGroups(in);
        update.aimedPositions = readList<glm::vec3>(in, 3 * sizeof(float));
        update.selections = readList<ut::uuid>(in, sizeof(ut::uuid::data));
        return update;
    }

    bool isFinite() const
    {
        return cp::isFinite(flownToLocation) && cp::isFinite(turningSpeedFactor) && std::isfinite(desiredVelocity) &&
               std::all_of(aimedPositions.begin(), aimedPositions.end(),
                           [](const glm::vec3& position) { return cp::isFinite(position); });
    }
};

void ControlUnit::serialize(IOutDataStream& out) const
{
    out << flownToLocation << turningSpeedFactor << desiredVelocity;
    writeGroups(out, activeWeaponGroups);
    out << int32_t(seats.size());
    for (const Seat& seat : seats)
    {
        out << seat.player << seat.maySteer;
        writeGroups(out, seat.weaponGroups);
        writeGroups(out, seat.squads);
        out << seat.controlActions << seat.aimedPosition << seat.selectedObject;
    }
}

void ControlUnit::deserialize(IInDataStream& in)
{
    applyState(State::read(in));
}

void ControlUnit::applyState(State&& state)
{
    const std::vector<Seat> oldSeats = std::move(seats);
    const bool wasOccupied = occupied;
    flownToLocation = state.flownToLocation;
    turningSpeedFactor = state.turningSpeedFactor;
    desiredVelocity = state.desiredVelocity;
    activeWeaponGroups = state.activeWeaponGroups;
    seats = std::move(state.seats);
    updateOccupied();

    const auto entered = [&](int seat, int player, bool flag) {
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onSeatEntered(this, seat, player, flag); });
    };
    const auto left = [&](int seat, int player) {
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onSeatLeft(this, seat, player, occupied); });
    };
    const size_t common = std::min(oldSeats.size(), seats.size());
    for (size_t index = 0; index < common; ++index)
    {
        const int oldPlayer = oldSeats[index].player;
        const int newPlayer = seats[index].player;
        if (oldPlayer == newPlayer)
            continue;
        if (oldPlayer != 0)
            left(int(index), oldPlayer);
        if (newPlayer != 0)
            entered(int(index), newPlayer, false);
    }
    for (size_t index = common; index < oldSeats.size(); ++index)
        if (oldSeats[index].player != 0)
            left(int(index), oldSeats[index].player);
    for (size_t index = common; index < seats.size(); ++index)
        if (seats[index].player != 0)
            entered(int(index), seats[index].player, !wasOccupied);
}

void ControlUnit::serializeFullState(IOutDataStream& out) const
{
    out << FullStateForm;
    serialize(out);
}

void ControlUnit::sendFullState()
{
    DataStream payload;
    serializeFullState(payload);
    sendComponentEvent(payload, 1);
}

void ControlUnit::writeUpdate(IOutDataStream& out) const
{
    out << PartialUpdateForm << flownToLocation << turningSpeedFactor << desiredVelocity;
    writeList(out, getAllControlActions());
    writeGroups(out, activeWeaponGroups);
    writeList(out, getAimedPositions());
    writeList(out, getSelectedObjectIds());
}

void ControlUnit::readUpdate(IInDataStream& in)
{
    uint8_t form = 0;
    in >> form;
    if (form == PartialUpdateForm)
    {
        applyPartialUpdate(PartialUpdate::read(in));
    }
    else if (form == FullStateForm)
    {
        deserialize(in);
        sendFullState();
    }
}

void ControlUnit::applyPartialUpdate(const PartialUpdate& update)
{
    if (!occupied && !update.actions.empty() && update.aimedPositions.empty())
        throw std::runtime_error("control unit update gives the pilot's actions without an aimed position");

    flownToLocation = update.flownToLocation;
    turningSpeedFactor = update.turningSpeedFactor;
    desiredVelocity = update.desiredVelocity;
    activeWeaponGroups = update.activeWeaponGroups;
    if (occupied)
    {
        const size_t count = std::min(seats.size(), update.actions.size());
        for (size_t index = 0; index < count; ++index)
            if (seats[index].player != 0)
                seats[index].controlActions = uint32_t(update.actions[index]);
        size_t aim = 0;
        size_t selection = 0;
        for (Seat& seat : seats)
        {
            if (seat.player == 0)
                continue;
            if (aim < update.aimedPositions.size())
                seat.aimedPosition = update.aimedPositions[aim++];
            if (selection < update.selections.size())
                seat.selectedObject = update.selections[selection++];
        }
    }
    else
    {
        if (!update.actions.empty())
        {
            seats[0].controlActions = uint32_t(update.actions[0]);
            seats[0].aimedPosition = update.aimedPositions[0];
        }
        if (!update.selections.empty())
            seats[0].selectedObject = update.selections[0];
    }
}

void ControlUnit::readClientUpdate(IInDataStream& in, int playerIndex)
{
    if (playerIndex == 0)
        throw std::runtime_error("Control unit updates from clients need a player");
    uint8_t form = 0;
    in >> form;
    if (form == FullStateForm)
    {
        // Only the pilot rearranges the seats; anyone else's full state is
        // read past and dropped.
        State state = State::read(in);
        if (seats[0].player == playerIndex)
            applyClientFullState(std::move(state), playerIndex);
    }
    else if (form == PartialUpdateForm)
    {
        applyClientPartialUpdate(PartialUpdate::read(in), playerIndex);
    }
}

void ControlUnit::applyClientFullState(State&& state, int player)
{
    if (!state.isFinite())
        throw std::runtime_error("Control unit state from player " + std::to_string(player) +
                                 " holds a non-finite value");

    // The layout may gain and lose free seats, but who sits aboard, and in
    // which order, is the server's business.
    std::vector<int32_t> aboard;
    std::vector<int32_t> claimed;
    for (const Seat& seat : seats)
        if (seat.player != 0)
            aboard.push_back(seat.player);
    for (const Seat& seat : state.seats)
        if (seat.player != 0)
            claimed.push_back(seat.player);
    if (aboard != claimed || state.seats[0].player != player)
        throw std::runtime_error("Control unit state from player " + std::to_string(player) +
                                 " moves players between seats");

    const auto seatOf = [&](int32_t holder) {
        return std::find_if(seats.begin(), seats.end(), [&](const Seat& seat) { return seat.player == holder; });
    };
    for (size_t index = 0; index < state.seats.size(); ++index)
    {
        Seat& seat = state.seats[index];
        if (seat.player != 0)
        {
            const Seat& held = *seatOf(seat.player);
            seat.maySteer = held.maySteer;
            // Other players' input, and whether their groups are on, stays theirs.
            if (seat.player != player)
            {
                seat.controlActions = held.controlActions;
                seat.aimedPosition = held.aimedPosition;
                seat.selectedObject = held.selectedObject;
                for (size_t group = 0; group < size_t(NumGroups); ++group)
                    if (seat.weaponGroups.test(group))
                        state.activeWeaponGroups.set(group, activeWeaponGroups.test(group));
            }
        }
        else
        {
            seat.maySteer = index < seats.size() && seats[index].player == 0 && seats[index].maySteer;
        }
    }
    state.desiredVelocity = std::clamp(state.desiredVelocity, MinClientVelocity, MaxClientVelocity);
    state.turningSpeedFactor = glm::clamp(state.turningSpeedFactor, glm::vec3(0.0f), glm::vec3(1.0f));

    applyState(std::move(state));
    sendFullState();
}

void ControlUnit::applyClientPartialUpdate(const PartialUpdate& update, int player)
{
    if (!update.isFinite())
        throw std::runtime_error("Control unit update from player " + std::to_string(player) +
                                 " holds a non-finite value");

    const bool pilot = seats[0].player == player;
    if (pilot)
    {
        flownToLocation = update.flownToLocation;
        turningSpeedFactor = glm::clamp(update.turningSpeedFactor, glm::vec3(0.0f), glm::vec3(1.0f));
        desiredVelocity = std::clamp(update.desiredVelocity, MinClientVelocity, MaxClientVelocity);
    }
    const auto controls = [&](const Seat& seat) { return seat.player == player || (pilot && seat.player == 0); };

    for (const Seat& seat : seats)
    {
        if (!controls(seat))
            continue;
        for (size_t group = 0; group < size_t(NumGroups); ++group)
            if (seat.weaponGroups.test(group))
                activeWeaponGroups.set(group, update.activeWeaponGroups.test(group));
    }

    const size_t count = std::min(seats.size(), update.actions.size());
    for (size_t index = 0; index < count; ++index)
        if (controls(seats[index]))
            seats[index].controlActions = uint32_t(update.actions[index]);

    // The client lists aims and selections for the seats that hold a player;
    // free seats commanded by the pilot take the entry at the cursor.
    const auto handOut = [&](const auto& values, auto field) {
        size_t cursor = 0;
        for (Seat& seat : seats)
        {
            if (cursor >= values.size())
                break;
            if (seat.player == player)
                seat.*field = values[cursor++];
            else if (seat.player != 0)
                ++cursor;
            else if (pilot)
                seat.*field = values[cursor];
        }
    };
    handOut(update.aimedPositions, &Seat::aimedPosition);
    handOut(update.selections, &Seat::selectedObject);
}

void ControlUnit::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("seats", int(seats.size()));
    for (int group = 0; group < NumGroups; ++group)
    {
        for (size_t index = 0; index < seats.size(); ++index)
        {
            if (seats[index].weaponGroups.test(size_t(group)))
                row.set("turrets_" + std::to_string(group), int(index));
            if (seats[index].squads.test(size_t(group)))
                row.set("squadrons_" + std::to_string(group), int(index));
        }
    }
    for (size_t index = 0; index < seats.size(); ++index)
        row.set("selected_" + std::to_string(index), seats[index].selectedObject);
}

void ControlUnit::fromDataTable(DataTable&, const DataRow& row, const ut::uuid& entityIndex)
{
    resetSeats();
    const int count = row.get<int>("seats", 1);
    if (count < 1 || count > MaxSeats)
        ut::err << "Control unit of entity " << entityIndex.toString() << " was saved with " << count
                << " seats; keeping " << std::clamp(count, 1, MaxSeats) << std::endl;
    seats.resize(size_t(std::clamp(count, 1, MaxSeats)));

    for (int group = 0; group < NumGroups; ++group)
    {
        addSeatWeaponGroup(row.get<int>("turrets_" + std::to_string(group), -1), group);
        addSeatSquad(row.get<int>("squadrons_" + std::to_string(group), -1), group);
    }
    for (size_t index = 0; index < seats.size(); ++index)
        seats[index].selectedObject = row.get<ut::uuid>("selected_" + std::to_string(index), ut::uuid());
}

} // namespace cp
