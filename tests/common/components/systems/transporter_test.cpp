#include "common/components/systems/transporter.h"

#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr int transporterBlock = 56;
constexpr int transporterRange = 22;
constexpr int fighterCargoPickup = 24;

BlockPlan oneHull()
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    return plan;
}

class TransporterTest : public testing::Test
{
protected:
    void make(bool withPlan, bool withBonuses)
    {
        if (withPlan)
        {
            plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
            plan->setPlan(oneHull());
        }
        if (withBonuses)
            bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
        transporter = static_cast<cp::Transporter*>(entity.addComponent(cp::Transporter::Type));
        entity.initialize();
    }

    Entity entity;
    cp::Plan* plan = nullptr;
    cp::StatsBonuses* bonuses = nullptr;
    cp::Transporter* transporter = nullptr;
};

TEST_F(TransporterTest, BonusesCountOnlyOnceThePlanHoldsATransporterBlock)
{
    make(true, true);
    bonuses->addAbsoluteBias(transporterRange, nullptr, 2.0f);
    bonuses->addAbsoluteBias(fighterCargoPickup, nullptr, 1.0f);
    EXPECT_EQ(transporter->range, 0.0f);
    EXPECT_FALSE(transporter->fighterCargoPickup);

    plan->addBlock(transporterBlock, glm::vec3(1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(transporter->range, 2.0f);
    EXPECT_TRUE(transporter->fighterCargoPickup);

    // Pickup needs a bonus above 0; a bonus change recomputes both.
    bonuses->addAbsoluteBias(fighterCargoPickup, nullptr, -1.0f);
    EXPECT_FALSE(transporter->fighterCargoPickup);
    EXPECT_FLOAT_EQ(transporter->range, 2.0f);

    const std::unique_ptr<cp::Transporter> copy(static_cast<cp::Transporter*>(transporter->clone()));
    plan->setPlan(oneHull());
    EXPECT_EQ(transporter->range, 0.0f);
    EXPECT_FLOAT_EQ(copy->range, 2.0f);
}

TEST_F(TransporterTest, TransporterBlockAloneGivesNoRange)
{
    make(true, false);
    plan->addBlock(transporterBlock, glm::vec3(1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(transporter->range, 0.0f);
    EXPECT_FALSE(transporter->fighterCargoPickup);
}

TEST_F(TransporterTest, BonusesWithoutPlanGiveNoRange)
{
    make(false, true);
    bonuses->addAbsoluteBias(transporterRange, nullptr, 5.0f);
    EXPECT_EQ(transporter->range, 0.0f);
}

} // namespace
