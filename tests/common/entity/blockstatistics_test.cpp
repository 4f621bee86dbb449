#include "common/entity/blockstatistics.h"

#include "common/entity/blocksampleoffsets.h"
#include "common/util/math/ray.h"

#include <gtest/gtest.h>

namespace
{

BlockStatistics::Entry block(const glm::vec3& lower, const glm::vec3& upper, double mass,
                             const glm::vec3& thrust = glm::vec3(0.0f))
{
    BlockStatistics::Entry entry;
    entry.statistics.mass = mass;
    entry.statistics.thrusterThrust = thrust;
    entry.center = (lower + upper) * 0.5f;
    entry.size = upper - lower;
    return entry;
}

BlockStatistics oneBlock(int32_t type, double volume, double drain, int material, double amount)
{
    BlockStatistics s;
    s.blockCounts[type] = 1;
    s.blockVolumes[type] = volume;
    s.energyDrains[type] = drain;
    s.volume = volume;
    s.resources[material] = amount;
    return s;
}

} // namespace

TEST(BlockSampleOffsets, AreTheEightOctantCentresInOrder)
{
    glm::vec3 sum(0.0f);
    for (const auto& offset : blockSampleOffsets)
        sum += offset;
    EXPECT_EQ(sum, glm::vec3(0.0f));

    const glm::vec3 expected[8] = {{1.5f, 3, 6}, {1.5f, 3, 2}, {1.5f, 1, 6}, {1.5f, 1, 2},
                                   {0.5f, 3, 6}, {0.5f, 3, 2}, {0.5f, 1, 6}, {0.5f, 1, 2}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(blockSamplePoint(glm::vec3(1, 2, 4), glm::vec3(2, 4, 8), k), expected[k]) << k;
}

TEST(BlockStatistics, EmptyRecordAnswersZeroAndHasNoBase)
{
    BlockStatistics empty;
    EXPECT_EQ(empty.getBlockNumber(1), 0);
    EXPECT_EQ(empty.getBlockVolume(1), 0.0);
    EXPECT_EQ(empty.getTotalEnergyDrain(), 0.0);
    EXPECT_EQ(empty.resources, std::vector<double>(7, 0.0));
    EXPECT_EQ(empty.energyGeneration, 0.0);
    EXPECT_EQ(empty.energyStorage, 0.0);
    EXPECT_EQ(empty.momentOfInertia, glm::vec3(0.0f));
    EXPECT_EQ(empty.centerOfMass, glm::vec3(0.0f));
    EXPECT_EQ(empty, BlockStatistics(std::vector<BlockStatistics::Entry>{}));
    EXPECT_TRUE(empty.blockCounts.empty()) << "lookups must not insert";
    EXPECT_EQ(BlockStatistics::computeInertiaTensor(std::vector<BlockStatistics::Entry>{}, glm::vec3(0.0f)), glm::dmat3(1.0));
}

TEST(BlockStatistics, SingleBlockGivesCentreExtentsAndMoments)
{
    const double m = 3.0;
    BlockStatistics s({block(glm::vec3(0, 0, 0), glm::vec3(2, 4, 8), m)});
    EXPECT_EQ(s.centerOfMass, glm::vec3(1, 2, 4));
    EXPECT_EQ(s.width, 4.0);
    EXPECT_EQ(s.height, 2.0);
    EXPECT_EQ(s.length, 8.0);
    EXPECT_EQ(s.averageBlockSize, glm::vec3(2, 4, 8));
    EXPECT_FLOAT_EQ(s.momentOfInertia.x, float(500 * m));
    EXPECT_FLOAT_EQ(s.momentOfInertia.y, float(425 * m));
    EXPECT_FLOAT_EQ(s.momentOfInertia.z, float(125 * m));
    EXPECT_EQ(s.mass, m);
    EXPECT_EQ(s.energyGeneration, BlockStatistics::baseEnergyGeneration);
    EXPECT_EQ(s.energyStorage, BlockStatistics::baseEnergyStorage);

    glm::dmat3 tensor = BlockStatistics::computeInertiaTensor(s.blocks, glm::vec3(1, 2, 4));
    glm::dmat3 expected(1.0);
    expected[0][0] += m * 5.0;
    expected[1][1] += m * 4.25;
    expected[2][2] += m * 1.25;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(tensor[i][j], expected[i][j]) << i << "," << j;

    // Positions scaled by 10: 100 times the squared distances, without the extra factor of the moments.
    Ray xAxis(glm::vec3(10, 20, 40), glm::vec3(1, 0, 0));
    EXPECT_DOUBLE_EQ(BlockStatistics::computeMomentOfInertia(s.blocks, xAxis), 0.125 * m * 100.0 * 5.0 * 8.0);
}

TEST(BlockStatistics, BaseAmountsAreAddedOncePerComputation)
{
    BlockStatistics s({block(glm::vec3(0), glm::vec3(1), 1.0), block(glm::vec3(1, 0, 0), glm::vec3(2, 1, 1), 1.0)});
    EXPECT_EQ(s.energyGeneration, BlockStatistics::baseEnergyGeneration);
    EXPECT_EQ(s.energyStorage, BlockStatistics::baseEnergyStorage);
    EXPECT_EQ(s.height, 2.0);
    EXPECT_EQ(s.centerOfMass, glm::vec3(1.0f, 0.5f, 0.5f));
}

TEST(BlockStatistics, MasslessBlocksLeaveCentreOfMassAtOrigin)
{
    BlockStatistics s({block(glm::vec3(4), glm::vec3(6), 0.0)});
    EXPECT_EQ(s.centerOfMass, glm::vec3(0.0f));
    EXPECT_EQ(s.width, 2.0);
}

TEST(BlockStatistics, ThrustGoesIntoTheSlotOfItsOwnAxis)
{
    // Heavy block at the origin fixes the centre of mass; the thruster is
    // massless, offset along Y and pushes along Z: only pitch (about X).
    auto hull = block(glm::vec3(-1), glm::vec3(1), 1000.0);
    auto thruster = block(glm::vec3(-0.5f, 2.5f, -0.5f), glm::vec3(0.5f, 3.5f, 0.5f), 0.0, glm::vec3(0, 0, 2));
    BlockStatistics s({hull, thruster});
    ASSERT_EQ(s.centerOfMass, glm::vec3(0.0f));
    EXPECT_EQ(s.thrusterTorque[0], 0.0) << "about Y";
    EXPECT_DOUBLE_EQ(s.thrusterTorque[1], 3.0 * 10.0 * 2.0) << "about X";
    EXPECT_EQ(s.thrusterTorque[2], 0.0) << "about Z";

    glm::dvec3 torque = s.computeTorque(glm::vec3(0, 0, 2), thruster.center);
    EXPECT_DOUBLE_EQ(torque.x, 60.0);
    EXPECT_EQ(torque.y, 0.0);
    EXPECT_EQ(torque.z, 0.0);

    // Offset along X, pushing along Z: yaw (about Y) in the first slot.
    auto side = block(glm::vec3(3.5f, -0.5f, -0.5f), glm::vec3(4.5f, 0.5f, 0.5f), 0.0, glm::vec3(0, 0, 1));
    BlockStatistics yaw({hull, side});
    EXPECT_DOUBLE_EQ(yaw.thrusterTorque[0], 40.0);
    EXPECT_EQ(yaw.thrusterTorque[1], 0.0);
    EXPECT_EQ(yaw.thrusterTorque[2], 0.0);

    // No thrust, no torque.
    BlockStatistics still({hull, block(glm::vec3(5), glm::vec3(6), 0.0)});
    EXPECT_EQ(still.thrusterTorque, glm::dvec3(0.0));
}

TEST(BlockStatistics, AdditionSumsCountsVolumesAndResourcesButNotPlanFields)
{
    BlockStatistics a = oneBlock(1, 2.0, 0.0, 0, 10.0);
    a.centerOfMass = glm::vec3(7.0f);
    a.width = 9.0;
    BlockStatistics b = oneBlock(1, 3.0, 0.0, 1, 5.0);
    a += b;
    EXPECT_EQ(a.getBlockNumber(1), 2);
    EXPECT_EQ(a.getBlockVolume(1), 5.0);
    EXPECT_EQ(a.resources[0], 10.0);
    EXPECT_EQ(a.resources[1], 5.0);
    EXPECT_EQ(a.centerOfMass, glm::vec3(7.0f));
    EXPECT_EQ(a.width, 9.0);
    a -= b;
    EXPECT_EQ(a.resources[1], 0.0);

    BlockStatistics c = BlockStatistics() - oneBlock(4, 1.0, 2.0, 0, 0.0);
    EXPECT_EQ(c.getBlockNumber(4), -1);
    EXPECT_EQ(c.getBlockEnergyDrain(4), -2.0);

    std::vector<double> longer(9, 1.0);
    BlockStatistics d;
    d.resources = longer;
    BlockStatistics e;
    e += d;
    EXPECT_EQ(e.resources, longer);
}

TEST(BlockStatistics, EqualityTreatsMissingKeysAsZeroAndIgnoresCosts)
{
    BlockStatistics a, b;
    a.energyDrains[1] = 0.0;
    EXPECT_EQ(a, b);
    a.money = 5.0;
    a.resources[3] = 2.0;
    EXPECT_EQ(a, b);
    a.thrusterTorque[2] = 1.0;
    EXPECT_NE(a, b);
    BlockStatistics n;
    n.mass = std::nan("");
    EXPECT_NE(n, n);
}

TEST(BlockStatistics, TotalEnergyDrainSumsEveryType)
{
    BlockStatistics s = oneBlock(3, 1.0, 1.5, 0, 0.0) + oneBlock(7, 1.0, 2.5, 0, 0.0);
    EXPECT_EQ(s.getTotalEnergyDrain(), 4.0);
    EXPECT_EQ(s.getBlockEnergyDrain(7), 2.5);
}
