#include "common/components/systems/flightassist.h"

#include "common/components/spatial/position.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

class FlightAssistTest : public testing::Test
{
protected:
    FlightAssistTest()
    {
        scene.gameContext = &game;
        craft.addComponent(cp::Position::Type);
        plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
        owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
        thrusters = static_cast<cp::Thrusters*>(craft.addComponent(cp::Thrusters::Type));
        assist = static_cast<cp::FlightAssist*>(craft.addComponent(cp::FlightAssist::Type));
        craft.initialize();
        owner->setFactionIndex(1);
    }

    test::PlayerAndPirates game;
    test::FakeScene scene;
    Entity craft{&scene};
    cp::Plan* plan = nullptr;
    cp::Owner* owner = nullptr;
    cp::Thrusters* thrusters = nullptr;
    cp::FlightAssist* assist = nullptr;
};

TEST_F(FlightAssistTest, PlanStatisticsGiveDampenersAndTheThrustersFreshValues)
{
    BlockStatistics statistics;
    statistics.mass = 2.0;
    statistics.inertiaDampening = 6000.0;
    statistics.thrusterThrust = glm::vec3(2001.0f, 4002.0f, 6003.0f);
    statistics.energyDrains = {{15, 40.0}, {7, 100.0}, {13, 20.0}};
    plan->setStatistics(statistics);

    EXPECT_DOUBLE_EQ(assist->dampenerAcceleration, 3.0);
    // The thrusters heard of the plan first, so their new thrust is copied.
    EXPECT_DOUBLE_EQ(assist->thrustX, double(thrusters->thrust.x));
    EXPECT_FLOAT_EQ(float(assist->thrustX), 1.1f);
    EXPECT_FLOAT_EQ(float(assist->thrustZ), 3.1f);
    EXPECT_DOUBLE_EQ(assist->getRequiredEnergy(), 40.0 + 0.5 * 120.0);

    statistics.mass = 0.0;
    plan->setStatistics(statistics);
    EXPECT_EQ(assist->dampenerAcceleration, 0.0);
}

TEST(FlightAssist, WithoutThrustersOnlyTheDampenersCount)
{
    Entity craft;
    craft.addComponent(cp::Position::Type);
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* assist = static_cast<cp::FlightAssist*>(craft.addComponent(cp::FlightAssist::Type));
    craft.initialize();
    BlockStatistics statistics;
    statistics.mass = 1.0;
    statistics.inertiaDampening = 5000.0;
    statistics.energyDrains = {{15, 40.0}, {7, 100.0}};
    plan->setStatistics(statistics);

    EXPECT_EQ(glm::dvec3(assist->thrustX, assist->thrustY, assist->thrustZ), glm::dvec3(0.0));
    EXPECT_EQ(assist->getRequiredEnergy(), 40.0);
    const auto state = assist->makeState(100.0, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
    EXPECT_EQ(glm::dvec3(state.capacityX, state.capacityY, state.capacityZ), glm::dvec3(0.0));
    expectNear(cp::FlightAssist::brake(state, 1.0, false), {-5.0, 0.0, 0.0}, "dampeners alone");

    Entity lone;
    lone.addComponent(cp::FlightAssist::Type);
    EXPECT_THROW(lone.initialize(), std::runtime_error);
}

TEST_F(FlightAssistTest, CapacitiesFollowTheCraftsOrientation)
{
    // Look along world x, up along world z: the right axis lies on world y.
    craft.findComponent<cp::Position>()->setOrientation(MatrixLookUp({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
    assist->thrustX = 2.0;
    assist->thrustY = 3.0;
    assist->thrustZ = 5.0;
    assist->dampenerAcceleration = 0.5;
    const auto state = assist->makeState(4.0, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0});
    EXPECT_NEAR(state.capacityX, 5.0, 1e-6);
    EXPECT_NEAR(state.capacityY, 2.0, 1e-6);
    EXPECT_NEAR(state.capacityZ, 3.0, 1e-6);
    EXPECT_EQ(state.dampener, 0.5);
    EXPECT_EQ(state.velocity, glm::dvec3(0.0, 4.0, 0.0));
    EXPECT_EQ(state.speed, 4.0);
    EXPECT_EQ(state.look, glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_TRUE(state.enabled);

    assist->setEnabled(false);
    EXPECT_FALSE(assist->makeState(4.0, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}).enabled);
}

TEST_F(FlightAssistTest, AICraftsBrakeWithAtLeastTenFromTheDampeners)
{
    assist->thrustX = 2.0;
    struct Case
    {
        const char* what;
        int faction;
        double dampeners, expected;
    };
    const Case cases[] = {
        {"player without dampeners", 1, 0.0, 2.0},
        {"AI without dampeners", 2, 0.0, 12.0},
        {"AI with strong dampeners", 2, 15.0, 17.0},
    };
    for (const Case& c : cases)
    {
        owner->setFactionIndex(c.faction);
        assist->dampenerAcceleration = c.dampeners;
        EXPECT_EQ(assist->getBrakeAcceleration(), c.expected - 2.0) << c.what;
        const auto state = assist->makeState(100.0, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
        expectNear(cp::FlightAssist::brake(state, 1.0, false), {-c.expected, 0.0, 0.0}, c.what);
    }
}

TEST(FlightAssistBrake, FadesBelowHalfSpeedWithAPlayerAboardAndNeverReverses)
{
    cp::FlightAssist::State state;
    state.enabled = true;
    state.direction = {1.0, 0.0, 0.0};
    state.dampener = 10.0;
    const auto brakeAt = [&](double speed, double timeStep, bool player) {
        state.speed = speed;
        state.velocity = state.direction * speed;
        return cp::FlightAssist::brake(state, timeStep, player).x;
    };

    EXPECT_DOUBLE_EQ(brakeAt(0.25, 0.01, true), 0.5 * brakeAt(1.0, 0.01, true));
    EXPECT_DOUBLE_EQ(brakeAt(0.25, 0.01, false), brakeAt(1.0, 0.01, false)) << "no player: full strength";
    EXPECT_EQ(brakeAt(0.0, 0.01, true), 0.0);
    // A change of 8 against a speed of 5 stops the craft exactly.
    state.dampener = 8.0;
    EXPECT_EQ(brakeAt(5.0, 1.0, false), -5.0);

    // Each world axis is limited on its own.
    state.direction = glm::normalize(glm::dvec3(3.0, -4.0, 0.0));
    state.speed = 0.5;
    state.velocity = state.direction * 0.5;
    state.dampener = 1.0;
    expectNear(cp::FlightAssist::brake(state, 1.0, false), {-0.3, 0.4, 0.0}, "diagonal, both clamped");
    expectNear(cp::FlightAssist::brake(state, 0.1, false), {-0.06, 0.08, 0.0}, "diagonal, unclamped");

    state.enabled = false;
    EXPECT_EQ(cp::FlightAssist::brake(state, 1.0, false), glm::dvec3(0.0));
}

TEST(FlightAssistDrift, TurnsTheMotionTowardsTheLookDirectionNeverPastIt)
{
    cp::FlightAssist::State state;
    state.enabled = true;
    state.look = {0.0, 0.0, 1.0};
    state.capacityX = 1.0;
    state.capacityZ = 3.0;
    state.dampener = 1.0;

    // Moving along the look direction: nothing to correct.
    state.speed = 2.0;
    state.direction = state.look;
    state.velocity = state.look * 2.0;
    EXPECT_EQ(cp::FlightAssist::correctDrift(state, 1.0), glm::dvec3(0.0));
    EXPECT_EQ(cp::FlightAssist::getCorrectionAcceleration(state), glm::dvec3(0.0));

    // Moving sideways along x: the gap to the look motion is (-2, 0, 2).
    state.direction = {1.0, 0.0, 0.0};
    state.velocity = {2.0, 0.0, 0.0};
    const double half = std::sqrt(0.5);
    expectNear(cp::FlightAssist::getCorrectionAcceleration(state), {half * 2.0, 0.0, half * 4.0}, "accelerations");
    expectNear(cp::FlightAssist::correctDrift(state, 0.1), {-half * 0.2, 0.0, half * 0.4}, "one short frame");
    expectNear(cp::FlightAssist::correctDrift(state, 10.0), {-2.0, 0.0, 2.0}, "clamped to the gap");

    state.enabled = false;
    EXPECT_EQ(cp::FlightAssist::correctDrift(state, 1.0), glm::dvec3(0.0));
}

TEST(FlightAssist, CloneKeepsEveryValue)
{
    cp::FlightAssist assist(nullptr);
    assist.planEnergy = 1.0;
    assist.thrustX = 2.0;
    assist.thrustY = 3.0;
    assist.thrustZ = 4.0;
    assist.dampenerAcceleration = 5.0;
    assist.setEnergyFactor(0.75f);
    std::unique_ptr<cp::BaseComponent> copy(assist.clone());
    const auto& clone = static_cast<const cp::FlightAssist&>(*copy);
    EXPECT_EQ(clone.planEnergy, 1.0);
    EXPECT_EQ(glm::dvec3(clone.thrustX, clone.thrustY, clone.thrustZ), glm::dvec3(2.0, 3.0, 4.0));
    EXPECT_EQ(clone.dampenerAcceleration, 5.0);
    EXPECT_EQ(clone.getEnergyFactor(), 0.75f);
    EXPECT_EQ(clone.getBrakeAcceleration(), 5.0);
}

} // namespace
