#include "common/components/spatial/rotator.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/gyros.h"
#include "common/components/systems/thrusters.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <optional>
#include <stdexcept>

namespace
{

struct Drive
{
    double thrusters;
    float thrustersFactor;
    float gyros;
    float gyrosFactor;
};

// A craft whose thrusters and gyros give the same rates about all three axes,
// or lack either part. The rates are set after the set-up, in which the plan
// tells both its first statistics.
Entity makeCraft(std::optional<Drive> drive, bool withThrusters = true, bool withGyros = true)
{
    Entity craft;
    craft.addComponent(cp::Position::Type);
    craft.addComponent(cp::Plan::Type);
    craft.addComponent(cp::Velocity::Type);
    craft.addComponent(cp::ControlUnit::Type);
    if (drive && withThrusters)
        craft.addComponent(cp::Thrusters::Type);
    if (drive && withGyros)
        craft.addComponent(cp::Gyros::Type);
    craft.addComponent(cp::Rotator::Type);
    craft.initialize();
    if (auto* thrusters = craft.findComponent<cp::Thrusters>())
    {
        thrusters->yaw = thrusters->pitch = thrusters->roll = drive->thrusters;
        thrusters->setEnergyFactor(drive->thrustersFactor);
    }
    if (auto* gyros = craft.findComponent<cp::Gyros>())
    {
        gyros->yaw = gyros->pitch = gyros->roll = drive->gyros;
        gyros->setEnergyFactor(drive->gyrosFactor);
    }
    return craft;
}

TEST(Rotator, RatesAddThrustersAndGyrosWithSupplyAndAreCappedAtFour)
{
    struct Case
    {
        const char* what;
        Drive drive;
        bool thrusters, gyros;
        float acceleration, nominal;
    };
    const Case cases[] = {
        {"both, capped", {3.0, 1.0f, 2.0f, 1.0f}, true, true, 4.0f, 4.0f},
        {"half supplied thrusters", {1.0, 0.5f, 0.0f, 0.0f}, true, false, 0.5f, 1.0f},
        {"half supplied gyros", {0.0, 0.0f, 2.0f, 0.5f}, false, true, 1.0f, 2.0f},
        {"unsupplied", {1.0, 0.0f, 1.5f, 0.0f}, true, true, 0.0f, 2.5f},
        {"neither", {9.0, 1.0f, 9.0f, 1.0f}, false, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Entity craft = makeCraft(c.drive, c.thrusters, c.gyros);
        const auto* rotator = craft.findComponent<cp::Rotator>();
        for (float value : {rotator->getYawAcceleration(), rotator->getPitchAcceleration(),
                            rotator->getRollAcceleration()})
            EXPECT_FLOAT_EQ(value, c.acceleration) << c.what;
        for (float value : {rotator->getYawBraking(), rotator->getPitchBraking(), rotator->getRollBraking()})
            EXPECT_FLOAT_EQ(value, 2.0f * c.acceleration) << c.what;
        for (float value : {rotator->getNominalYawAcceleration(), rotator->getNominalPitchAcceleration(),
                            rotator->getNominalRollAcceleration()})
            EXPECT_FLOAT_EQ(value, c.nominal) << c.what;
    }
    EXPECT_EQ(cp::Rotator::getMaxRate(), 4.0f);
}

TEST(Rotator, EachAxisReadsItsOwnRates)
{
    Entity craft = makeCraft(Drive{0.0, 1.0f, 0.0f, 1.0f});
    auto* thrusters = craft.findComponent<cp::Thrusters>();
    thrusters->yaw = 1.0;
    thrusters->pitch = 2.0;
    thrusters->roll = 3.0;
    craft.findComponent<cp::Gyros>()->roll = 0.5f;
    const auto* rotator = craft.findComponent<cp::Rotator>();
    EXPECT_FLOAT_EQ(rotator->getYawAcceleration(), 1.0f);
    EXPECT_FLOAT_EQ(rotator->getPitchAcceleration(), 2.0f);
    EXPECT_FLOAT_EQ(rotator->getRollAcceleration(), 3.5f);
}

class RotatorUpdate : public testing::Test
{
protected:
    // Rate 2 about every axis; the craft is turned (look +X, up +Z) so that
    // its own axes are not the world's.
    RotatorUpdate() : craft(makeCraft(Drive{2.0, 1.0f, 0.0f, 0.0f}))
    {
        position()->setOrientation(MatrixLookUp({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
    }

    cp::Position* position() { return craft.findComponent<cp::Position>(); }
    cp::Velocity* velocity() { return craft.findComponent<cp::Velocity>(); }
    cp::ControlUnit* unit() { return craft.findComponent<cp::ControlUnit>(); }
    cp::Rotator* rotator() { return craft.findComponent<cp::Rotator>(); }
    glm::vec3 up() { return position()->getCurrent().getUp(); }

    Entity craft;
};

TEST_F(RotatorUpdate, CommandAddsAngularSpeedAboutTheCraftsOwnAxis)
{
    unit()->setControlActions(cp::ControlUnit::YawRight, 0);
    rotator()->update(0.5f);
    EXPECT_FLOAT_EQ(velocity()->getAngularSpeed(), 1.0f);
    EXPECT_NEAR(glm::dot(velocity()->getRotationAxis(), up()), 1.0f, 1e-5f);

    // A factor beyond the limit is clamped to it before the time step.
    velocity()->setAngularVelocity({0.0f, 0.0f, 1.0f}, 0.0f);
    unit()->setTurningSpeedFactor({3.0f, 1.0f, 1.0f});
    unit()->setControlActions(cp::ControlUnit::YawLeft, 0);
    rotator()->update(0.5f);
    EXPECT_NEAR(glm::dot(velocity()->getRotationAxis() * velocity()->getAngularSpeed(), up()), -1.0f, 1e-5f);

    // Pitch bit 1 turns about -right, roll bit 32 about +look.
    velocity()->setAngularVelocity({0.0f, 0.0f, 1.0f}, 0.0f);
    unit()->setControlActions(cp::ControlUnit::PitchUp | cp::ControlUnit::RollPositive, 0);
    rotator()->update(0.5f);
    const glm::vec3 local = velocity()->getLocalAngularVelocity();
    EXPECT_NEAR(local.x, -1.0f, 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 1.0f, 1e-5f);
}

TEST_F(RotatorUpdate, BrakesEveryAxisWithoutCommand)
{
    struct Case
    {
        const char* what;
        double rate;
        float timeStep;
        uint32_t actions;
        float expected;
    };
    const Case cases[] = {
        {"by rate times time", 4.0, 0.1f, 0, 0.2f},
        {"never past zero", 4.0, 0.2f, 0, 0.0f},
        {"at least a ten-thousandth", 0.0, 0.1f, 0, 0.9999f},
        {"opposite bits neither command nor brake", 4.0, 0.1f,
         cp::ControlUnit::YawRight | cp::ControlUnit::YawLeft, 1.0f},
    };
    for (const Case& c : cases)
    {
        craft.findComponent<cp::Thrusters>()->yaw = c.rate;
        unit()->setControlActions(c.actions, 0);
        velocity()->setAngularVelocity(up(), 1.0f);
        rotator()->update(c.timeStep);
        EXPECT_NEAR(velocity()->getLocalAngularVelocity().y, c.expected, 1e-5f) << c.what;
    }
}

TEST_F(RotatorUpdate, StoppedRotationKeepsAUnitAxis)
{
    velocity()->setAngularVelocity(up(), 0.1f);
    rotator()->update(1.0f);
    EXPECT_EQ(velocity()->getAngularSpeed(), 0.0f);
    EXPECT_EQ(velocity()->getRotationAxis(), glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(Rotator, NeedsAControlUnitAndPositionButNotAVelocity)
{
    Entity loose;
    loose.addComponent(cp::Rotator::Type);
    loose.initialize();
    EXPECT_NO_THROW(loose.findComponent<cp::Rotator>()->update(0.1f));

    Entity uncontrolled;
    uncontrolled.addComponent(cp::Velocity::Type);
    uncontrolled.addComponent(cp::Position::Type);
    uncontrolled.addComponent(cp::Rotator::Type);
    uncontrolled.initialize();
    try
    {
        uncontrolled.findComponent<cp::Rotator>()->update(0.1f);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component ControlUnit not found");
    }
}

TEST(Rotator, CloneFindsItsOwnSiblings)
{
    Entity craft = makeCraft(Drive{1.0, 1.0f, 0.0f, 0.0f});
    Entity copy(craft);
    copy.findComponent<cp::Thrusters>()->yaw = 3.0;
    copy.findComponent<cp::Rotator>()->connect();
    EXPECT_FLOAT_EQ(copy.findComponent<cp::Rotator>()->getYawAcceleration(), 3.0f);
    EXPECT_FLOAT_EQ(craft.findComponent<cp::Rotator>()->getYawAcceleration(), 1.0f);
}

} // namespace
