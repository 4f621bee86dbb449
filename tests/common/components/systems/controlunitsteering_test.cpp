#include "common/components/systems/controlunit.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/rotator.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

namespace
{

using Unit = cp::ControlUnit;

// A craft away from the origin, turned so that none of its axes lies along
// the same world axis (right +y, up +z, look +x): a transposed or mirrored
// frame sends a target to another side. The turn is a permutation of the
// axes, so the frame's arithmetic is exact. Its engine gives a maximum
// velocity of 400 and a braking deceleration of 50.
class SteeredTowardsTarget : public testing::Test
{
protected:
    SteeredTowardsTarget()
    {
        for (int type : {cp::Position::Type, cp::Velocity::Type, Unit::Type, cp::Engine::Type})
            craft.addComponent(type);
        const Matrix rotation = MatrixLookUp(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        craft.findComponent<cp::Position>()->setTransform(EntityPosition(glm::dvec3(100.0, -20.0, 300.0), rotation));
        EXPECT_EQ(craft.getRight(), glm::vec3(0.0f, 1.0f, 0.0f));
        // An unpiloted craft of no AI faction runs its engine at four times
        // the plan's figures.
        engine().maxVelocity = 400.0 / 4.0;
        engine().acceleration = 50.0 / 4.0;
    }

    // A world point at the given distances along the craft's own axes.
    glm::vec3 at(float right, float up, float ahead) const
    {
        return craft.getTranslation() + right * craft.getRight() + up * craft.getUp() + ahead * craft.getLook();
    }

    Unit& unit() { return *craft.findComponent<Unit>(); }
    cp::Engine& engine() { return *craft.findComponent<cp::Engine>(); }
    uint32_t actions() { return unit().getControlActions(0); }

    Entity craft;
};

TEST_F(SteeredTowardsTarget, ATargetAheadSetsTheSpeedThatBrakesInTimeAndNoTurn)
{
    unit().flyToLocation(at(0.0f, 0.0f, 1000.0f), 0.0f);
    // sqrt(2 · 1000 · 0.8 · 50) / 400
    EXPECT_NEAR(unit().desiredVelocity, 0.7071f, 1e-3f);
    EXPECT_EQ(actions() & Unit::TurningBits, 0u);
    EXPECT_NEAR(unit().getTurningSpeedFactor().x, 0.01f, 1e-6f);
    EXPECT_NEAR(unit().getTurningSpeedFactor().y, 0.01f, 1e-6f);
    EXPECT_EQ(unit().getTurningSpeedFactor().z, 1.0f);
    EXPECT_EQ(unit().flownToLocation, at(0.0f, 0.0f, 1000.0f));
    EXPECT_TRUE(unit().isChanged());

    // The arrival speed adds to the braking speed; far away it is full speed.
    unit().flyToLocation(at(0.0f, 0.0f, 1000.0f), 200.0f);
    EXPECT_NEAR(unit().desiredVelocity, std::sqrt(80000.0f + 40000.0f) / 400.0f, 1e-3f);
    unit().flyToLocation(at(0.0f, 0.0f, 1e7f), 0.0f);
    EXPECT_EQ(unit().desiredVelocity, 1.0f);
}

TEST_F(SteeredTowardsTarget, TurningBitsFollowTheSideOfTheTargetInTheCraftsFrame)
{
    struct Case
    {
        const char* name;
        glm::vec3 local;
        uint32_t turning;
        bool fullSpeedTurn;
        bool flies;
    };
    const Case cases[] = {
        {"slightly right", {2.0f, 0.0f, 1000.0f}, Unit::YawRight, false, true},
        {"right", {500.0f, 0.0f, 10.0f}, Unit::YawRight, true, false},
        {"left", {-500.0f, 0.0f, 10.0f}, Unit::YawLeft, true, false},
        {"above", {0.0f, 500.0f, 10.0f}, Unit::PitchUp, true, false},
        {"below left", {-300.0f, -300.0f, 10.0f}, Unit::PitchDown | Unit::YawLeft, true, false},
        {"behind and right", {1.0f, 0.0f, -500.0f}, Unit::YawRight, true, false},
    };
    for (const Case& c : cases)
    {
        unit().setControlActions(0, 0);
        unit().setDesiredVelocity(0.5f);
        unit().flyToLocation(at(c.local.x, c.local.y, c.local.z), 0.0f);
        EXPECT_EQ(actions() & Unit::TurningBits, c.turning) << c.name;
        EXPECT_EQ(unit().desiredVelocity > 0.0f, c.flies) << c.name;
        if (c.fullSpeedTurn)
        {
            EXPECT_EQ(unit().getTurningSpeedFactor(), glm::vec3(1.0f)) << c.name;
        }
        else
        {
            EXPECT_LT(unit().getTurningSpeedFactor().x, 1.0f) << c.name;
        }
    }
}

TEST_F(SteeredTowardsTarget, BitsAreOnlyAddedToTheHeldOnes)
{
    unit().setControlActions(Unit::Fire | Unit::YawLeft, 0);
    unit().flyToLocation(at(0.0f, 500.0f, 10.0f), 0.0f);
    EXPECT_EQ(actions(), Unit::Fire | Unit::YawLeft | Unit::PitchUp);
}

TEST_F(SteeredTowardsTarget, ATargetAtTheCraftItselfAsksForNothing)
{
    unit().setDesiredVelocity(0.5f);
    unit().flyToLocation(craft.getTranslation(), 0.0f);
    EXPECT_EQ(actions(), 0u);
    EXPECT_EQ(unit().desiredVelocity, 0.0f);
    EXPECT_EQ(unit().getTurningSpeedFactor(), glm::vec3(0.01f, 0.01f, 1.0f));
}

TEST_F(SteeredTowardsTarget, ARotatorLetsATurnCoastThatCouldNotBeStoppedInTime)
{
    // No thrusters or gyros: nothing can brake a turn. Spinning about the
    // craft's up axis, the yaw must coast; there is no pitch to stop, so the
    // pitch goes on.
    craft.addComponent(cp::Rotator::Type);
    craft.findComponent<cp::Velocity>()->setAngularVelocity(craft.getUp(), 1.0f);
    unit().flyToLocation(at(300.0f, 300.0f, 10.0f), 0.0f);
    EXPECT_EQ(actions() & Unit::TurningBits, Unit::PitchUp);

    // At rest every turn may start.
    craft.findComponent<cp::Velocity>()->setAngularVelocity(craft.getUp(), 0.0f);
    unit().setControlActions(0, 0);
    unit().flyToLocation(at(300.0f, 300.0f, 10.0f), 0.0f);
    EXPECT_EQ(actions() & Unit::TurningBits, Unit::PitchUp | Unit::YawRight);
}

TEST_F(SteeredTowardsTarget, WithoutEngineOrMaximumTheSpeedIsNoneOrFull)
{
    engine().maxVelocity = 0.0;
    unit().flyToLocation(at(0.0f, 0.0f, 1000.0f), 0.0f);
    EXPECT_EQ(unit().desiredVelocity, 1.0f);

    Entity bare;
    for (int type : {cp::Position::Type, Unit::Type})
        bare.addComponent(type);
    auto* unit = bare.findComponent<Unit>();
    unit->setDesiredVelocity(0.5f);
    unit->flyToLocation(glm::vec3(0.0f, 0.0f, 1000.0f), 0.0f);
    EXPECT_EQ(unit->desiredVelocity, 0.0f);
    EXPECT_EQ(unit->getControlActions(0), 0u);

    Unit loose(nullptr);
    EXPECT_THROW(loose.flyToLocation(glm::vec3(1.0f), 0.0f), std::runtime_error);
}

TEST_F(SteeredTowardsTarget, DriftingStrafesTowardsTheTargetWithoutTurning)
{
    auto* thrusters = static_cast<cp::Thrusters*>(craft.addComponent(cp::Thrusters::Type));
    thrusters->thrust = glm::vec3(20.0f, 10.0f, 40.0f);
    struct Case
    {
        const char* name;
        glm::vec3 local;
        uint32_t strafe;
        float velocity;
    };
    // Whatever the moment, an axis that carries the whole direction fires
    // and an axis without a share never does.
    const Case cases[] = {
        {"right", {700.0f, 0.0f, 0.0f}, Unit::StrafeRight, 0.5f},
        {"left", {-700.0f, 0.0f, 0.0f}, Unit::StrafeLeft, 0.5f},
        {"below", {0.0f, -700.0f, 0.0f}, Unit::StrafeDown, 0.5f},
        {"ahead", {0.0f, 0.0f, 700.0f}, 0, 0.1f},
        {"behind", {0.0f, 0.0f, -700.0f}, 0, -0.1f},
    };
    for (const Case& c : cases)
    {
        for (int frame = 0; frame < 20; ++frame)
        {
            unit().setControlActions(0, 0);
            unit().setDesiredVelocity(0.5f);
            unit().driftToLocation(at(c.local.x, c.local.y, c.local.z));
            EXPECT_EQ(actions(), c.strafe) << c.name;
            EXPECT_FLOAT_EQ(unit().desiredVelocity, c.velocity) << c.name;
        }
        EXPECT_EQ(unit().flownToLocation, at(c.local.x, c.local.y, c.local.z));
    }

    // An engine without maximum velocity asks for no speed.
    engine().maxVelocity = 0.0;
    unit().driftToLocation(at(0.0f, 0.0f, 700.0f));
    EXPECT_EQ(unit().desiredVelocity, 0.0f);
}

TEST(ControlUnitDrift, WithoutThrustersOrEngineOnlyTheLocationIsStored)
{
    Entity craft;
    for (int type : {cp::Position::Type, Unit::Type, cp::Engine::Type})
        craft.addComponent(type);
    auto* unit = craft.findComponent<Unit>();
    unit->driftToLocation(glm::vec3(500.0f, 0.0f, 0.0f));
    EXPECT_EQ(unit->flownToLocation, glm::vec3(500.0f, 0.0f, 0.0f));
    EXPECT_EQ(unit->getControlActions(0), 0u);
    EXPECT_EQ(unit->desiredVelocity, 0.0f);

    Unit loose(nullptr);
    loose.driftToLocation(glm::vec3(1.0f));
    EXPECT_EQ(loose.flownToLocation, glm::vec3(1.0f));
}

TEST(EntityAcceleration, FlightAssistBeforeEngineElseNothing)
{
    Entity craft;
    EXPECT_EQ(craft.getAcceleration(), 0.0);
    auto* engine = static_cast<cp::Engine*>(craft.addComponent(cp::Engine::Type));
    engine->acceleration = 5.0;
    EXPECT_EQ(craft.getAcceleration(), engine->getAcceleration());
    auto* assist = static_cast<cp::FlightAssist*>(craft.addComponent(cp::FlightAssist::Type));
    assist->dampenerAcceleration = 30.0;
    assist->thrustZ = 20.0;
    EXPECT_EQ(craft.getAcceleration(), 50.0);
}

} // namespace
