#include "common/components/spatial/directflightphysics.h"

#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace
{

constexpr float tolerance = 1e-5f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_LT(glm::length(actual - expected), tolerance) << what << ": " << actual.x << ", " << actual.y << ", "
                                                         << actual.z;
}

class DirectFlight : public testing::Test
{
protected:
    DirectFlight()
    {
        fighter.setIndex(ut::uuid::random());
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::ControlUnit::Type,
                         cp::DirectFlightPhysics::Type, cp::Asleep::Type, cp::DockingPartner::Type})
            fighter.addComponent(type);
        fighter.initialize();
        flight()->turningSpeed = 1.0f;
        flight()->maxVelocity = 10.0f;
        unit()->setDesiredVelocity(0.5f);
    }

    cp::DirectFlightPhysics* flight() { return fighter.findComponent<cp::DirectFlightPhysics>(); }
    cp::Position* position() { return fighter.findComponent<cp::Position>(); }
    cp::Velocity* velocity() { return fighter.findComponent<cp::Velocity>(); }
    cp::ControlUnit* unit() { return fighter.findComponent<cp::ControlUnit>(); }
    const EntityPosition& current() { return position()->getCurrent(); }
    // A pilot aboard: no automatic aiming.
    void board() { unit()->enterSeat(1); }

    Entity fighter;
};

TEST_F(DirectFlight, ControlBitsTurnAboutTheCraftsOwnAxes)
{
    board();
    struct Axes
    {
        glm::vec3 look, up, right;
    };
    // Expected look and up after 0.1 radians, from the axes before.
    struct Case
    {
        const char* what;
        uint32_t actions;
        glm::vec3 (*look)(const Axes&);
        glm::vec3 (*up)(const Axes&);
    };
    static const float s = std::sin(0.1f), c = std::cos(0.1f);
    const Case cases[] = {
        {"yaw right", cp::ControlUnit::YawRight, [](const Axes& a) { return c * a.look + s * a.right; },
         [](const Axes& a) { return a.up; }},
        {"yaw both ways", cp::ControlUnit::YawRight | cp::ControlUnit::YawLeft, [](const Axes& a) { return a.look; },
         [](const Axes& a) { return a.up; }},
        {"pitch up", cp::ControlUnit::PitchUp, [](const Axes& a) { return c * a.look + s * a.up; },
         [](const Axes& a) { return c * a.up - s * a.look; }},
        {"roll positive", cp::ControlUnit::RollPositive, [](const Axes& a) { return a.look; },
         [](const Axes& a) { return c * a.up - s * a.right; }},
    };
    for (const Matrix& start : {Matrix(), MatrixLookUp({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f})})
    {
        for (const Case& k : cases)
        {
            position()->setTransform(start);
            const Axes before{current().getLook(), current().getUp(), current().getRight()};
            unit()->setControlActions(k.actions, 0);
            flight()->update(0.1f);
            const glm::vec3 look = k.look(before);
            expectNear(current().getLook(), look, k.what);
            expectNear(current().getUp(), k.up(before), k.what);
            expectNear(position()->getPrevious().getLook(), look, k.what);
            // Speed 10 × 0.5 along the new look, moved for 0.1 s.
            expectNear(glm::vec3(velocity()->getVelocity()), look * 5.0f, k.what);
            expectNear(glm::vec3(current().getTranslation()), look * 0.5f, k.what);
        }
    }
    EXPECT_EQ(fighter.findComponent<cp::Asleep>()->getWakeReason(), "DirectFlightPhysics");
}

TEST_F(DirectFlight, SteeringFactorsScaleEachAxis)
{
    board();
    unit()->setTurningSpeedFactor({2.0f, 1.0f, 1.0f});
    unit()->setControlActions(cp::ControlUnit::YawLeft, 0);
    flight()->update(0.1f);
    expectNear(current().getLook(), {-std::sin(0.2f), 0.0f, std::cos(0.2f)}, "yaw left twice as fast");
}

TEST_F(DirectFlight, AiSnapsToItsTargetOnlyWhenOneStepTurnsFarEnough)
{
    flight()->turningSpeed = 2.0f;
    const glm::vec3 target = glm::normalize(glm::vec3(0.03f, 0.0f, 1.0f)) * 100.0f;
    unit()->flownToLocation = target;

    flight()->update(0.016f);
    expectNear(current().getLook(), {0.0f, 0.0f, 1.0f}, "0.032 does not exceed 0.04");

    position()->setTransform(Matrix());
    flight()->update(0.025f);
    expectNear(current().getLook(), glm::normalize(target), "within 0.05 radians");

    // Beyond one step's turn it steers by its control actions instead.
    position()->setTransform(Matrix());
    unit()->flownToLocation = {100.0f, 0.0f, 0.0f};
    flight()->update(0.025f);
    expectNear(current().getLook(), {0.0f, 0.0f, 1.0f}, "target far off");

    // A target at its own position counts as the direction +X.
    position()->setTransform(MatrixLookUp({1.0f, 0.0f, 0.01f}, {0.0f, 1.0f, 0.0f}));
    unit()->flownToLocation = glm::vec3(current().getTranslation());
    flight()->update(0.025f);
    expectNear(current().getLook(), {1.0f, 0.0f, 0.0f}, "own position");
}

TEST_F(DirectFlight, RollManoeuvreOverridesInputAndRunsOut)
{
    board();
    flight()->turningSpeed = 1.5f;
    unit()->setControlActions(cp::ControlUnit::YawRight, 0);
    flight()->startRoll();
    flight()->update(0.5f);
    // 4.5 radians per second about look for 0.5 s; no yaw.
    expectNear(current().getLook(), {0.0f, 0.0f, 1.0f}, "look");
    expectNear(current().getUp(), {-std::sin(2.25f), std::cos(2.25f), 0.0f}, "up");
    EXPECT_FLOAT_EQ(flight()->getRollTimeLeft(), 2.5f);

    position()->setTransform(Matrix());
    DataStream timers;
    timers << 0.2f << 0.0f << false;
    flight()->readUpdate(timers);
    flight()->update(0.5f);
    expectNear(current().getUp(), {-std::sin(2.25f), std::cos(2.25f), 0.0f}, "the whole frame rolls");
    EXPECT_EQ(flight()->getRollTimeLeft(), 0.0f);
}

TEST_F(DirectFlight, LoopIsOneFullPitchTurnThatIgnoresThePilot)
{
    board();
    flight()->turningSpeed = 2.0f;
    test::MarkRecorder marks;
    EXPECT_FLOAT_EQ(flight()->startLoop(), 6.2831855f / 2.0f);
    EXPECT_EQ(marks.marks.size(), 1u);
    unit()->setControlActions(cp::ControlUnit::YawRight | cp::ControlUnit::RollNegative, 0);
    flight()->update(0.25f);
    expectNear(current().getLook(), {0.0f, -std::sin(0.5f), std::cos(0.5f)}, "pitch only");
    EXPECT_FLOAT_EQ(flight()->getLoopTimeLeft(), 6.2831855f / 2.0f - 0.25f);

    // Both at once: roll at three times and pitch at once the turning speed.
    flight()->startRollAndLoop();
    EXPECT_FLOAT_EQ(flight()->getRollTimeLeft(), 3.0f);
    EXPECT_EQ(marks.marks.size(), 3u);
}

TEST_F(DirectFlight, NoLoopWithoutAPositiveTurningSpeed)
{
    test::MarkRecorder marks;
    for (float speed : {0.0f, -1.0f, NAN})
    {
        flight()->turningSpeed = speed;
        EXPECT_EQ(flight()->startLoop(), 0.0f) << speed;
        EXPECT_EQ(flight()->getLoopTimeLeft(), 0.0f) << speed;
    }
    EXPECT_TRUE(marks.marks.empty());
    flight()->startRollAndLoop();
    EXPECT_EQ(flight()->getLoopTimeLeft(), 0.0f);
    EXPECT_EQ(flight()->getRollTimeLeft(), 3.0f);
}

TEST_F(DirectFlight, DriftingKeepsVelocityAndOrientation)
{
    board();
    flight()->drifting = true;
    flight()->startRoll();
    position()->setTransform(MatrixLookUp({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}));
    velocity()->setVelocity(glm::dvec3(1.0, 2.0, 3.0));
    unit()->setControlActions(cp::ControlUnit::YawRight, 0);
    flight()->update(0.5f);
    EXPECT_EQ(velocity()->getVelocity(), glm::dvec3(1.0, 2.0, 3.0));
    expectNear(current().getLook(), {0.0f, 1.0f, 0.0f}, "look");
    EXPECT_EQ(current().getTranslation(), glm::dvec3(0.5, 1.0, 1.5));
    EXPECT_EQ(flight()->getRollTimeLeft(), 3.0f);
}

TEST_F(DirectFlight, DockedCraftIsCarriedByItsPartner)
{
    test::FakeScene scene;
    Entity station;
    station.setIndex(ut::uuid::random());
    station.addComponent(cp::Position::Type);
    station.initialize();
    scene.addEntity(station);
    scene.addEntity(fighter);
    Matrix placement = MatrixLookUp({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    placement.setPosition({10.0f, 20.0f, 30.0f});
    station.findComponent<cp::Position>()->setTransform(placement);

    fighter.findComponent<cp::DockingPartner>()->setPartner(station.getIndex(), {0.0f, 0.0f, 2.0f});
    flight()->startRoll();
    velocity()->setVelocity(glm::dvec3(7.0, 0.0, 0.0));
    flight()->update(0.5f);
    expectNear(glm::vec3(current().getTranslation()), placement.transformCoord({0.0f, 0.0f, 2.0f}), "on the partner");
    EXPECT_EQ(velocity()->getVelocity(), glm::dvec3(7.0, 0.0, 0.0));
    expectNear(current().getLook(), {0.0f, 0.0f, 1.0f}, "orientation kept");
    EXPECT_EQ(flight()->getRollTimeLeft(), 3.0f);
    EXPECT_NE(fighter.findComponent<cp::Asleep>()->getWakeReason(), "DirectFlightPhysics");

    // A partner that is not in the scene is ignored.
    fighter.findComponent<cp::DockingPartner>()->setPartnerId(ut::uuid::random());
    flight()->update(0.5f);
    EXPECT_EQ(flight()->getRollTimeLeft(), 2.5f);
    scene.removeEntity(fighter);
    scene.removeEntity(station);
}

TEST(DirectFlightPhysics, MissingComponentsFailTheStep)
{
    struct Case
    {
        int missing;
        const char* error;
        bool moved;
    };
    // The sleep component needs a position, so the first case lacks both.
    const Case cases[] = {
        {cp::Position::Type, "Component Position not found", false},
        {cp::Velocity::Type, "Component Velocity not found", false},
        {cp::ControlUnit::Type, "Component ControlUnit not found", false},
        {cp::Asleep::Type, "Component Asleep not found", true},
    };
    for (const Case& c : cases)
    {
        Entity fighter;
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::ControlUnit::Type, cp::Asleep::Type,
                         cp::DirectFlightPhysics::Type})
            if (type != c.missing && !(type == cp::Asleep::Type && c.missing == cp::Position::Type))
                fighter.addComponent(type);
        fighter.initialize();
        auto* flight = fighter.findComponent<cp::DirectFlightPhysics>();
        flight->maxVelocity = 10.0f;
        if (auto* unit = fighter.findComponent<cp::ControlUnit>())
            unit->setDesiredVelocity(1.0f);
        try
        {
            flight->update(1.0f);
            ADD_FAILURE() << c.error;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.error);
        }
        if (auto* position = fighter.findComponent<cp::Position>())
        {
            EXPECT_EQ(position->getCurrent().getTranslation().z != 0.0, c.moved) << c.error;
        }
    }
}

TEST(DirectFlightPhysics, FormsCarryParametersAndTimersApart)
{
    cp::DirectFlightPhysics original(nullptr);
    original.turningSpeed = 2.5f;
    original.maxVelocity = 40.0f;
    original.startRoll();
    DataStream timers;
    timers << 1.5f << 0.0f << false;
    original.readUpdate(timers);

    DataStream update;
    original.writeUpdate(update);
    ASSERT_EQ(update.size(), 9u);
    float roll = 0.0f;
    std::memcpy(&roll, update.data(), 4);
    EXPECT_EQ(roll, 1.5f);
    EXPECT_EQ(static_cast<const unsigned char*>(update.data())[8], 0);

    DataStream full;
    original.serialize(full);
    EXPECT_EQ(full.size(), 9u);
    cp::DirectFlightPhysics read(nullptr);
    read.deserialize(full);
    EXPECT_EQ(read.turningSpeed, 2.5f);
    EXPECT_EQ(read.maxVelocity, 40.0f);
    EXPECT_EQ(read.getRollTimeLeft(), 0.0f);

    full.resize(5);
    EXPECT_THROW(read.deserialize(full), std::out_of_range);
    EXPECT_EQ(read.maxVelocity, 40.0f);

    std::unique_ptr<cp::BaseComponent> copy(original.clone());
    EXPECT_EQ(static_cast<cp::DirectFlightPhysics&>(*copy).getRollTimeLeft(), 1.5f);
}

TEST(DirectFlightPhysics, TableRowsHaveTheirOwnDefaultsAndKeepTheTimers)
{
    DataTable table(nullptr);
    DataRow empty = table.newRow();
    cp::DirectFlightPhysics read(nullptr);
    read.startRoll();
    read.fromDataTable(table, empty, {});
    EXPECT_EQ(read.turningSpeed, 1.5f);
    EXPECT_EQ(read.maxVelocity, 15.0f);
    EXPECT_FALSE(read.drifting);
    EXPECT_EQ(read.getRollTimeLeft(), 3.0f);

    cp::DirectFlightPhysics original(nullptr);
    original.turningSpeed = 0.5f;
    original.maxVelocity = 100.0f;
    original.drifting = true;
    DataRow row = table.newRow();
    original.toDataTable(table, row, {});
    read.fromDataTable(table, row, {});
    EXPECT_EQ(read.turningSpeed, 0.5f);
    EXPECT_EQ(read.maxVelocity, 100.0f);
    EXPECT_TRUE(read.drifting);
}

} // namespace
