#include "common/components/systems/engine.h"

#include "common/components/crew/crew.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/energysystem.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/world/rules/coordinates.h"
#include "common/world/rules/gamesettings.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{

// Sets the difficulty for one test and restores it afterwards.
struct DifficultyScope
{
    explicit DifficultyScope(int value) : previous(*GameSettings::current())
    {
        GameSettings settings = previous;
        settings.difficulty = value;
        settings.apply();
    }
    ~DifficultyScope() { previous.apply(); }
    GameSettings previous;
};

// Engine thrust 10,000,000 on mass 100: a maximum velocity of 7.5 + 15 ln 2
// and an acceleration of 100; the engine blocks drain 50 W.
BlockStatistics engineStatistics()
{
    BlockStatistics statistics;
    statistics.engineThrust = 10'000'000.0;
    statistics.mass = 100.0;
    statistics.energyDrains = {{3, 50.0}};
    statistics.inertiaDampening = 500'000.0; // dampeners brake by 5
    return statistics;
}

const double vmax = 7.5 + 15.0 * std::log(2.0);

// A player-owned craft in a scene, flown by player 1 unless told otherwise,
// with an energy store of 1000 J and the engine at full energy.
class EngineTest : public testing::Test
{
protected:
    explicit EngineTest(bool withCrew = false)
    {
        scene.gameContext = &game;
        craft.addComponent(cp::Position::Type);
        velocity = static_cast<cp::Velocity*>(craft.addComponent(cp::Velocity::Type));
        plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
        owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
        unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit::Type));
        thrusters = static_cast<cp::Thrusters*>(craft.addComponent(cp::Thrusters::Type));
        energy = static_cast<cp::EnergySystem*>(craft.addComponent(cp::EnergySystem::Type));
        craft.addComponent(cp::FlightAssist::Type);
        bonuses = static_cast<cp::StatsBonuses*>(craft.addComponent(cp::StatsBonuses::Type));
        if (withCrew)
            crew = static_cast<cp::Crew*>(craft.addComponent(cp::Crew::Type));
        engine = static_cast<cp::Engine*>(craft.addComponent(cp::Engine::Type));
        scene.addEntity(craft);
        craft.initialize();
        owner->setFactionIndex(1);
        unit->enterSeat(1);
        plan->setStatistics(engineStatistics());
        energy->setCapacity(1000.0);
        energy->setEnergy(1000.0);
        engine->setEnergyFactor(1.0f);
    }

    glm::dvec3 look() const { return glm::dvec3(craft.getLook()); }
    double speed() const { return glm::length(velocity->getVelocity()); }

    test::PlayerAndPirates game;
    test::FakeScene scene;
    Entity craft{&scene};
    cp::Velocity* velocity = nullptr;
    cp::Plan* plan = nullptr;
    cp::Owner* owner = nullptr;
    cp::ControlUnit* unit = nullptr;
    cp::Thrusters* thrusters = nullptr;
    cp::EnergySystem* energy = nullptr;
    cp::StatsBonuses* bonuses = nullptr;
    cp::Crew* crew = nullptr;
    cp::Engine* engine = nullptr;
};

struct CrewedEngineTest : EngineTest
{
    CrewedEngineTest() : EngineTest(true) {}
};

} // namespace

TEST_F(EngineTest, ThrustAndMassGiveVelocityAndAcceleration)
{
    struct Case
    {
        double thrust;
        double mass;
        double maxVelocity;
        double acceleration;
    };
    const Case cases[] = {
        {0.0, 0.0, 7.5, 0.0},
        {10'000'000.0, 100.0, 7.5 + 15.0 * std::log(2.0), 100.0},
        {50'000'000.0, 1000.0, 7.5 + 15.0 * std::log(6.0), 50.0},
    };
    for (const auto& c : cases)
    {
        BlockStatistics statistics;
        statistics.engineThrust = c.thrust;
        statistics.mass = c.mass;
        plan->setStatistics(statistics);
        EXPECT_NEAR(engine->maxVelocity, c.maxVelocity, 1e-5) << c.thrust;
        EXPECT_NEAR(engine->acceleration, c.acceleration, 1e-5) << c.thrust;
        EXPECT_NEAR(craft.getMaxVelocity(), c.maxVelocity, 1e-5) << "piloted: speed factor 1";
    }
    EXPECT_EQ(engine->planEnergy, 0.0);
}

TEST_F(EngineTest, BonusesApplyAndNeverMakeTheFiguresNegative)
{
    bonuses->addMultiplier(12, nullptr, 2.0f);
    EXPECT_NEAR(engine->maxVelocity, 2.0 * vmax, 1e-4);
    bonuses->addMultiplier(13, nullptr, -3.0f);
    EXPECT_EQ(engine->acceleration, 0.0);
    EXPECT_NEAR(engine->computeMaxVelocity(true, false, false), vmax, 1e-5);
    engine->setEnergyFactor(0.5f);
    EXPECT_NEAR(engine->computeAcceleration(true, true, false), 50.0, 1e-5);
}

TEST_F(EngineTest, ReverseAccelerationFollowsTheThrustersLookAxis)
{
    BlockStatistics statistics = engineStatistics();
    statistics.thrusterThrust = glm::vec3(0.0f, 0.0f, 190'001.9f);
    plan->setStatistics(statistics);
    EXPECT_NEAR(engine->reverseAcceleration, double(thrusters->thrust.z), 1e-12);
    EXPECT_NEAR(engine->reverseAcceleration, 2.0, 1e-5);
}

TEST_F(EngineTest, SpeedFactorDependsOnPilotOwnerDifficultyAndSector)
{
    struct Case
    {
        int difficulty;
        int x;
        int y;
        float factor;
    };
    const Case cases[] = {
        {0, 0, 0, 3.0f},   {0, 325, 0, 2.0f},  {0, 300, 400, 1.0f}, {0, 600, 0, 1.0f}, {1, 375, 0, 2.5f},
        {1, 600, 0, 2.0f}, {-3, 0, 0, 1.0f},   {-2, 0, 0, 1.5f},    {-2, 250, 0, 1.25f}, {-1, 250, 0, 2.0f},
        {-1, 0, 500, 1.0f}, {2, 900, 0, 3.0f}, {3, 0, 0, 3.0f},
    };
    for (const auto& c : cases)
    {
        DifficultyScope difficulty(c.difficulty);
        EXPECT_NEAR(cp::Engine::getSectorSpeedFactor(Coordinates(c.x, c.y)), c.factor, 1e-5)
            << c.difficulty << " at " << c.x << ", " << c.y;
    }

    DifficultyScope veteran(0);
    EXPECT_EQ(engine->getSpeedFactor(), 1.0f) << "a player flies it";
    unit->leaveSeat(1);
    EXPECT_EQ(engine->getSpeedFactor(), 4.0f) << "player-owned, nobody flies it";
    EXPECT_NEAR(engine->getMaxVelocity(), 4.0 * vmax, 1e-5);
    EXPECT_NEAR(engine->getAcceleration(), 400.0, 1e-5);
    owner->setFactionIndex(2);
    scene.sectorCoordinates = Coordinates(325, 0);
    EXPECT_EQ(engine->getSpeedFactor(), 2.0f);
    EXPECT_EQ(engine->getRequiredEnergy(), 0.0) << "AI crafts fly for free";
}

TEST_F(EngineTest, AcceleratesAlongTheLookDirectionUpToTheDesiredSpeed)
{
    unit->desiredVelocity = 1.0f;
    engine->update(0.1f);
    EXPECT_TRUE(engine->accelerating);
    EXPECT_NEAR(speed(), 10.0, 1e-5);
    EXPECT_NEAR(glm::dot(velocity->getVelocity(), look()), 10.0, 1e-5);
    engine->update(0.1f);
    EXPECT_NEAR(speed(), vmax, 1e-5) << "clamped at the desired speed";
    engine->update(0.1f);
    EXPECT_FALSE(engine->accelerating);
    EXPECT_NEAR(speed(), vmax, 1e-5);
}

TEST_F(EngineTest, FlightAssistBrakesWhenThePilotLetsGoOrPullsBack)
{
    struct Case
    {
        float desired;
        const char* what;
    };
    const Case cases[] = {{0.0f, "let go"}, {-0.5f, "pulls back while moving forward"}};
    for (const auto& c : cases)
    {
        velocity->setVelocity(look() * 10.0);
        unit->desiredVelocity = c.desired;
        engine->update(0.5f);
        EXPECT_TRUE(engine->flightAssistBraking) << c.what;
        EXPECT_FALSE(engine->reversing) << c.what;
        const double forward = glm::dot(velocity->getVelocity(), look());
        EXPECT_LT(forward, 10.0) << c.what;
        EXPECT_GE(forward, 0.0) << c.what;
    }
}

TEST_F(EngineTest, BoostStartsOnlyWithEnoughStoredEnergy)
{
    unit->setControlActions(cp::ControlUnit::Boost, 0);
    unit->desiredVelocity = 1.0f;

    energy->setEnergy(100.0);
    engine->update(1.0f);
    EXPECT_FALSE(engine->boosting) << "10 % of the store";
    EXPECT_NEAR(engine->speedLimit, vmax, 1e-5);
    EXPECT_EQ(engine->getRequiredEnergy(), 50.0);

    energy->setEnergy(300.0);
    engine->update(1.0f);
    EXPECT_TRUE(engine->boosting);
    EXPECT_NEAR(engine->speedLimit, 4.0 * vmax, 1e-5);
    EXPECT_DOUBLE_EQ(engine->boostEnergy, 3.0 * 50.0 + 50.0);
    engine->update(1.0f);
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 50.0 + 250.0);

    // A store that runs dry ends the boost after this frame.
    energy->setEnergy(0.0);
    engine->update(1.0f);
    EXPECT_FALSE(engine->boosting);
}

TEST_F(EngineTest, BoostLimitSinksByTwentyPerSecondAfterRelease)
{
    unit->setControlActions(cp::ControlUnit::Boost, 0);
    unit->desiredVelocity = 1.0f;
    engine->update(0.0f);
    ASSERT_TRUE(engine->boosting);
    velocity->setVelocity(look() * (4.0 * vmax));

    unit->setControlActions(0, 0);
    const double expected[] = {4.0 * vmax - 20.0, 4.0 * vmax - 40.0, vmax, vmax};
    for (double limit : expected)
    {
        engine->update(1.0f);
        EXPECT_FALSE(engine->boosting);
        EXPECT_NEAR(engine->speedLimit, limit, 1e-5);
        EXPECT_NEAR(speed(), limit, 1e-5);
    }
}

TEST_F(EngineTest, ScriptBoostEndsUnlessTheActionIsHeld)
{
    engine->setBoosting(true);
    EXPECT_TRUE(engine->boosting);
    engine->update(0.1f);
    EXPECT_FALSE(engine->boosting);

    energy->setEnergy(100.0);
    engine->setBoosting(true);
    EXPECT_FALSE(engine->boosting) << "too little stored energy";
}

TEST_F(EngineTest, DriftKeepsTheSpeedButCapsItAtTheLimit)
{
    unit->setControlActions(cp::ControlUnit::Drift, 0);
    unit->desiredVelocity = 1.0f;
    const glm::dvec3 sideways = glm::dvec3(craft.getRight());
    velocity->setVelocity(sideways * 5.0);
    engine->update(0.5f);
    EXPECT_NEAR(speed(), 5.0, 1e-5);
    EXPECT_FALSE(engine->accelerating);

    velocity->setVelocity(sideways * 100.0);
    engine->update(0.5f);
    EXPECT_NEAR(speed(), vmax, 1e-5);
}

TEST_F(EngineTest, NegativeDesiredVelocityFliesBackwardsOnTheThrusters)
{
    unit->leaveSeat(1); // nobody flies it: speed factor 4, normal limit
    thrusters->thrust = glm::vec3(0.1f, 0.1f, 2.0f);
    engine->updateStats();
    unit->desiredVelocity = -0.1f;

    engine->update(0.5f);
    EXPECT_TRUE(engine->reversing);
    EXPECT_NEAR(glm::dot(velocity->getVelocity(), look()), -4.0, 1e-5);
    for (int i = 0; i < 100; ++i)
        engine->update(0.5f);
    EXPECT_NEAR(speed(), 4.0 * vmax, 1e-5) << "only the limit stops it";
}

TEST(Engine, RequiresPlanAndFlightComponents)
{
    Entity noPlan;
    noPlan.addComponent(cp::Engine::Type);
    EXPECT_THROW(noPlan.initialize(), std::runtime_error);

    struct Case
    {
        bool velocity;
        bool unit;
        const char* message;
    };
    const Case cases[] = {{false, true, "Component Velocity not found"},
                          {true, false, "Component ControlUnit not found"}};
    for (const auto& c : cases)
    {
        Entity craft;
        craft.addComponent(cp::Position::Type);
        craft.addComponent(cp::Plan::Type);
        if (c.velocity)
            craft.addComponent(cp::Velocity::Type);
        if (c.unit)
            craft.addComponent(cp::ControlUnit::Type);
        auto* engine = static_cast<cp::Engine*>(craft.addComponent(cp::Engine::Type));
        craft.initialize();
        engine->accelerating = true;
        try
        {
            engine->update(0.1f);
            ADD_FAILURE() << c.message;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(engine->accelerating) << "nothing changes before the check";
    }
}

TEST_F(CrewedEngineTest, EngineersScaleTheFiguresAndChangesReachTheEngine)
{
    BlockStatistics statistics = engineStatistics();
    statistics.blockVolumes = {{3, 300.0}}; // 10 engineers required
    plan->setStatistics(statistics);
    EXPECT_NEAR(engine->maxVelocity, 0.2 * vmax, 1e-5) << "no engineers";

    crew->add(5, cp::Crew::CrewMan(CrewProfession::Engine));
    EXPECT_NEAR(engine->maxVelocity, 0.6 * vmax, 1e-5);
    EXPECT_NEAR(engine->acceleration, 60.0, 1e-4);

    crew->clear();
    EXPECT_NEAR(engine->maxVelocity, 0.2 * vmax, 1e-5) << "a reset is heard too";
}

TEST_F(EngineTest, CloneCopiesEveryValue)
{
    unit->setControlActions(cp::ControlUnit::Boost, 0);
    engine->update(0.5f);
    engine->reverseAcceleration = 3.0;
    engine->driftCorrected = true;
    std::unique_ptr<cp::Engine> copy(static_cast<cp::Engine*>(engine->clone()));
    EXPECT_EQ(copy->planEnergy, 50.0);
    EXPECT_EQ(copy->maxVelocity, engine->maxVelocity);
    EXPECT_EQ(copy->acceleration, engine->acceleration);
    EXPECT_EQ(copy->reverseAcceleration, 3.0);
    EXPECT_TRUE(copy->boosting);
    EXPECT_EQ(copy->speedLimit, engine->speedLimit);
    EXPECT_EQ(copy->boostEnergy, engine->boostEnergy);
    EXPECT_TRUE(copy->driftCorrected);
    EXPECT_EQ(copy->getEnergyFactor(), 1.0f);
}
