#include "common/components/crew/mineablematerial.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MineableMaterial, FollowsThePlansYieldAndFindsItsMaterials)
{
    Entity asteroid;
    auto* plan = static_cast<cp::Plan*>(asteroid.addComponent(cp::Plan::Type));
    auto* mineable = static_cast<cp::MineableMaterial*>(asteroid.addComponent(cp::MineableMaterial::Type));
    asteroid.initialize();
    EXPECT_EQ(mineable->getTotalAmount(), 0);
    EXPECT_EQ(mineable->getMineableMaterial(), Material(0)) << "iron when nothing is there";
    EXPECT_EQ(mineable->getLowestMineableMaterial(), Material(0));

    // Engines yield their whole cost, hull a twentieth.
    BlockPlan blocks;
    // Each item is read before the next add, which may move the items.
    const BlockPlanItem* engine =
        blocks.addBlock(glm::vec3(0.0f), glm::vec3(4.0f), -1, 0, Color(), Material(3), Matrix(), 3);
    const double engineCost = engine->block.getResourceCost()[3];
    const BlockPlanItem* hull = blocks.addBlock(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(4.0f), 0, 1, Color(),
                                                Material(1), Matrix(), 1);
    const double hullCost = hull->block.getResourceCost()[1] * 0.05;
    plan->setPlan(blocks);
    EXPECT_EQ(mineable->getResources()[3], int64_t(std::floor(engineCost + 0.5)));
    EXPECT_EQ(mineable->getResources()[1], int64_t(std::floor(double(float(0.05f)) / 0.05 * hullCost + 0.5)));
    EXPECT_EQ(mineable->getMineableMaterial(), Material(3));
    EXPECT_EQ(mineable->getLowestMineableMaterial(), Material(1));
    EXPECT_EQ(mineable->getTotalAmount(), mineable->getResources()[1] + mineable->getResources()[3]);
}

TEST(MineableMaterial, ObviousFlagTravelsAndReadsTrueWhenMissing)
{
    cp::MineableMaterial mineable;
    EXPECT_FALSE(mineable.isObviouslyMineable());
    mineable.setObviouslyMineable(true);
    DataStream stream;
    mineable.serialize(stream);
    EXPECT_EQ(stream.size(), 1u);
    cp::MineableMaterial copy;
    copy.deserialize(stream);
    EXPECT_TRUE(copy.isObviouslyMineable());

    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    cp::MineableMaterial loaded;
    loaded.fromDataTable(table, row, ut::uuid());
    EXPECT_TRUE(loaded.isObviouslyMineable()) << "a missing column reads as true";
}
