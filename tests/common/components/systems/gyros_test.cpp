#include "common/components/systems/gyros.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

std::vector<unsigned char> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const unsigned char*>(stream.data());
    return std::vector<unsigned char>(data, data + stream.size());
}

TEST(Gyros, PlanStatisticsGiveTurningRatesAndRequirement)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* gyros = static_cast<cp::Gyros*>(craft.addComponent(cp::Gyros::Type));
    craft.initialize();

    BlockStatistics statistics;
    statistics.gyroTorque = glm::dvec3(2000.0, 3000.0, 500.0);
    statistics.momentOfInertia = glm::vec3(4.0f, 0.0f, 2.0f);
    statistics.energyDrains = {{14, 300.0}, {7, 1000.0}};
    plan->setStatistics(statistics);

    // No factor 15, unlike the thrusters; no inertia about up gives yaw 0.
    EXPECT_FLOAT_EQ(gyros->pitch, 0.5f);
    EXPECT_EQ(gyros->yaw, 0.0f);
    EXPECT_FLOAT_EQ(gyros->roll, 0.25f);
    EXPECT_EQ(gyros->getRequiredEnergy(), 300.0);
    EXPECT_EQ(cp::Gyros::computeRotation(statistics), glm::vec3(gyros->pitch, gyros->yaw, gyros->roll));

    Entity lone;
    lone.addComponent(cp::Gyros::Type);
    EXPECT_THROW(lone.initialize(), std::runtime_error);
}

TEST(Gyros, StreamFormIsTheConsumersBytesAndThreeRates)
{
    cp::Gyros fresh(nullptr);
    DataStream freshStream;
    fresh.serialize(freshStream);
    std::vector<unsigned char> expected = {0xff, 0xff, 0xff, 0xff, 0x01};
    expected.resize(17, 0);
    EXPECT_EQ(bytesOf(freshStream), expected);

    cp::Gyros gyros(nullptr);
    gyros.yaw = 1.5f;
    gyros.pitch = -0.5f;
    gyros.roll = 3.0f;
    DataStream stream;
    gyros.serialize(stream);
    cp::Gyros read(nullptr);
    read.deserialize(stream);
    EXPECT_EQ(glm::vec3(read.yaw, read.pitch, read.roll), glm::vec3(1.5f, -0.5f, 3.0f));
    DataStream update;
    gyros.writeUpdate(update);
    EXPECT_EQ(update.size(), 5u) << "updates carry the consumer's values alone";

    gyros.pitch = std::numeric_limits<float>::quiet_NaN();
    DataStream broken;
    gyros.serialize(broken);
    EXPECT_THROW(read.deserialize(broken), std::runtime_error);
    EXPECT_EQ(glm::vec3(read.yaw, read.pitch, read.roll), glm::vec3(1.5f, -0.5f, 3.0f));
}

TEST(Gyros, CloneKeepsEveryValue)
{
    cp::Gyros gyros(nullptr);
    gyros.planEnergy = 5.0;
    gyros.yaw = 1.0f;
    gyros.pitch = 2.0f;
    gyros.roll = 3.0f;
    gyros.setEnergyFactor(0.5f);
    std::unique_ptr<cp::BaseComponent> copy(gyros.clone());
    const auto& clone = static_cast<const cp::Gyros&>(*copy);
    EXPECT_EQ(clone.planEnergy, 5.0);
    EXPECT_EQ(glm::vec3(clone.yaw, clone.pitch, clone.roll), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(clone.getEnergyFactor(), 0.5f);
}

} // namespace
