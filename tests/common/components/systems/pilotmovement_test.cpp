#include "common/components/systems/pilotmovement.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/igamecontext.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace
{

class GameRules : public IGameContext
{
public:
    Relation getRelation(int, int) const override { return {}; }
    IFaction* getFaction(int) const override { return nullptr; }
    IPlayer* getPlayer(int) const override { return nullptr; }
    bool isSafePlayerInput() const override { return safePlayerInput; }

    bool safePlayerInput = false;
};

// A craft flown by player 7 in a scene whose game lets clients move their crafts.
class PilotMovementTest : public testing::Test
{
protected:
    PilotMovementTest()
    {
        scene.gameContext = &rules;
        auto* unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit(nullptr)));
        unit->addSeat();
        unit->enterSeat(pilot);
        unit->enterSeat(passenger);
        position = static_cast<cp::Position*>(craft.addComponent(cp::Position(nullptr)));
        velocity = static_cast<cp::Velocity*>(craft.addComponent(cp::Velocity(nullptr)));
        craft.setScene(&scene);
    }

    static constexpr int pilot = 7;
    static constexpr int passenger = 8;
    GameRules rules;
    test::FakeScene scene;
    Entity craft;
    cp::Position* position;
    cp::Velocity* velocity;
};

// What a client sends for its craft: a position at (5, 6, 7) and a velocity of (1, 2, 3).
DataStream positionUpdate(const glm::dvec3& translation = glm::dvec3(5, 6, 7))
{
    cp::Position sent(nullptr);
    sent.setPosition(translation);
    DataStream stream;
    sent.writeUpdate(stream);
    return stream;
}

DataStream velocityUpdate(const glm::dvec3& value = glm::dvec3(1, 2, 3))
{
    cp::Velocity sent(nullptr);
    sent.setVelocity(value);
    DataStream stream;
    sent.writeUpdate(stream);
    return stream;
}

} // namespace

TEST_F(PilotMovementTest, OnlyThePilotMovesTheCraftAndOnlyWithoutSafePlayerInput)
{
    struct Case
    {
        const char* name;
        int sender;
        bool safePlayerInput;
        bool taken;
    };
    const Case cases[] = {
        {"pilot", pilot, false, true},
        {"pilot with safe player input", pilot, true, false},
        {"passenger", passenger, false, false},
        {"stranger", 99, false, false},
        {"nobody", 0, false, false},
    };
    for (const Case& c : cases)
    {
        position->setPosition(glm::dvec3(0));
        velocity->setVelocity(glm::dvec3(0));
        rules.safePlayerInput = c.safePlayerInput;
        DataStream positions = positionUpdate();
        DataStream velocities = velocityUpdate();
        position->readClientUpdate(positions, c.sender);
        velocity->readClientUpdate(velocities, c.sender);
        const glm::dvec3 expectedPosition = c.taken ? glm::dvec3(5, 6, 7) : glm::dvec3(0);
        const glm::dvec3 expectedVelocity = c.taken ? glm::dvec3(1, 2, 3) : glm::dvec3(0);
        EXPECT_EQ(position->getCurrent().getTranslation(), expectedPosition) << c.name;
        EXPECT_EQ(velocity->getVelocity(), expectedVelocity) << c.name;
        // The whole update is read either way.
        EXPECT_EQ(uint64_t(positions.getReadPosition()), positions.size()) << c.name;
        EXPECT_EQ(uint64_t(velocities.getReadPosition()), velocities.size()) << c.name;
    }
}

TEST_F(PilotMovementTest, NothingIsTakenWithoutGameContextOrControlUnit)
{
    EXPECT_TRUE(acceptsPilotMovement(craft, pilot));
    scene.gameContext = nullptr;
    EXPECT_FALSE(acceptsPilotMovement(craft, pilot));

    scene.gameContext = &rules;
    Entity drone;
    drone.setScene(&scene);
    EXPECT_FALSE(acceptsPilotMovement(drone, pilot));
    Entity loose;
    EXPECT_FALSE(acceptsPilotMovement(loose, pilot));
}

TEST_F(PilotMovementTest, NonFiniteMovementIsRefused)
{
    const double infinite = std::numeric_limits<double>::infinity();
    DataStream velocities = velocityUpdate(glm::dvec3(infinite, 0, 0));
    EXPECT_THROW(velocity->readClientUpdate(velocities, pilot), std::runtime_error);
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(0));

    DataStream positions = positionUpdate(glm::dvec3(0, infinite, 0));
    EXPECT_THROW(position->readClientUpdate(positions, pilot), std::runtime_error);
    EXPECT_EQ(position->getCurrent().getTranslation(), glm::dvec3(0));
}
