#include "common/components/controlunit.h"

#include "common/components/position.h"
#include "common/entity/entity.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(ControlUnit, FreeSeatsReportNoActionsWhileAPlayerIsAboard)
{
    cp::ControlUnit unit(nullptr);
    ASSERT_EQ(unit.seats.size(), 1u);
    unit.seats.push_back({});
    unit.setControlActions(5, 0);
    unit.setControlActions(9, 1);
    EXPECT_EQ(unit.getControlActions(0), 5u);
    EXPECT_EQ(unit.getControlActions(1), 9u);
    EXPECT_FALSE(unit.hasPlayers());

    unit.seats[0].player = 3;
    EXPECT_EQ(unit.getControlActions(0), 5u);
    EXPECT_EQ(unit.getControlActions(1), 0u);
    EXPECT_EQ(unit.getOccupiedSeatCount(), 1);

    for (int outside : {-1, 2})
        EXPECT_EQ(unit.getControlActions(outside), 0u) << outside;
    unit.setControlActions(7, 2);
    EXPECT_EQ(unit.seats.size(), 2u);
}

TEST(ControlUnit, OnlyRealChangesMarkTheUnitChanged)
{
    cp::ControlUnit unit(nullptr);
    EXPECT_EQ(unit.getTurningSpeedFactor(), glm::vec3(1.0f));
    unit.setControlActions(0, 0);
    unit.setDesiredVelocity(0.0f);
    unit.setTurningSpeedFactor(glm::vec3(1.0f));
    EXPECT_FALSE(unit.isChanged());
    unit.setDesiredVelocity(0.5f);
    EXPECT_TRUE(unit.isChanged());
    EXPECT_EQ(unit.desiredVelocity, 0.5f);
}

TEST(ControlUnit, StopHaltsTheCraftWhereItIs)
{
    Entity craft;
    craft.addComponent(cp::Position::Type);
    auto* unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit::Type));
    craft.findComponent<cp::Position>()->setPosition(glm::vec3(4.0f, 5.0f, 6.0f));
    unit->setControlActions(cp::ControlUnit::PitchUp, 0);
    unit->setDesiredVelocity(1.0f);
    unit->flownToLocation = {100.0f, 0.0f, 0.0f};
    unit->stop();
    EXPECT_EQ(unit->getControlActions(0), 0u);
    EXPECT_EQ(unit->desiredVelocity, 0.0f);
    EXPECT_EQ(unit->flownToLocation, glm::vec3(4.0f, 5.0f, 6.0f));
}

TEST(ControlUnit, CloneKeepsSeatsAndSteeringValues)
{
    cp::ControlUnit unit(nullptr);
    unit.seats[0].player = 4;
    unit.setControlActions(cp::ControlUnit::YawLeft, 0);
    unit.setTurningSpeedFactor({2.0f, 3.0f, 4.0f});
    unit.flownToLocation = {1.0f, 2.0f, 3.0f};
    std::unique_ptr<cp::BaseComponent> copy(unit.clone());
    const auto& clone = static_cast<const cp::ControlUnit&>(*copy);
    EXPECT_EQ(clone.seats[0].player, 4);
    EXPECT_EQ(clone.getControlActions(0), uint32_t(cp::ControlUnit::YawLeft));
    EXPECT_EQ(clone.getTurningSpeedFactor(), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(clone.flownToLocation, glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST(ControlUnit, EntityHasAPilotWhenSomeSeatIsHeld)
{
    Entity craft;
    EXPECT_FALSE(craft.hasPilot());
    auto* unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit(nullptr)));
    EXPECT_FALSE(craft.hasPilot());
    unit->seats.push_back({});
    unit->seats[1].player = 2;
    EXPECT_TRUE(craft.hasPilot());
}

} // namespace
