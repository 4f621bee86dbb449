#include "common/components/systems/thrusters.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

constexpr uint32_t strafeRight = cp::ControlUnit::StrafeRight;
constexpr uint32_t strafeLeft = cp::ControlUnit::StrafeLeft;
constexpr uint32_t strafeUp = cp::ControlUnit::StrafeUp;
constexpr uint32_t strafeDown = cp::ControlUnit::StrafeDown;

// Statistics with thrusters: torques about up, right and look of 3000, 2000
// and 1000 against inertia (x 4, y 5, z 0), mass 2, and drains of both
// thruster block types besides an unrelated one.
BlockStatistics thrusterStatistics()
{
    BlockStatistics statistics;
    statistics.thrusterTorque = glm::dvec3(3000.0, 2000.0, 1000.0);
    statistics.momentOfInertia = glm::vec3(4.0f, 5.0f, 0.0f);
    statistics.thrusterThrust = glm::vec3(2001.0f, 4002.0f, 0.0f);
    statistics.mass = 2.0;
    statistics.energyDrains = {{7, 100.0}, {13, 50.0}, {14, 1000.0}};
    return statistics;
}

std::vector<unsigned char> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const unsigned char*>(stream.data());
    return std::vector<unsigned char>(data, data + stream.size());
}

class ThrustersTest : public testing::Test
{
protected:
    ThrustersTest()
    {
        craft.addComponent(cp::Position::Type);
        plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
        velocity = static_cast<cp::Velocity*>(craft.addComponent(cp::Velocity::Type));
        unit = static_cast<cp::ControlUnit*>(craft.addComponent(cp::ControlUnit::Type));
        asleep = static_cast<cp::Asleep*>(craft.addComponent(cp::Asleep::Type));
        thrusters = static_cast<cp::Thrusters*>(craft.addComponent(cp::Thrusters::Type));
        craft.initialize();
        // Look +X, up +Z: the craft's right is not the world's x.
        craft.findComponent<cp::Position>()->setOrientation(MatrixLookUp({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
    }

    Entity craft;
    cp::Plan* plan = nullptr;
    cp::Velocity* velocity = nullptr;
    cp::ControlUnit* unit = nullptr;
    cp::Asleep* asleep = nullptr;
    cp::Thrusters* thrusters = nullptr;
};

TEST_F(ThrustersTest, PlanStatisticsGiveTurningRatesThrustAndRequirement)
{
    plan->setStatistics(thrusterStatistics());

    EXPECT_DOUBLE_EQ(thrusters->yaw, double(float(3000.0 / 5.0 / 1000.0 * 15.0)));
    EXPECT_DOUBLE_EQ(thrusters->pitch, double(float(2000.0 / 4.0 / 1000.0 * 15.0)));
    EXPECT_EQ(thrusters->roll, 0.0) << "no inertia about the look axis";
    // m = 1000 · 2 + 1.
    EXPECT_FLOAT_EQ(thrusters->thrust.x, 1.1f);
    EXPECT_FLOAT_EQ(thrusters->thrust.y, 2.1f);
    EXPECT_FLOAT_EQ(thrusters->thrust.z, 0.1f);
    EXPECT_EQ(thrusters->planEnergy, 150.0);
    EXPECT_EQ(thrusters->getRequiredEnergy(), 150.0);

    // Rates are rounded to single precision before they are stored.
    const glm::vec3 rotation = cp::Thrusters::computeRotation(0.1, 0.0, 0.0, glm::vec3(1.0f, 3.0f, 1.0f));
    EXPECT_EQ(rotation, glm::vec3(0.0f, float(0.1 / 3.0 / 1000.0 * 15.0), 0.0f));

    // Without thrusters and without mass every axis keeps 0.1 of thrust.
    plan->setStatistics(BlockStatistics());
    EXPECT_EQ(thrusters->thrust, glm::vec3(0.1f));
    EXPECT_EQ(thrusters->yaw, 0.0);
    EXPECT_EQ(thrusters->pitch, 0.0);
    EXPECT_EQ(thrusters->getRequiredEnergy(), 0.0);
}

TEST_F(ThrustersTest, ThrusterBlocksBesideTheCentreTurnAboutUpAndLookOnly)
{
    plan->addBlock(1, glm::vec3(1.0f), glm::vec3(0.0f));
    plan->addBlock(7, glm::vec3(1.0f), glm::vec3(4.0f, 0.0f, 0.0f));

    // Offset along x only: no lever about the right axis.
    EXPECT_EQ(thrusters->pitch, 0.0);
    EXPECT_GT(thrusters->yaw, 0.0);
    EXPECT_GT(thrusters->roll, 0.0);
    EXPECT_GT(thrusters->thrust.x, 0.1f);
    EXPECT_GT(thrusters->getRequiredEnergy(), 0.0);
}

TEST_F(ThrustersTest, FixedValuesFromTheTableSurvivePlanChangesButTheRequirementFollows)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    row.set("fixed", true);
    row.set("yaw", 3.5);
    row.set("pitch", 2.5);
    row.set("roll", 1.5);
    row.set("thrust", glm::vec3(1.75f));
    thrusters->fromDataTable(table, row, ut::uuid());

    plan->setStatistics(thrusterStatistics());
    EXPECT_TRUE(thrusters->fixed);
    EXPECT_EQ(thrusters->yaw, 3.5);
    EXPECT_EQ(thrusters->pitch, 2.5);
    EXPECT_EQ(thrusters->roll, 1.5);
    EXPECT_EQ(thrusters->thrust, glm::vec3(1.75f));
    EXPECT_EQ(thrusters->getRequiredEnergy(), 150.0);
}

TEST_F(ThrustersTest, StrafingMovesAlongTheCraftsAxesScaledBySupply)
{
    thrusters->thrust = glm::vec3(2.0f, 3.0f, 5.0f);
    const glm::vec3 right = craft.getRight();
    const glm::vec3 up = craft.getUp();
    struct Case
    {
        const char* what;
        uint32_t actions;
        float factor;
        glm::vec3 change;
    };
    const Case cases[] = {
        {"right", strafeRight, 1.0f, right * 2.0f * 0.5f},
        {"left at half supply", strafeLeft, 0.5f, -right * 2.0f * 0.5f * 0.5f},
        {"up and right", strafeUp | strafeRight, 1.0f, (up * 3.0f + right * 2.0f) * 0.5f},
        {"down", strafeDown, 1.0f, -up * 3.0f * 0.5f},
    };
    for (const Case& c : cases)
    {
        velocity->setVelocity(glm::dvec3(0.0));
        unit->setControlActions(c.actions, 0);
        thrusters->setEnergyFactor(c.factor);
        thrusters->update(0.5f);
        const glm::vec3 moved(velocity->getVelocity());
        EXPECT_NEAR(moved.x, c.change.x, 1e-6f) << c.what;
        EXPECT_NEAR(moved.y, c.change.y, 1e-6f) << c.what;
        EXPECT_NEAR(moved.z, c.change.z, 1e-6f) << c.what;
    }
}

TEST_F(ThrustersTest, NoStrafingChangesNothingAndLeavesTheCraftAsleep)
{
    thrusters->thrust = glm::vec3(2.0f);
    struct Case
    {
        const char* what;
        uint32_t actions;
        float factor;
    };
    const Case cases[] = {
        {"opposite bits cancel", strafeRight | strafeLeft | strafeUp | strafeDown, 1.0f},
        {"no supply", strafeRight, 0.0f},
        {"turning only", 0x3f, 1.0f},
    };
    for (const Case& c : cases)
    {
        velocity->setVelocity(glm::dvec3(1.0, 0.0, 0.0));
        asleep->wakeUp("before");
        unit->setControlActions(c.actions, 0);
        thrusters->setEnergyFactor(c.factor);
        thrusters->update(1.0f);
        EXPECT_EQ(velocity->getVelocity(), glm::dvec3(1.0, 0.0, 0.0)) << c.what;
        EXPECT_EQ(asleep->getWakeReason(), "before") << c.what;
    }

    unit->setControlActions(strafeUp, 0);
    thrusters->setEnergyFactor(1.0f);
    thrusters->update(1.0f);
    EXPECT_EQ(asleep->getWakeReason(), "Thrusters strafing");
}

TEST(Thrusters, UpdateNeedsControlUnitAndPositionButNotVelocity)
{
    struct Case
    {
        bool velocity, unit, position;
        const char* error;
    };
    const Case cases[] = {
        {false, false, false, nullptr},
        {true, false, true, "Component ControlUnit not found"},
        {true, true, false, "Component Position not found"},
    };
    for (const Case& c : cases)
    {
        Entity craft;
        craft.addComponent(cp::Plan::Type);
        if (c.velocity)
            craft.addComponent(cp::Velocity::Type);
        if (c.unit)
            craft.addComponent(cp::ControlUnit::Type);
        if (c.position)
            craft.addComponent(cp::Position::Type);
        auto* thrusters = static_cast<cp::Thrusters*>(craft.addComponent(cp::Thrusters::Type));
        craft.initialize();
        if (!c.error)
        {
            EXPECT_NO_THROW(thrusters->update(1.0f));
            continue;
        }
        try
        {
            thrusters->update(1.0f);
            ADD_FAILURE() << "no error: " << c.error;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(Thrusters, ConnectNeedsAPlanAndEntersItsSceneWhileAwake)
{
    Entity lone;
    lone.addComponent(cp::Thrusters::Type);
    EXPECT_THROW(
        {
            try
            {
                lone.initialize();
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "Component Plan not found");
                throw;
            }
        },
        std::runtime_error);

    test::FakeScene scene;
    Entity craft(&scene);
    craft.addComponent(cp::Plan::Type);
    auto* thrusters = craft.addComponent(cp::Thrusters::Type);
    craft.initialize();
    EXPECT_EQ(scene.awakeUpdated.count(thrusters), 1u);
    EXPECT_EQ(scene.updated.count(thrusters), 0u);
    EXPECT_TRUE(thrusters->updatesInParallel());
}

TEST(Thrusters, StreamFormHoldsEveryValueBehindTheConsumersBytes)
{
    cp::Thrusters fresh(nullptr);
    DataStream freshStream;
    fresh.serialize(freshStream);
    std::vector<unsigned char> expected = {0xff, 0xff, 0xff, 0xff, 0x01, 0x00};
    expected.resize(42, 0);
    EXPECT_EQ(bytesOf(freshStream), expected);

    cp::Thrusters thrusters(nullptr);
    thrusters.fixed = true;
    thrusters.yaw = 1.25;
    thrusters.pitch = -2.5;
    thrusters.roll = 1e-9;
    thrusters.thrust = glm::vec3(0.5f, 1.5f, 2.5f);
    thrusters.planEnergy = 99.0;
    DataStream stream;
    thrusters.serialize(stream);
    ASSERT_EQ(stream.size(), 42u);

    cp::Thrusters read(nullptr);
    read.deserialize(stream);
    EXPECT_TRUE(read.fixed);
    EXPECT_EQ(read.yaw, 1.25);
    EXPECT_EQ(read.pitch, -2.5);
    EXPECT_EQ(read.roll, 1e-9);
    EXPECT_EQ(read.thrust, glm::vec3(0.5f, 1.5f, 2.5f));
    EXPECT_EQ(read.planEnergy, 0.0) << "the reader has it from its own plan";

    DataStream update;
    thrusters.writeUpdate(update);
    EXPECT_EQ(update.size(), 5u) << "updates carry the consumer's values alone";
}

TEST(Thrusters, StreamWithNonFiniteValuesIsRefusedWithoutChangingThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        double pitch;
        float thrustY;
    };
    const Case cases[] = {{nan, 1.0f}, {1.0, inf}};
    for (const Case& c : cases)
    {
        cp::Thrusters sent(nullptr);
        sent.fixed = true;
        sent.pitch = c.pitch;
        sent.thrust.y = c.thrustY;
        DataStream stream;
        sent.serialize(stream);

        cp::Thrusters read(nullptr);
        read.yaw = 7.0;
        read.thrust = glm::vec3(3.0f);
        EXPECT_THROW(read.deserialize(stream), std::runtime_error);
        EXPECT_FALSE(read.fixed);
        EXPECT_EQ(read.yaw, 7.0);
        EXPECT_EQ(read.thrust, glm::vec3(3.0f));
    }
}

TEST(Thrusters, TableFormRoundTripsAndDefaultsMissingOrNonFiniteColumns)
{
    cp::Thrusters thrusters(nullptr);
    thrusters.fixed = true;
    thrusters.yaw = 1.0;
    thrusters.pitch = 2.0;
    thrusters.roll = 3.0;
    thrusters.thrust = glm::vec3(4.0f, 5.0f, 6.0f);
    DataTable table(nullptr);
    DataRow row = table.newRow();
    thrusters.toDataTable(table, row, ut::uuid());

    cp::Thrusters read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_TRUE(read.fixed);
    EXPECT_EQ(read.yaw, 1.0);
    EXPECT_EQ(read.pitch, 2.0);
    EXPECT_EQ(read.roll, 3.0);
    EXPECT_EQ(read.thrust, glm::vec3(4.0f, 5.0f, 6.0f));

    DataTable damaged(nullptr);
    DataRow damagedRow = damaged.newRow();
    damagedRow.set("yaw", std::numeric_limits<double>::infinity());
    damagedRow.set("thrust", glm::vec3(1.0f, std::nanf(""), 1.0f));
    read.fromDataTable(damaged, damagedRow, ut::uuid());
    EXPECT_FALSE(read.fixed);
    EXPECT_EQ(read.yaw, 0.0);
    EXPECT_EQ(read.pitch, 0.0);
    EXPECT_EQ(read.thrust, glm::vec3(0.0f));
}

TEST(Thrusters, CloneKeepsEveryValue)
{
    cp::Thrusters thrusters(nullptr);
    thrusters.planEnergy = 10.0;
    thrusters.fixed = true;
    thrusters.yaw = 1.0;
    thrusters.pitch = 2.0;
    thrusters.roll = 3.0;
    thrusters.thrust = glm::vec3(4.0f);
    thrusters.setEnergyFactor(0.25f);
    std::unique_ptr<cp::BaseComponent> copy(thrusters.clone());
    const auto& clone = static_cast<const cp::Thrusters&>(*copy);
    EXPECT_EQ(clone.getEntity(), nullptr);
    EXPECT_EQ(clone.planEnergy, 10.0);
    EXPECT_TRUE(clone.fixed);
    EXPECT_EQ(glm::dvec3(clone.yaw, clone.pitch, clone.roll), glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(clone.thrust, glm::vec3(4.0f));
    EXPECT_EQ(clone.getEnergyFactor(), 0.25f);
}

} // namespace
