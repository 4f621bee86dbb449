#include "common/components/systems/controlunit.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Unit = cp::ControlUnit;

// Records the seat notifications as text, e.g. "enter 0 5 1" or "leave 1 7 0".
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

TEST(ControlUnit, NewUnitHasOneFreePilotSeatCommandingEverything)
{
    Unit unit(nullptr);
    ASSERT_EQ(unit.getSeats().size(), 1u);
    const Unit::Seat& pilot = unit.getSeats()[0];
    EXPECT_EQ(pilot.player, 0);
    EXPECT_TRUE(pilot.maySteer);
    EXPECT_TRUE(pilot.weaponGroups.all());
    EXPECT_TRUE(pilot.squads.all());
    EXPECT_TRUE(unit.activeWeaponGroups.all());
    EXPECT_FALSE(unit.hasPlayers());
    EXPECT_EQ(unit.getFreeSeatCount(), 1);
}

TEST(ControlUnit, PlayersTakeTheFirstFreeSeatOnce)
{
    Unit unit(nullptr);
    SeatLog log;
    unit.registerCallback(&log);
    unit.addSeat();

    EXPECT_TRUE(unit.enterSeat(5));
    EXPECT_FALSE(unit.enterSeat(5));
    EXPECT_FALSE(unit.enterSeat(0));
    EXPECT_TRUE(unit.enterSeat(7));
    EXPECT_FALSE(unit.enterSeat(9)); // no free seat left
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter 0 5 1", "enter 1 7 0"}));
    EXPECT_EQ(unit.getOccupiedSeatCount(), 2);

    // Seat 0 is taken first when it is the free one.
    unit.leaveSeat(5);
    EXPECT_TRUE(unit.enterSeat(9));
    EXPECT_EQ(unit.getSeats()[0].player, 9);
    EXPECT_EQ(log.lines.back(), "enter 0 9 0");
}

TEST(ControlUnit, FreeSeatsReportNoActionsWhileAPlayerIsAboard)
{
    Unit unit(nullptr);
    SeatLog log;
    unit.registerCallback(&log);
    unit.addSeat();
    unit.setControlActions(5, 0);
    unit.setControlActions(9, 1);
    EXPECT_EQ(unit.getControlActions(1), 9u);

    unit.enterSeat(5);
    unit.enterSeat(7);
    unit.setControlActions(9, 1);
    unit.leaveSeat(7);
    EXPECT_EQ(unit.getControlActions(1), 0u);
    EXPECT_EQ(unit.getSeats()[1].controlActions, 9u);
    unit.leaveSeat(5);
    EXPECT_EQ(unit.getControlActions(1), 9u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter 0 5 1", "enter 1 7 0", "leave 1 7 1", "leave 0 5 0"}));

    unit.leaveSeat(3); // holds no seat
    unit.leaveSeat(0);
    EXPECT_EQ(log.lines.size(), 4u);
    for (int outside : {-1, 2})
        EXPECT_EQ(unit.getControlActions(outside), 0u) << outside;
    unit.setControlActions(7, 2);
    EXPECT_EQ(unit.getSeats().size(), 2u);
}

TEST(ControlUnit, SeatCountStaysBetweenOneAndSixAndOnlyFreeSeatsGo)
{
    Unit unit(nullptr);
    for (int i = 0; i < 8; ++i)
        unit.addSeat();
    EXPECT_EQ(unit.getSeats().size(), 6u);

    unit.enterSeat(1);
    unit.enterSeat(2);
    unit.enterSeat(3); // seat 2
    for (int refused : {0, 1, 2, 6, -1})
    {
        unit.removeSeat(refused);
        EXPECT_EQ(unit.getSeats().size(), 6u) << refused;
    }
    unit.addSeatWeaponGroup(4, 6);
    unit.removeSeat(3);
    ASSERT_EQ(unit.getSeats().size(), 5u);
    unit.removeSeat(3); // the former seat 4, moved down
    EXPECT_EQ(unit.getSeats().size(), 4u);
    EXPECT_TRUE(unit.getSeats()[0].weaponGroups.test(6));
    EXPECT_EQ(unit.getSeats()[2].player, 3);
}

TEST(ControlUnit, GroupsAndSquadsAreCommandedFromOneSeat)
{
    Unit unit(nullptr);
    unit.addSeat();
    unit.addSeatWeaponGroup(1, 3);
    unit.addSeatSquad(1, 8);
    EXPECT_FALSE(unit.getSeats()[0].weaponGroups.test(3));
    EXPECT_TRUE(unit.getSeats()[1].weaponGroups.test(3));
    EXPECT_FALSE(unit.getSeats()[0].squads.test(8));
    EXPECT_TRUE(unit.getSeats()[1].squads.test(8));

    for (auto [seat, group] : {std::pair{1, 10}, {1, -1}, {2, 4}, {-1, 4}})
        unit.addSeatWeaponGroup(seat, group);
    EXPECT_EQ(unit.getSeats()[0].weaponGroups.count(), 9u);
    EXPECT_EQ(unit.getSeats()[1].weaponGroups.count(), 1u);

    unit.removeSeat(1);
    EXPECT_TRUE(unit.getSeats()[0].weaponGroups.all());
    EXPECT_TRUE(unit.getSeats()[0].squads.all());
}

// Seat 0 held by the pilot 5, seat 1 free, seat 2 held by the gunner 7 who
// commands group 2.
class CrewedUnit : public testing::Test
{
protected:
    CrewedUnit()
    {
        unit.addSeat();
        unit.addSeat();
        unit.enterSeat(5);
        unit.leaveSeat(0);
        unit.enterSeat(7); // seat 1
        unit.enterSeat(9); // seat 2
        unit.leaveSeat(7);
        unit.addSeatWeaponGroup(2, 2);
        unit.addSeatWeaponGroup(1, 4);
        unit.addSeatSquad(2, 1);
        unit.setControlActions(Unit::Fire, 0);
        unit.setControlActions(Unit::FireTorpedoes, 1);
        unit.setControlActions(Unit::Fire | Unit::Boost, 2);
        for (int seat = 0; seat < 3; ++seat)
            unit.setAimedPosition(glm::vec3(float(seat)), seat);
    }

    static constexpr int pilot = 5;
    static constexpr int gunner = 9;
    Unit unit{nullptr};
};

TEST_F(CrewedUnit, GroupsTakeTheInputOfTheirOccupiedSeatElseThePilots)
{
    struct Case
    {
        int group;
        uint32_t actions;
        float aim;
        int seat;
    };
    const Case cases[] = {
        {2, Unit::Fire | Unit::Boost, 2.0f, 2}, // the gunner's group
        {4, Unit::Fire, 0.0f, 0},               // commanded from the free seat 1
        {0, Unit::Fire, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(unit.getControlActionsByWeaponGroup(c.group), c.actions) << c.group;
        EXPECT_EQ(unit.getAimedPositionByWeaponGroup(c.group), glm::vec3(c.aim)) << c.group;
        EXPECT_EQ(unit.getSeatByWeaponGroup(c.group), c.seat) << c.group;
    }
    for (int outside : {-1, 10})
    {
        EXPECT_EQ(unit.getControlActionsByWeaponGroup(outside), 0u);
        EXPECT_EQ(unit.getAimedPositionByWeaponGroup(outside), glm::vec3(0.0f));
        EXPECT_THROW(unit.getSeatByWeaponGroup(outside), std::out_of_range);
    }
    EXPECT_EQ(unit.getAimedPositions(), (std::vector<glm::vec3>{glm::vec3(0.0f), glm::vec3(2.0f)}));
    EXPECT_EQ(unit.getAllControlActions(),
              (std::vector<int32_t>{Unit::Fire, Unit::FireTorpedoes, Unit::Fire | Unit::Boost}));
    EXPECT_TRUE(unit.isFiring(2));
    EXPECT_FALSE(unit.isFiring(1));
    EXPECT_TRUE(unit.isFiringTorpedoes(1)); // occupancy is not considered here
    EXPECT_FALSE(unit.isFiring(3));

    // Without players every seat's input counts, and seat 0 speaks for all groups.
    unit.leaveSeat(pilot);
    unit.leaveSeat(gunner);
    EXPECT_EQ(unit.getControlActionsByWeaponGroup(2), uint32_t(Unit::Fire));
    EXPECT_EQ(unit.getSeatByWeaponGroup(12), 0);
    EXPECT_EQ(unit.getAimedPositions(), std::vector<glm::vec3>{glm::vec3(0.0f)});
}

TEST_F(CrewedUnit, RightsFollowTheSeatsAndThePilotCoversFreeSeats)
{
    EXPECT_TRUE(unit.maySteer(pilot));
    EXPECT_FALSE(unit.maySteer(gunner));
    EXPECT_TRUE(unit.isPlayerAPilot(gunner));
    EXPECT_TRUE(unit.isPlayerAPilot(0)); // seat 1 is free
    EXPECT_FALSE(unit.isPlayerAPilot(3));

    EXPECT_TRUE(unit.mayControlWeaponGroup(gunner, 2));
    EXPECT_FALSE(unit.mayControlWeaponGroup(gunner, 4));
    EXPECT_TRUE(unit.mayControlWeaponGroup(pilot, 2)); // while a seat is free
    EXPECT_FALSE(unit.mayControlWeaponGroup(pilot, 10));
    EXPECT_TRUE(unit.mayControlSquad(gunner, 1));
    EXPECT_FALSE(unit.mayControlSquad(gunner, 2));
    EXPECT_TRUE(unit.mayControlSquad(3, -1));

    unit.enterSeat(11);
    EXPECT_FALSE(unit.mayControlWeaponGroup(pilot, 2));
    EXPECT_TRUE(unit.mayControlWeaponGroup(pilot, 0));
    EXPECT_FALSE(unit.mayControlSquad(pilot, 1));
}

TEST(ControlUnit, OnlyRealChangesMarkTheUnitChanged)
{
    Unit unit(nullptr);
    EXPECT_EQ(unit.getTurningSpeedFactor(), glm::vec3(1.0f));
    unit.setControlActions(0, 0);
    unit.setKeyUpMask(Unit::Fire, 0);
    unit.setDesiredVelocity(0.0f);
    unit.setTurningSpeedFactor(glm::vec3(1.0f));
    unit.setAimedPosition(glm::vec3(0.0f), 0);
    unit.setSelectedObject(ut::uuid(), 0);
    EXPECT_FALSE(unit.isChanged());
    unit.setDesiredVelocity(0.5f);
    EXPECT_TRUE(unit.isChanged());
    EXPECT_EQ(unit.desiredVelocity, 0.5f);

    Unit keys(nullptr);
    keys.setKeyDownMask(Unit::YawLeft | Unit::Fire, 0);
    keys.setKeyUpMask(Unit::Fire, 0);
    EXPECT_EQ(keys.getControlActions(0), uint32_t(Unit::YawLeft));
    EXPECT_TRUE(keys.isRotating());
    EXPECT_FALSE(keys.isStrafing());

    Unit stopped(nullptr);
    stopped.stopSteering();
    EXPECT_TRUE(stopped.isChanged());
}

TEST(ControlUnit, StopHaltsTheCraftWhereItIs)
{
    Entity craft;
    craft.addComponent(cp::Position::Type);
    auto* unit = static_cast<Unit*>(craft.addComponent(Unit::Type));
    craft.findComponent<cp::Position>()->setPosition(glm::vec3(4.0f, 5.0f, 6.0f));
    unit->setControlActions(Unit::PitchUp, 0);
    unit->setDesiredVelocity(1.0f);
    unit->flownToLocation = {100.0f, 0.0f, 0.0f};
    unit->stop();
    EXPECT_EQ(unit->getControlActions(0), 0u);
    EXPECT_EQ(unit->desiredVelocity, 0.0f);
    EXPECT_EQ(unit->flownToLocation, glm::vec3(4.0f, 5.0f, 6.0f));
}

TEST(ControlUnit, CloneKeepsSeatsAndSteeringValuesButNoReceivers)
{
    Unit unit(nullptr);
    SeatLog log;
    unit.registerCallback(&log);
    unit.enterSeat(4);
    unit.setControlActions(Unit::YawLeft, 0);
    unit.setTurningSpeedFactor({2.0f, 3.0f, 4.0f});
    unit.flownToLocation = {1.0f, 2.0f, 3.0f};
    unit.activeWeaponGroups.reset(3);
    std::unique_ptr<cp::BaseComponent> copy(unit.clone());
    auto& clone = static_cast<Unit&>(*copy);
    EXPECT_EQ(clone.getSeats()[0].player, 4);
    EXPECT_TRUE(clone.hasPlayers());
    EXPECT_EQ(clone.getControlActions(0), uint32_t(Unit::YawLeft));
    EXPECT_EQ(clone.getTurningSpeedFactor(), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(clone.flownToLocation, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(clone.activeWeaponGroups.test(3));
    clone.leaveSeat(4);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ControlUnit, EntityReportsItsPilotsThroughTheUnit)
{
    Entity craft;
    EXPECT_FALSE(craft.hasPilot());
    EXPECT_EQ(craft.getPilotIndex(), 0);
    EXPECT_FALSE(craft.isPilot(2));
    auto* unit = static_cast<Unit*>(craft.addComponent(Unit(nullptr)));
    EXPECT_FALSE(craft.hasPilot());
    unit->addSeat();
    unit->addSeat();
    unit->enterSeat(2);
    unit->enterSeat(3);
    unit->leaveSeat(2);
    EXPECT_TRUE(craft.hasPilot());
    EXPECT_FALSE(craft.hasPilotInFirstSeat());
    EXPECT_TRUE(craft.isPilot(3));
    unit->enterSeat(6);
    EXPECT_EQ(craft.getPilotIndex(), 6);
    EXPECT_EQ(craft.getPilotIndices(), (std::vector<int>{6, 3}));
}

TEST(ControlUnit, RotationFactorSlowsTheTurnNearTheTarget)
{
    Unit unit(nullptr);
    struct Case
    {
        float dot, sine, factor;
    };
    const Case cases[] = {{0.5f, 0.1f, 0.5f}, {-0.5f, 0.1f, 1.0f}, {1.0f, 0.0f, 0.01f},
                          {0.9f, 0.3f, 1.0f}, {1.0f, 0.001f, 0.01f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(unit.getRotationFactor(c.dot, c.sine), c.factor) << c.dot << " " << c.sine;
}

// A craft with position, velocity, sleep state and control unit in a fake
// scene, with its sync marks recorded.
class SteeredCraft : public testing::Test
{
protected:
    SteeredCraft()
    {
        craft.setIndex(ut::uuid::random());
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::Asleep::Type, Unit::Type})
            craft.addComponent(type);
        craft.initialize();
        scene.addEntity(craft);
        recorder.marks.clear();
    }

    Unit& unit() { return *craft.findComponent<Unit>(); }
    bool marked(const cp::BaseComponent* component) const
    {
        for (const auto& mark : recorder.marks)
            if (mark.first == component && !mark.second)
                return true;
        return false;
    }

    test::MarkRecorder recorder;
    test::FakeScene scene;
    Entity craft;
};

TEST_F(SteeredCraft, ChangesAreMarkedAtMostEveryFifteenHundredthsOfASecond)
{
    EXPECT_EQ(scene.updated.count(&unit()), 1u);
    unit().update(0.2f);
    EXPECT_TRUE(recorder.marks.empty()); // nothing changed

    unit().setDesiredVelocity(0.5f);
    unit().update(0.01f); // the timer ran while nothing changed
    EXPECT_EQ(recorder.marks.size(), 3u);
    EXPECT_TRUE(marked(craft.findComponent<cp::Position>()));
    EXPECT_TRUE(marked(craft.findComponent<cp::Velocity>()));
    EXPECT_TRUE(marked(&unit()));
    EXPECT_FALSE(unit().isChanged());

    recorder.marks.clear();
    unit().update(0.1f);
    unit().setDesiredVelocity(0.6f);
    unit().update(0.04f);
    EXPECT_TRUE(recorder.marks.empty());
    unit().update(0.02f);
    EXPECT_EQ(recorder.marks.size(), 3u);
}

TEST(ControlUnit, MarkingACraftWithoutPositionFails)
{
    Entity craft;
    auto* unit = static_cast<Unit*>(craft.addComponent(Unit::Type));
    unit->setDesiredVelocity(1.0f);
    try
    {
        unit->update(1.0f);
        FAIL() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component Position not found");
    }
}

TEST_F(SteeredCraft, SelectionsOfEntitiesOutsideTheSceneAreDropped)
{
    Entity target;
    target.setIndex(ut::uuid::random());
    scene.addEntity(target);
    unit().setSelectedObject(target.getIndex(), 0);
    EXPECT_EQ(unit().getSelectedObject(0), &target);
    EXPECT_EQ(craft.getSelectedObject(), target.getIndex());

    scene.removeEntity(target);
    unit().update(0.01f);
    EXPECT_TRUE(unit().getSelectedObjectId(0).isNil());

    unit().setSelectedObject(target.getIndex(), 0); // not in the scene: stored as nil
    EXPECT_TRUE(unit().getSelectedObjectId(0).isNil());
    EXPECT_EQ(unit().getSelectedObject(0), nullptr);
}

TEST_F(SteeredCraft, TurningAndSpeedWakeTheCraftButStrafingDoesNot)
{
    auto* asleep = craft.findComponent<cp::Asleep>();
    struct Case
    {
        uint32_t actions;
        float velocity;
        const char* reason;
    };
    const Case cases[] = {
        {Unit::StrafeUp | Unit::Fire | Unit::Boost, 0.0f, ""},
        {Unit::RollPositive, 0.0f, "ControlUnit::update, controlActions"},
        {0, -0.1f, "ControlUnit::update, velocity"},
    };
    for (const Case& c : cases)
    {
        asleep->wakeUp("");
        unit().setControlActions(c.actions, 0);
        unit().setDesiredVelocity(c.velocity);
        unit().update(0.01f);
        EXPECT_EQ(asleep->getWakeReason(), c.reason) << c.actions;
    }
}

} // namespace

// A craft at the origin, looking along +z with up +y and right +x, turned a
// quarter about its up axis when a test asks, so that its local frame differs
// from the world's.
class MovingCraft : public testing::Test
{
protected:
    MovingCraft()
    {
        for (int type : {cp::Position::Type, cp::Velocity::Type, Unit::Type})
            craft.addComponent(type);
    }

    void turnQuarter()
    {
        // Right is world -z, look world +x.
        Matrix rotation;
        rotation.setRight(glm::vec3(0.0f, 0.0f, -1.0f));
        rotation.setUp(glm::vec3(0.0f, 1.0f, 0.0f));
        rotation.setLook(glm::vec3(1.0f, 0.0f, 0.0f));
        craft.findComponent<cp::Position>()->setOrientation(rotation);
    }

    Unit& unit() { return *craft.findComponent<Unit>(); }
    cp::Velocity& velocity() { return *craft.findComponent<cp::Velocity>(); }

    Entity craft;
};

TEST_F(MovingCraft, BrakingIsInputAgainstThePresentMotion)
{
    struct Case
    {
        const char* name;
        glm::vec3 velocity;
        uint32_t actions;
        float desired;
        bool braking;
    };
    const Case cases[] = {
        {"at rest", glm::vec3(0.0f), Unit::StrafeDown | Unit::StrafeLeft, -1.0f, false},
        {"nearly at rest", glm::vec3(0.09f, 0.0f, 0.0f), Unit::StrafeLeft, -1.0f, false},
        {"reverse while flying forward", {0.0f, 0.0f, 5.0f}, 0, -0.1f, true},
        {"forward while flying forward", {0.0f, 0.0f, 5.0f}, 0, 0.5f, false},
        {"reverse while flying backward", {0.0f, 0.0f, -5.0f}, 0, -0.1f, false},
        {"down while rising", {0.0f, 5.0f, 0.0f}, Unit::StrafeDown, 0.0f, true},
        {"up while rising", {0.0f, 5.0f, 0.0f}, Unit::StrafeUp, 0.0f, false},
        {"up while sinking", {0.0f, -5.0f, 0.0f}, Unit::StrafeUp, 0.0f, true},
        {"left while moving right", {5.0f, 0.0f, 0.0f}, Unit::StrafeLeft, 0.0f, true},
        {"right while moving right", {5.0f, 0.0f, 0.0f}, Unit::StrafeRight, 0.0f, false},
        {"right while moving left", {-5.0f, 0.0f, 0.0f}, Unit::StrafeRight, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        velocity().setVelocity(c.velocity);
        unit().setControlActions(c.actions, 0);
        unit().setDesiredVelocity(c.desired);
        EXPECT_EQ(unit().isBraking(), c.braking) << c.name;
    }

    // The axes are the craft's: after a quarter turn its right axis is world -z.
    turnQuarter();
    velocity().setVelocity(glm::vec3(0.0f, 0.0f, -5.0f));
    unit().setControlActions(Unit::StrafeLeft, 0);
    unit().setDesiredVelocity(0.0f);
    EXPECT_TRUE(unit().isBraking());
}

TEST_F(MovingCraft, TurningGoesOnUntilStoppingTakesLongerThanArriving)
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 look(0.0f, 0.0f, 1.0f);
    const glm::vec3 right(1.0f, 0.0f, 0.0f);
    const glm::vec3 quarterRight = glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f));
    struct Case
    {
        const char* name;
        float spin; // about the world's up axis
        glm::vec3 direction;
        bool necessary;
    };
    const Case cases[] = {
        {"at rest with the target aside", 0.0f, quarterRight, true},
        {"slow turn far from the target", 0.1f, quarterRight, true},        // 0.1 / 1 <= 0.785 / 0.1
        {"fast turn close to the target", 2.0f, quarterRight, false},       // 2 / 1 > 0.785 / 2
        {"target reached while turning", 0.5f, look, false},
        {"target reached at rest", 0.0f, look, true},                       // 0 / 0 keeps turning
        {"target along the axis", 0.5f, up, false},                         // nothing to turn about this axis
    };
    for (const Case& c : cases)
    {
        velocity().setAngularVelocity(up, c.spin);
        EXPECT_EQ(unit().rotatingNecessary(1.0f, up, look, c.direction), c.necessary) << c.name;
    }

    // The spin is brought into the craft's frame: turned a quarter, a craft
    // spinning fast about world x rolls about its own look axis and has no
    // pitch to stop.
    turnQuarter();
    velocity().setAngularVelocity(right, 2.0f);
    EXPECT_TRUE(unit().rotatingNecessary(1.0f, right, look, glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f))));
}

TEST(ControlUnit, SteeringHelpersNeedAVelocity)
{
    Entity craft;
    craft.addComponent(cp::Position::Type);
    auto* unit = static_cast<Unit*>(craft.addComponent(Unit::Type));
    Unit loose(nullptr);
    for (Unit* tested : {unit, &loose})
    {
        EXPECT_THROW(tested->isBraking(), std::runtime_error);
        EXPECT_THROW(tested->rotatingNecessary(1.0f, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f),
                                               glm::vec3(1.0f, 0.0f, 0.0f)),
                     std::runtime_error);
    }
}

TEST(ControlUnit, AutomaticPilotSwitchesOnTheSteeringSystemsItHas)
{
    Entity craft;
    auto* unit = static_cast<Unit*>(craft.addComponent(Unit::Type));
    unit->enableSteeringSystems(); // none to switch
    std::vector<cp::EnergyConsumer*> systems;
    for (int type : {cp::FlightAssist::Type, cp::Gyros::Type, cp::Thrusters::Type})
    {
        systems.push_back(static_cast<cp::EnergyConsumer*>(craft.addComponent(type)));
        systems.back()->setEnabled(false);
    }
    unit->enableSteeringSystems();
    for (const cp::EnergyConsumer* system : systems)
        EXPECT_TRUE(system->isEnabled()) << system->getType();
}
