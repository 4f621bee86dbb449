#include "common/components/combat/turretcontroller.h"

#include "common/components/systems/controlunit.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/scripts.h"
#include "tests/common/components/markrecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Controller = cp::TurretController;

const ut::uuid targetA(1, 2);
const ut::uuid targetB(3, 4);

DataStream streamOf(const Controller& controller)
{
    DataStream stream;
    controller.serialize(stream);
    return stream;
}

// A stream form with count as its group count and the given groups after it.
DataStream craftedStream(int32_t count, const std::vector<Controller::Group>& groups)
{
    DataStream stream;
    stream << count;
    for (const Controller::Group& group : groups)
        stream << uint8_t(group.fireMode) << group.target;
    return stream;
}

std::vector<Controller::Group> defaultGroups()
{
    return std::vector<Controller::Group>(Controller::NumGroups);
}

std::string failureText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    return "no std::out_of_range";
}

TEST(TurretController, NewControllerHasTenPlayerControlledGroupsIn174Bytes)
{
    Controller controller(nullptr);
    ASSERT_EQ(controller.getGroups().size(), 10u);
    for (int group = 0; group < 10; ++group)
        EXPECT_EQ(controller.getGroup(group), Controller::Group()) << group;
    EXPECT_EQ(streamOf(controller).size(), 174u);
}

TEST(TurretController, SetterMarksForFullSyncOnlyWhenTheOrderChanges)
{
    test::MarkRecorder recorder;
    Controller controller(nullptr);
    controller.setGroupFireMode(3, Controller::AttackTarget, targetA);
    controller.setGroupFireMode(3, Controller::AttackTarget, targetA);
    ASSERT_EQ(recorder.marks.size(), 1u);
    EXPECT_TRUE(recorder.marks[0].second);

    controller.setGroupFireMode(3, Controller::AttackTarget, targetB);
    EXPECT_EQ(recorder.marks.size(), 2u);
    EXPECT_EQ(controller.getGroup(3).target, targetB);
    EXPECT_EQ(controller.getGroup(2), Controller::Group());
}

TEST(TurretController, GroupNumbersOutsideMinusOneToNineFail)
{
    test::MarkRecorder recorder;
    Controller controller(nullptr);
    EXPECT_EQ(failureText([&] { controller.getGroup(10); }), "turret group 10 is out of range");
    EXPECT_EQ(failureText([&] { controller.getGroup(-2); }), "turret group -2 is out of range");
    EXPECT_EQ(failureText([&] { controller.setGroupFireMode(10, Controller::Autofire, ut::uuid()); }),
              "virtual void cp::TurretController::setGroupFireMode(int, cp::TurretController::AutoFire, const "
              "ut::uuid&): turret group 10 is out of range");

    // -1 is a turret outside every group: the setter ignores it and the getter
    // answers the shared default order, which the setter cannot reach.
    controller.setGroupFireMode(-1, Controller::Autofire, targetA);
    EXPECT_EQ(controller.getGroup(-1), Controller::Group());
    EXPECT_EQ(&controller.getGroup(-1), &Controller(nullptr).getGroup(-1));
    EXPECT_TRUE(recorder.marks.empty());

    // The per-frame lookup takes any number: outside 0 to 9 is no group.
    controller.setGroupFireMode(9, Controller::Autofire, targetA);
    for (int outside : {-5, -1, 10, 0x7fffffff})
        EXPECT_EQ(&controller.getGroupOrDefault(outside), &controller.getGroup(-1)) << outside;
    EXPECT_EQ(&controller.getGroupOrDefault(9), &controller.getGroup(9));
}

TEST(TurretController, StreamAndUpdateFormsCarryEveryGroup)
{
    Controller source(nullptr);
    source.setGroupFireMode(0, Controller::Defensive, ut::uuid());
    source.setGroupFireMode(9, Controller::AttackTarget, targetA);

    DataStream stream = streamOf(source);
    Controller copy(nullptr);
    copy.setGroupFireMode(4, Controller::Autofire, targetB);
    copy.deserialize(stream);
    EXPECT_EQ(copy.getGroups(), source.getGroups());

    DataStream update;
    source.writeUpdate(update);
    EXPECT_EQ(update.size(), 174u);
    Controller client(nullptr);
    client.readUpdate(update);
    EXPECT_EQ(client.getGroups(), source.getGroups());

    std::unique_ptr<Controller> clone(source.clone());
    EXPECT_EQ(clone->getGroups(), source.getGroups());
    EXPECT_EQ(clone->getEntity(), nullptr);
}

TEST(TurretController, ReadingAnyGroupCountKeepsTenGroups)
{
    std::vector<Controller::Group> twelve(12, Controller::Group{Controller::Autofire, targetA});
    twelve[11] = {Controller::Defensive, targetB};
    Controller controller(nullptr);
    DataStream longStream = craftedStream(12, twelve);
    controller.deserialize(longStream);
    EXPECT_EQ(controller.getGroups(), std::vector<Controller::Group>(10, twelve[0]));
    EXPECT_EQ(longStream.remaining(), 0u);

    DataStream shortStream = craftedStream(2, {{Controller::Defensive, targetB}, {Controller::Locked, targetA}});
    controller.deserialize(shortStream);
    std::vector<Controller::Group> expected = defaultGroups();
    expected[0] = {Controller::Defensive, targetB};
    expected[1] = {Controller::Locked, targetA};
    EXPECT_EQ(controller.getGroups(), expected);
}

TEST(TurretController, RefusesCountsTheStreamCannotHoldWithoutChange)
{
    const int32_t counts[] = {-1, 11, 0x7fffffff};
    for (int32_t count : counts)
    {
        Controller controller(nullptr);
        controller.setGroupFireMode(5, Controller::Autofire, targetA);
        DataStream stream = craftedStream(count, defaultGroups());
        EXPECT_THROW(controller.deserialize(stream), std::out_of_range) << count;
        EXPECT_EQ(controller.getGroup(5), (Controller::Group{Controller::Autofire, targetA})) << count;
    }
}

class TurretOrdersTable : public testing::Test
{
protected:
    DataBase database;
    DataTable& entities = *database.createTable("entities");
    const ut::uuid id = ut::uuid(7, 8);
    const std::string name = cp::componentTableName(220, id, "TurretOrders");

    void save(const Controller& controller) { controller.toDataTable(entities, entities.newRow(), id); }
    void load(Controller& controller) { controller.fromDataTable(entities, DataRow(&entities, 0), id); }
};

TEST_F(TurretOrdersTable, SavedOrdersLoadBackIntoTheirGroups)
{
    test::MarkRecorder recorder;
    Controller saved(nullptr);
    saved.setGroupFireMode(7, Controller::Defensive, ut::uuid());
    saved.setGroupFireMode(2, Controller::AttackTarget, targetA);
    save(saved);
    EXPECT_EQ(name, "220_" + id.toString() + "_TurretOrders");
    ASSERT_NE(database.findTable(name), nullptr);
    EXPECT_EQ(database.findTable(name)->getNumRows(), 10u);

    Controller loaded(nullptr);
    loaded.setGroupFireMode(0, Controller::Autofire, targetB);
    recorder.marks.clear();
    load(loaded);
    EXPECT_EQ(loaded.getGroups(), saved.getGroups());
    EXPECT_TRUE(recorder.marks.empty());

    EXPECT_THROW(save(saved), std::runtime_error);
}

TEST_F(TurretOrdersTable, LoadingWithoutTheTableKeepsTheOrders)
{
    Controller controller(nullptr);
    controller.setGroupFireMode(4, Controller::Autofire, targetA);
    load(controller);
    EXPECT_EQ(controller.getGroup(4), (Controller::Group{Controller::Autofire, targetA}));
}

TEST_F(TurretOrdersTable, RowsAreReadOneByOneWithDefaults)
{
    DataTable& table = *database.createTable(name);
    struct Row
    {
        int group;
        std::string target;
    };
    // Text targets are parsed, a text that is no uuid reads as nil; group -1
    // and numbers outside the ten groups are skipped.
    const Row rows[] = {{1, targetA.toString()}, {-1, ""}, {10, ""}, {6, "no uuid"}};
    for (const Row& r : rows)
    {
        DataRow row = table.newRow();
        row.set<int>("group", r.group);
        row.set<char>("auto_fire", char(Controller::Defensive));
        row.set<std::string>("target", r.target);
    }

    Controller controller(nullptr);
    for (int group = 0; group < 10; ++group)
        controller.setGroupFireMode(group, Controller::Autofire, targetB);
    load(controller);

    EXPECT_EQ(controller.getGroup(1), (Controller::Group{Controller::Defensive, targetA}));
    EXPECT_EQ(controller.getGroup(6), (Controller::Group{Controller::Defensive, ut::uuid()}));
    for (int group : {0, 2, 3, 4, 5, 7, 8, 9})
        EXPECT_EQ(controller.getGroup(group), (Controller::Group{Controller::Autofire, targetB})) << group;
}

TEST_F(TurretOrdersTable, MissingAndMistypedColumnsReadAsDefaults)
{
    DataTable& table = *database.createTable(name);
    DataRow row = table.newRow();
    row.set<int>("group", 5);
    row.set<int>("auto_fire", 4);
    row.set<float>("target", 1.0f);

    Controller controller(nullptr);
    controller.setGroupFireMode(5, Controller::Autofire, targetA);
    load(controller);
    EXPECT_EQ(controller.getGroup(5), Controller::Group());

    // Only a group number: the order is the default one.
    DataBase onlyGroups;
    DataTable& onlyGroupsEntities = *onlyGroups.createTable("entities");
    onlyGroups.createTable(name)->newRow().set<int>("group", 8);
    controller.setGroupFireMode(8, Controller::Autofire, targetA);
    controller.fromDataTable(onlyGroupsEntities, DataRow(), id);
    EXPECT_EQ(controller.getGroup(8), Controller::Group());

    // Without a group column no row names a group.
    DataBase groupless;
    DataTable& grouplessEntities = *groupless.createTable("entities");
    groupless.createTable(name)->newRow().set<char>("auto_fire", 2);
    controller.fromDataTable(grouplessEntities, DataRow(), id);
    EXPECT_EQ(controller.getGroup(0), Controller::Group());
}

// A craft with a pilot (player 4) in seat 0 and a gunner (player 7) in seat 1
// who commands group 2.
class TurretOrdersFromClients : public testing::Test
{
protected:
    TurretOrdersFromClients()
    {
        craft.addComponent(cp::ControlUnit::Type);
        controller = static_cast<Controller*>(craft.addComponent(Controller::Type));
        auto* unit = craft.findComponent<cp::ControlUnit>();
        unit->enterSeat(4);
        unit->addSeat();
        unit->addSeatWeaponGroup(1, 2);
        unit->enterSeat(7);
    }

    void send(const std::vector<Controller::Group>& groups, int player)
    {
        DataStream stream = craftedStream(int32_t(groups.size()), groups);
        controller->readClientUpdate(stream, player);
    }

    test::MarkRecorder recorder;
    Entity craft;
    Controller* controller = nullptr;
};

TEST_F(TurretOrdersFromClients, PlayersChangeOnlyTheGroupsTheyCommand)
{
    std::vector<Controller::Group> orders = defaultGroups();
    orders[0] = {Controller::Autofire, ut::uuid()};
    orders[2] = {Controller::AttackTarget, targetA};

    send(orders, 7);
    EXPECT_EQ(controller->getGroup(0), Controller::Group());
    EXPECT_EQ(controller->getGroup(2), orders[2]);
    ASSERT_EQ(recorder.marks.size(), 1u);
    EXPECT_TRUE(recorder.marks[0].second);

    recorder.marks.clear();
    orders[2] = {Controller::Defensive, ut::uuid()};
    send(orders, 4);
    EXPECT_EQ(controller->getGroup(0), orders[0]);
    EXPECT_EQ(controller->getGroup(2), (Controller::Group{Controller::AttackTarget, targetA}));
    EXPECT_EQ(recorder.marks.size(), 1u);

    // Someone who holds no seat changes nothing.
    recorder.marks.clear();
    std::vector<Controller::Group> stranger(10, Controller::Group{Controller::Defensive, targetB});
    send(stranger, 9);
    EXPECT_EQ(controller->getGroup(0), orders[0]);
    EXPECT_EQ(controller->getGroup(5), Controller::Group());

    // Matching orders are no change, and so nothing is refused.
    recorder.marks.clear();
    std::vector<Controller::Group> same = controller->getGroups();
    send(same, 9);
    EXPECT_TRUE(recorder.marks.empty());
}

TEST_F(TurretOrdersFromClients, PlayersCannotGiveTheModesWithoutAnOrderButton)
{
    std::vector<Controller::Group> orders = controller->getGroups();
    orders[0] = {Controller::Semiautomatic, ut::uuid()};
    orders[3] = {Controller::Locked, ut::uuid()};
    orders[1] = {Controller::Autofire, ut::uuid()};
    send(orders, 4);
    EXPECT_EQ(controller->getGroup(0), Controller::Group());
    EXPECT_EQ(controller->getGroup(3), Controller::Group());
    EXPECT_EQ(controller->getGroup(1).fireMode, Controller::Autofire);
    ASSERT_EQ(recorder.marks.size(), 1u);
    EXPECT_TRUE(recorder.marks[0].second);
}

TEST_F(TurretOrdersFromClients, ALockedGroupKeepsItsOrderAgainstItsCommander)
{
    const Controller::Group locked{Controller::Locked, targetB};
    controller->setGroupFireMode(1, locked.fireMode, locked.target);
    controller->setGroupFireMode(2, locked.fireMode, locked.target);
    recorder.marks.clear();

    std::vector<Controller::Group> orders = controller->getGroups();
    orders[1] = {Controller::Autofire, ut::uuid()};
    orders[4] = {Controller::Defensive, ut::uuid()};
    send(orders, 4); // the pilot commands group 1
    orders[2] = {Controller::AttackTarget, targetA};
    send(orders, 7); // the gunner commands group 2
    EXPECT_EQ(controller->getGroup(1), locked);
    EXPECT_EQ(controller->getGroup(2), locked);
    EXPECT_EQ(controller->getGroup(4).fireMode, Controller::Defensive);
    // Each refusal asks for a full sync so the sender sees the lock again.
    ASSERT_EQ(recorder.marks.size(), 2u);
    EXPECT_TRUE(recorder.marks[1].second);
}

TEST_F(TurretOrdersFromClients, RefusesMalformedOrdersWithoutChange)
{
    std::vector<Controller::Group> badMode = defaultGroups();
    badMode[0] = {Controller::Autofire, ut::uuid()};
    badMode[1].fireMode = Controller::AutoFire(6);
    EXPECT_THROW(send(badMode, 4), std::runtime_error);

    std::vector<Controller::Group> nine(9, Controller::Group{Controller::Autofire, ut::uuid()});
    EXPECT_THROW(send(nine, 4), std::runtime_error);
    EXPECT_THROW(send(defaultGroups(), 0), std::runtime_error);
    EXPECT_EQ(controller->getGroups(), defaultGroups());
}

TEST(TurretController, ClientOrdersNeedAControlUnit)
{
    test::MarkRecorder recorder;
    Entity craft;
    auto* controller = static_cast<Controller*>(craft.addComponent(Controller::Type));
    std::vector<Controller::Group> orders(10, Controller::Group{Controller::Autofire, ut::uuid()});
    DataStream stream = craftedStream(10, orders);
    controller->readClientUpdate(stream, 4);
    EXPECT_EQ(controller->getGroups(), defaultGroups());
}

} // namespace
