#include "common/entity/plan/planmaxdurability.h"

#include "common/components/combat/durability.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

// Three hull blocks in a row: root 0, then 1 and 2.
BlockPlan threeHulls()
{
    BlockPlan plan;
    for (int i = 0; i < 3; ++i)
        plan.addBlock(glm::vec3(float(i) + 0.5f, 0.5f, 0.5f), glm::vec3(1.0f), i - 1, i, Color(), Material(0),
                      Matrix(), 1);
    return plan;
}

// The hull and its maximum are registered with the spatial components.
class PlanMaxDurabilityFormsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { registerSpatialComponents(); }
};

class PlanMaxDurabilityTest : public PlanMaxDurabilityFormsTest
{
protected:
    void SetUp() override
    {
        scene.asyncEnabled = false;
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        durability = static_cast<cp::Durability*>(entity.addComponent(cp::Durability::Type));
        maxDurability = static_cast<cp::PlanMaxDurability*>(entity.addComponent(cp::PlanMaxDurability::Type));
        plan->setPlan(threeHulls());
        scene.addEntity(entity);
        entity.initialize();
    }

    double planDurability() const { return plan->getStatistics()->durability; }

    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    cp::Durability* durability = nullptr;
    cp::PlanMaxDurability* maxDurability = nullptr;
};

TEST_F(PlanMaxDurabilityTest, InitialisationSetsMaximumToSummedBlockDurability)
{
    ASSERT_GT(planDurability(), 0.0);
    EXPECT_DOUBLE_EQ(durability->getMaxDurability(), planDurability());
    EXPECT_DOUBLE_EQ(durability->getDurability(), planDurability());
}

TEST_F(PlanMaxDurabilityTest, LosingBlocksKeepsMaximumAndCapsHullPoints)
{
    const double full = planDurability();
    plan->deleteSubTree(2);
    const double remaining = planDurability();
    ASSERT_LT(remaining, full);
    EXPECT_DOUBLE_EQ(durability->getMaxDurability(), full);
    EXPECT_DOUBLE_EQ(durability->getDurability(), remaining);

    // Hull points already below the new limit stay where they are.
    plan->setPlan(threeHulls());
    durability->setDurability(1.0);
    plan->deleteSubTree(2);
    EXPECT_DOUBLE_EQ(durability->getDurability(), 1.0);
}

TEST_F(PlanMaxDurabilityTest, BuildingRaisesMaximumAndHullPointsTogether)
{
    durability->setDurability(durability->getMaxDurability() - 5.0);
    const double before = durability->getMaxDurability();
    plan->addBlock(1, glm::vec3(1.0f), glm::vec3(3.5f, 0.5f, 0.5f));
    const double gain = planDurability() - before;
    ASSERT_GT(gain, 0.0);
    EXPECT_DOUBLE_EQ(durability->getMaxDurability(), planDurability());
    EXPECT_DOUBLE_EQ(durability->getDurability(), before - 5.0 + gain);
}

TEST_F(PlanMaxDurabilityTest, FactorScalesMaximumAtOnce)
{
    const double base = planDurability();
    maxDurability->setFactor(2.0f);
    EXPECT_DOUBLE_EQ(durability->getMaxDurability(), 2.0 * base);
    EXPECT_DOUBLE_EQ(durability->getDurability(), 2.0 * base);

    DataStream update;
    cp::PlanMaxDurability sender(nullptr);
    sender.setFactor(0.5f);
    sender.writeUpdate(update);
    maxDurability->readUpdate(update);
    EXPECT_EQ(maxDurability->getFactor(), 0.5f);
    EXPECT_DOUBLE_EQ(durability->getMaxDurability(), 0.5 * base);
    EXPECT_DOUBLE_EQ(durability->getDurability(), 0.5 * base);
}

TEST_F(PlanMaxDurabilityTest, EmptiedPlanSetsMaximumAndHullPointsToZero)
{
    plan->clear();
    EXPECT_EQ(durability->getMaxDurability(), 0.0);
    EXPECT_EQ(durability->getDurability(), 0.0);
}

TEST_F(PlanMaxDurabilityFormsTest, FactorRoundTripsAndBadCellsReadAsOne)
{
    cp::PlanMaxDurability original(nullptr);
    original.setFactor(2.5f);
    DataStream stream;
    original.serialize(stream);
    EXPECT_EQ(stream.size(), 4u);
    cp::PlanMaxDurability read(nullptr);
    read.deserialize(stream);
    EXPECT_EQ(read.getFactor(), 2.5f);
    EXPECT_EQ(std::unique_ptr<cp::PlanMaxDurability>(original.clone())->getFactor(), 2.5f);

    DataTable table(nullptr);
    DataRow row = table.newRow();
    original.toDataTable(table, row, ut::uuid());
    read.setFactor(1.0f);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getFactor(), 2.5f);

    DataTable empty(nullptr);
    DataRow emptyRow = empty.newRow();
    read.fromDataTable(empty, emptyRow, ut::uuid());
    EXPECT_EQ(read.getFactor(), 1.0f);

    DataTable wrong(nullptr);
    DataRow wrongRow = wrong.newRow();
    wrongRow.set("factor", std::string("high"));
    test::LogCapture errors(test::LogCapture::error);
    read.setFactor(3.0f);
    read.fromDataTable(wrong, wrongRow, ut::uuid());
    EXPECT_EQ(read.getFactor(), 1.0f);
    EXPECT_NE(errors.text().find("factor"), std::string::npos);
}

TEST_F(PlanMaxDurabilityFormsTest, RefusesEntityWithoutPlan)
{
    Entity entity;
    entity.addComponent(cp::Durability::Type);
    entity.addComponent(cp::PlanMaxDurability::Type);
    try
    {
        entity.initialize();
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Component Plan not found");
    }
}

} // namespace
