#include "common/components/systems/controlunit.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "tests/common/components/markrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Unit = cp::ControlUnit;

class SeatLog : public Unit::CallbackReceiver
{
public:
    void onSeatEntered(Unit*, int seat, int player, bool flag) override { add("enter", seat, player, flag); }
    void onSeatLeft(Unit*, int seat, int player, bool flag) override { add("leave", seat, player, flag); }

    std::vector<std::string> lines;

private:
    void add(const char* what, int seat, int player, bool flag)
    {
        lines.push_back(std::string(what) + " " + std::to_string(seat) + " " + std::to_string(player) + " " +
                        std::to_string(int(flag)));
    }
};

DataStream streamOf(const Unit& unit)
{
    DataStream stream;
    unit.serialize(stream);
    return stream;
}

DataStream updateOf(const Unit& unit)
{
    DataStream stream;
    unit.writeUpdate(stream);
    return stream;
}

DataStream fullStateOf(const Unit& unit)
{
    DataStream stream;
    unit.serializeFullState(stream);
    return stream;
}

void expectSameSeats(const Unit& a, const Unit& b)
{
    ASSERT_EQ(a.getSeats().size(), b.getSeats().size());
    for (size_t i = 0; i < a.getSeats().size(); ++i)
    {
        const Unit::Seat& x = a.getSeats()[i];
        const Unit::Seat& y = b.getSeats()[i];
        EXPECT_EQ(x.player, y.player) << i;
        EXPECT_EQ(x.maySteer, y.maySteer) << i;
        EXPECT_EQ(x.weaponGroups, y.weaponGroups) << i;
        EXPECT_EQ(x.squads, y.squads) << i;
        EXPECT_EQ(x.controlActions, y.controlActions) << i;
        EXPECT_EQ(x.aimedPosition, y.aimedPosition) << i;
        EXPECT_EQ(x.selectedObject, y.selectedObject) << i;
    }
}

// A stream form with its seat count and the players of its seats replaced.
DataStream craftedStream(int32_t count, const std::vector<int32_t>& players)
{
    DataStream stream;
    stream << glm::vec3(0.0f) << glm::vec3(1.0f) << 0.0f << uint64_t(0x3ff) << count;
    for (int32_t player : players)
        stream << player << false << uint64_t(0) << uint64_t(0) << uint32_t(0) << glm::vec3(0.0f) << ut::uuid();
    return stream;
}

TEST(ControlUnitForms, StreamFormCarriesTheWholeUnit)
{
    Unit fresh(nullptr);
    EXPECT_EQ(streamOf(fresh).size(), 93u);

    Unit unit(nullptr);
    unit.addSeat();
    unit.enterSeat(4);
    unit.addSeatWeaponGroup(1, 7);
    unit.setControlActions(Unit::Drift, 0);
    unit.setAimedPosition({1.0f, 2.0f, 3.0f}, 1);
    unit.setSelectedObject(ut::uuid::random(), 1);
    unit.setTurningSpeedFactor({0.5f, 0.25f, 1.0f});
    unit.setDesiredVelocity(-0.1f);
    unit.flownToLocation = {7.0f, 8.0f, 9.0f};
    unit.activeWeaponGroups.reset(2);
    DataStream stream = streamOf(unit);
    EXPECT_EQ(stream.size(), 40u + 2 * 53u);

    Unit copy(nullptr);
    copy.deserialize(stream);
    expectSameSeats(unit, copy);
    EXPECT_TRUE(copy.hasPlayers());
    EXPECT_EQ(copy.flownToLocation, unit.flownToLocation);
    EXPECT_EQ(copy.getTurningSpeedFactor(), unit.getTurningSpeedFactor());
    EXPECT_EQ(copy.desiredVelocity, unit.desiredVelocity);
    EXPECT_EQ(copy.activeWeaponGroups, unit.activeWeaponGroups);
    EXPECT_FALSE(copy.isChanged());
}

TEST(ControlUnitForms, ReadingAStreamReportsWhoLeftAndTookSeats)
{
    Unit before(nullptr);
    for (int i = 0; i < 3; ++i)
        before.addSeat();
    before.enterSeat(2); // seat 0
    before.enterSeat(3); // seat 1
    before.leaveSeat(2);

    struct Case
    {
        const char* name;
        std::vector<int> players; // the new seats' players
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"seat 2 taken", {0, 3, 4, 0}, {"enter 2 4 0"}},
        {"free seat gone", {0, 3, 0}, {}},
        {"player swapped", {0, 5, 0, 0}, {"leave 1 3 1", "enter 1 5 0"}},
        {"everyone gone", {0}, {"leave 1 3 0"}},
        {"new seat taken", {0, 3, 0, 0, 6}, {"enter 4 6 0"}},
    };
    for (const Case& c : cases)
    {
        Unit target(before);
        SeatLog log;
        target.registerCallback(&log);
        DataStream stream = craftedStream(int32_t(c.players.size()), c.players);
        target.deserialize(stream);
        EXPECT_EQ(log.lines, c.lines) << c.name;
        EXPECT_EQ(target.hasPlayers(), c.players != std::vector<int>(c.players.size(), 0)) << c.name;
    }

    // Into a unit without players, a new occupied seat is the first aboard.
    Unit empty(nullptr);
    SeatLog log;
    empty.registerCallback(&log);
    DataStream stream = craftedStream(2, {0, 8});
    empty.deserialize(stream);
    EXPECT_EQ(log.lines, std::vector<std::string>{"enter 1 8 1"});
}

TEST(ControlUnitForms, MalformedStreamsChangeNothing)
{
    struct Case
    {
        const char* name;
        DataStream stream;
        bool outOfRange;
    };
    DataStream truncated = craftedStream(2, {0, 0});
    truncated.resize(unsigned(truncated.size() - 1));
    Case cases[] = {
        {"no seats", craftedStream(0, {}), false},
        {"seven seats", craftedStream(7, {0, 0, 0, 0, 0, 0, 0}), false},
        {"negative count", craftedStream(-1, {}), false},
        {"player on two seats", craftedStream(3, {4, 0, 4}), false},
        {"truncated", truncated, true},
    };
    for (Case& c : cases)
    {
        Unit unit(nullptr);
        unit.enterSeat(9);
        if (c.outOfRange)
            EXPECT_THROW(unit.deserialize(c.stream), std::out_of_range) << c.name;
        else
            EXPECT_THROW(unit.deserialize(c.stream), std::runtime_error) << c.name;
        ASSERT_EQ(unit.getSeats().size(), 1u) << c.name;
        EXPECT_EQ(unit.getSeats()[0].player, 9) << c.name;
        EXPECT_TRUE(unit.getSeats()[0].weaponGroups.all()) << c.name;
    }
}

TEST(ControlUnitForms, GroupOnTwoSeatsStaysWithTheFirst)
{
    DataStream stream;
    stream << glm::vec3(0.0f) << glm::vec3(1.0f) << 0.0f << uint64_t(0xffffffff) << int32_t(2);
    for (uint64_t groups : {uint64_t(0x0f0), uint64_t(0x3ff)})
        stream << int32_t(0) << false << groups << groups << uint32_t(0) << glm::vec3(0.0f) << ut::uuid();
    Unit unit(nullptr);
    unit.deserialize(stream);
    EXPECT_EQ(unit.getSeats()[0].weaponGroups.to_ulong(), 0x0f0u);
    EXPECT_EQ(unit.getSeats()[1].weaponGroups.to_ulong(), 0x30fu);
    EXPECT_EQ(unit.getSeats()[1].squads.to_ulong(), 0x30fu);
    EXPECT_TRUE(unit.activeWeaponGroups.all());
}

TEST(ControlUnitForms, PartialUpdateCarriesTheOccupiedSeatsInput)
{
    // Seat 0 held by 3, seat 1 free, seat 2 held by 5, on both sides.
    Unit server(nullptr);
    server.addSeat();
    server.addSeat();
    server.enterSeat(3);
    server.enterSeat(4);
    server.enterSeat(5);
    server.leaveSeat(4);
    Unit client(server);

    server.setControlActions(Unit::Fire, 0);
    server.setControlActions(Unit::Boost, 1);
    server.setControlActions(Unit::StrafeUp, 2);
    server.setAimedPosition(glm::vec3(1.0f), 0);
    server.setAimedPosition(glm::vec3(2.0f), 1);
    server.setAimedPosition(glm::vec3(3.0f), 2);
    server.setSelectedObject(ut::uuid(1, 2), 2);
    server.setDesiredVelocity(0.75f);
    server.activeWeaponGroups.reset(9);
    DataStream update = updateOf(server);
    EXPECT_EQ(update.size(), 1u + 12 + 12 + 4 + (4 + 3 * 4) + 8 + (4 + 2 * 12) + (4 + 2 * 16));

    client.readUpdate(update);
    EXPECT_EQ(client.getSeats()[0].controlActions, uint32_t(Unit::Fire));
    EXPECT_EQ(client.getSeats()[1].controlActions, 0u); // free seats keep theirs
    EXPECT_EQ(client.getSeats()[2].controlActions, uint32_t(Unit::StrafeUp));
    EXPECT_EQ(client.getSeats()[1].aimedPosition, glm::vec3(0.0f));
    EXPECT_EQ(client.getSeats()[2].aimedPosition, glm::vec3(3.0f));
    EXPECT_EQ(client.getSeats()[2].selectedObject, ut::uuid(1, 2));
    EXPECT_EQ(client.desiredVelocity, 0.75f);
    EXPECT_FALSE(client.activeWeaponGroups.test(9));
    EXPECT_FALSE(client.isChanged());

    // Without players, seat 0 alone is carried.
    Unit ai(nullptr);
    ai.setControlActions(Unit::YawRight, 0);
    ai.setAimedPosition(glm::vec3(4.0f), 0);
    Unit aiCopy(nullptr);
    DataStream aiUpdate = updateOf(ai);
    aiCopy.readUpdate(aiUpdate);
    EXPECT_EQ(aiCopy.getControlActions(0), uint32_t(Unit::YawRight));
    EXPECT_EQ(aiCopy.getAimedPositionBySeat(0), glm::vec3(4.0f));
}

// A partial update built by hand: form byte, steering values, then the lists.
DataStream partialUpdate(const std::vector<int32_t>& actions, uint64_t groups, const std::vector<glm::vec3>& aims,
                         const std::vector<ut::uuid>& selections, float velocity = 0.5f,
                         const glm::vec3& factor = glm::vec3(0.5f))
{
    DataStream stream;
    stream << uint8_t(0) << glm::vec3(10.0f) << factor << velocity << int32_t(actions.size());
    for (int32_t value : actions)
        stream << value;
    stream << groups << int32_t(aims.size());
    for (const glm::vec3& aim : aims)
        stream << aim;
    stream << int32_t(selections.size());
    for (const ut::uuid& id : selections)
        stream << id;
    return stream;
}

TEST(ControlUnitForms, MalformedPartialUpdatesChangeNothing)
{
    DataStream claimsTooMuch;
    claimsTooMuch << uint8_t(0) << glm::vec3(10.0f) << glm::vec3(0.5f) << 0.5f << int32_t(1000000) << int32_t(1);
    DataStream negative;
    negative << uint8_t(0) << glm::vec3(10.0f) << glm::vec3(0.5f) << 0.5f << int32_t(-1);
    DataStream actionsWithoutAim = partialUpdate({Unit::Fire}, 0x3ff, {}, {});
    for (DataStream* stream : {&claimsTooMuch, &negative, &actionsWithoutAim})
    {
        Unit unit(nullptr);
        EXPECT_THROW(unit.readUpdate(*stream), std::runtime_error);
        EXPECT_EQ(unit.getControlActions(0), 0u);
        EXPECT_EQ(unit.desiredVelocity, 0.0f);
        EXPECT_EQ(unit.flownToLocation, glm::vec3(0.0f));
    }

    DataStream unknownForm;
    unknownForm << uint8_t(7) << glm::vec3(10.0f);
    Unit unit(nullptr);
    unit.readUpdate(unknownForm);
    EXPECT_EQ(unit.flownToLocation, glm::vec3(0.0f));
}

TEST(ControlUnitForms, FullStateEventIsReadAndPassedOn)
{
    test::MarkRecorder recorder;
    Unit unit(nullptr);
    unit.addSeat();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].mode, 1);
    EXPECT_EQ(recorder.events[0].payload, fullStateOf(unit));
    EXPECT_EQ(recorder.events[0].payload.size(), 1u + 40 + 2 * 53);

    Unit receiver(nullptr);
    receiver.readUpdate(recorder.events[0].payload);
    EXPECT_EQ(receiver.getSeats().size(), 2u);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].component, &receiver);
}

// The server's unit: seat 0 held by the pilot 3, seat 1 by the gunner 5 who
// commands groups 1 and 2, seat 2 free and commanding group 6.
class ClientInput : public testing::Test
{
protected:
    ClientInput()
    {
        unit.addSeat();
        unit.addSeat();
        unit.enterSeat(pilot);
        unit.enterSeat(gunner);
        unit.addSeatWeaponGroup(1, 1);
        unit.addSeatWeaponGroup(1, 2);
        unit.addSeatWeaponGroup(2, 6);
        unit.setControlActions(Unit::Boost, 0);
        unit.setAimedPosition(glm::vec3(-1.0f), 0);
        unit.setDesiredVelocity(0.25f);
        recorder.events.clear();
    }

    static constexpr int pilot = 3;
    static constexpr int gunner = 5;
    test::MarkRecorder recorder;
    Unit unit{nullptr};
};

TEST_F(ClientInput, GunnerChangesOnlyHisOwnSeatAndGroups)
{
    DataStream update = partialUpdate({Unit::Fire, Unit::Fire, Unit::Fire}, 0, {glm::vec3(7.0f), glm::vec3(8.0f)},
                                      {ut::uuid(0, 1), ut::uuid(0, 2)});
    unit.readClientUpdate(update, gunner);

    EXPECT_EQ(unit.getSeats()[0].controlActions, uint32_t(Unit::Boost));
    EXPECT_EQ(unit.getSeats()[1].controlActions, uint32_t(Unit::Fire));
    EXPECT_EQ(unit.getSeats()[2].controlActions, 0u);
    EXPECT_EQ(unit.getSeats()[0].aimedPosition, glm::vec3(-1.0f));
    EXPECT_EQ(unit.getSeats()[1].aimedPosition, glm::vec3(8.0f));
    EXPECT_EQ(unit.getSeats()[1].selectedObject, ut::uuid(0, 2));
    EXPECT_TRUE(unit.getSeats()[0].selectedObject.isNil());
    EXPECT_EQ(unit.activeWeaponGroups.to_ulong(), 0x3ffu & ~0x6u);
    // The craft-wide values are the pilot's.
    EXPECT_EQ(unit.desiredVelocity, 0.25f);
    EXPECT_EQ(unit.flownToLocation, glm::vec3(0.0f));
    EXPECT_EQ(unit.getTurningSpeedFactor(), glm::vec3(1.0f));
}

TEST_F(ClientInput, PilotSteersAndCommandsTheFreeSeats)
{
    DataStream update = partialUpdate({Unit::YawLeft, Unit::Fire, Unit::FireTorpedoes}, 0,
                                      {glm::vec3(7.0f), glm::vec3(8.0f)}, {}, 5.0f, glm::vec3(2.0f, 0.5f, -1.0f));
    unit.readClientUpdate(update, pilot);

    EXPECT_EQ(unit.getSeats()[0].controlActions, uint32_t(Unit::YawLeft));
    EXPECT_EQ(unit.getSeats()[1].controlActions, 0u); // the gunner's
    EXPECT_EQ(unit.getSeats()[2].controlActions, uint32_t(Unit::FireTorpedoes));
    EXPECT_EQ(unit.getSeats()[0].aimedPosition, glm::vec3(7.0f));
    EXPECT_EQ(unit.getSeats()[1].aimedPosition, glm::vec3(0.0f));
    // Groups of seats 0 and 2 switched off, the gunner's stay on.
    EXPECT_EQ(unit.activeWeaponGroups.to_ulong(), 0x6u);
    EXPECT_EQ(unit.flownToLocation, glm::vec3(10.0f));
    // Values beyond what a client keeps to are held to its range.
    EXPECT_EQ(unit.desiredVelocity, 1.0f);
    EXPECT_EQ(unit.getTurningSpeedFactor(), glm::vec3(1.0f, 0.5f, 0.0f));
}

TEST_F(ClientInput, RefusesNonFiniteValuesAndPlayerZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        DataStream stream;
        int player;
    };
    Case cases[] = {
        {"velocity", partialUpdate({Unit::Fire}, 0, {glm::vec3(1.0f)}, {}, nan), pilot},
        {"factor", partialUpdate({Unit::Fire}, 0, {glm::vec3(1.0f)}, {}, 0.5f, glm::vec3(inf)), gunner},
        {"aim", partialUpdate({Unit::Fire}, 0, {glm::vec3(nan, 0.0f, 0.0f)}, {}), pilot},
        {"player zero", partialUpdate({Unit::Fire}, 0, {glm::vec3(1.0f)}, {}), 0},
    };
    for (Case& c : cases)
    {
        EXPECT_THROW(unit.readClientUpdate(c.stream, c.player), std::runtime_error) << c.name;
        EXPECT_EQ(unit.getSeats()[0].controlActions, uint32_t(Unit::Boost)) << c.name;
        EXPECT_EQ(unit.desiredVelocity, 0.25f) << c.name;
        EXPECT_TRUE(unit.activeWeaponGroups.all()) << c.name;
    }
}

TEST_F(ClientInput, FullStateFromAnyoneButThePilotChangesNothing)
{
    Unit rearranged(unit);
    rearranged.removeSeat(2);
    DataStream state = fullStateOf(rearranged);
    recorder.events.clear();
    for (int sender : {gunner, 8})
    {
        state.setReadPosition(0);
        unit.readClientUpdate(state, sender);
        EXPECT_EQ(unit.getSeats().size(), 3u);
        EXPECT_EQ(state.remaining(), 0u); // what follows in the message stays readable
    }
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ClientInput, PilotRearrangesSeatsButNotWhoSitsWhere)
{
    SeatLog log;
    unit.registerCallback(&log);

    // The ship window: a seat added, group 6 moved to it, seat 2 removed.
    Unit window(unit);
    window.addSeat();
    window.addSeatWeaponGroup(3, 6);
    window.removeSeat(2);
    window.setControlActions(Unit::Fire, 1); // the gunner's input is not the pilot's to give
    window.activeWeaponGroups.reset(1);      // nor are the gunner's groups
    window.activeWeaponGroups.reset(6);
    recorder.events.clear();
    DataStream state = fullStateOf(window);
    unit.readClientUpdate(state, pilot);
    ASSERT_EQ(unit.getSeats().size(), 3u);
    EXPECT_TRUE(unit.getSeats()[2].weaponGroups.test(6));
    EXPECT_EQ(unit.getSeats()[1].player, gunner);
    EXPECT_EQ(unit.getSeats()[1].controlActions, 0u);
    EXPECT_TRUE(unit.getSeats()[0].maySteer);
    EXPECT_TRUE(unit.activeWeaponGroups.test(1));
    EXPECT_FALSE(unit.activeWeaponGroups.test(6));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(recorder.events.size(), 1u);

    struct Case
    {
        const char* name;
        std::vector<int> enter;
        std::vector<int> leave;
    };
    const Case cases[] = {
        {"adds a player", {9}, {}},
        {"removes the gunner", {}, {gunner}},
        {"pilot leaves seat 0", {}, {pilot}},
    };
    for (const Case& c : cases)
    {
        Unit forged(unit);
        for (int player : c.leave)
            forged.leaveSeat(player);
        for (int player : c.enter)
            forged.enterSeat(player);
        DataStream forgedState = fullStateOf(forged);
        EXPECT_THROW(unit.readClientUpdate(forgedState, pilot), std::runtime_error) << c.name;
        EXPECT_EQ(unit.getSeats()[0].player, pilot) << c.name;
        EXPECT_EQ(unit.getSeats()[1].player, gunner) << c.name;
        EXPECT_EQ(unit.getSeats()[2].player, 0) << c.name;
    }
}

TEST(ControlUnitForms, TableKeepsTheSeatLayoutAndSelections)
{
    Unit unit(nullptr);
    unit.addSeat();
    unit.addSeat();
    unit.enterSeat(4);
    unit.addSeatWeaponGroup(2, 4);
    unit.addSeatSquad(1, 9);
    unit.setSelectedObject(ut::uuid(5, 6), 1);
    unit.setControlActions(Unit::Fire, 0);

    DataTable table(nullptr);
    DataRow row = table.newRow();
    unit.toDataTable(table, row, ut::uuid());
    EXPECT_EQ(row.get<int>("seats", 0), 3);
    EXPECT_EQ(row.get<int>("turrets_4", -1), 2);
    EXPECT_EQ(row.get<int>("turrets_5", -1), 0);
    EXPECT_EQ(row.get<int>("squadrons_9", -1), 1);

    Unit loaded(nullptr);
    loaded.fromDataTable(table, row, ut::uuid());
    ASSERT_EQ(loaded.getSeats().size(), 3u);
    for (int group = 0; group < Unit::NumGroups; ++group)
    {
        const size_t weaponSeat = group == 4 ? 2 : 0;
        const size_t squadSeat = group == 9 ? 1 : 0;
        for (size_t seat = 0; seat < 3; ++seat)
        {
            EXPECT_EQ(loaded.getSeats()[seat].weaponGroups.test(size_t(group)), seat == weaponSeat) << group;
            EXPECT_EQ(loaded.getSeats()[seat].squads.test(size_t(group)), seat == squadSeat) << group;
        }
    }
    EXPECT_FALSE(loaded.hasPlayers());
    EXPECT_EQ(loaded.getSeats()[0].controlActions, 0u);
    EXPECT_EQ(loaded.getSelectedObjectId(1), ut::uuid(5, 6));
    EXPECT_TRUE(loaded.getSeats()[0].maySteer);
    EXPECT_FALSE(loaded.getSeats()[1].maySteer);
}

TEST(ControlUnitForms, TableRowsOutsideTheSeatRangeLoadSafely)
{
    struct Case
    {
        int seats;
        size_t loaded;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{2000000000, 6}})
    {
        DataTable table(nullptr);
        DataRow row = table.newRow();
        row.set("seats", c.seats);
        row.set("turrets_3", 7); // a seat the row does not keep
        row.set("selected_0", std::string(ut::uuid(1, 1).toString()));
        Unit unit(nullptr);
        unit.fromDataTable(table, row, ut::uuid());
        EXPECT_EQ(unit.getSeats().size(), c.loaded) << c.seats;
        EXPECT_TRUE(unit.getSeats()[0].weaponGroups.all()) << c.seats;
        EXPECT_EQ(unit.getSelectedObjectId(0), ut::uuid(1, 1)) << c.seats;
    }

    DataTable table(nullptr);
    DataRow row = table.newRow();
    row.set("selected_0", 12);
    Unit unit(nullptr);
    unit.fromDataTable(table, row, ut::uuid());
    EXPECT_TRUE(unit.getSelectedObjectId(0).isNil());
}

} // namespace
