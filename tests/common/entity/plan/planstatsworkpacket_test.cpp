#include "common/entity/plan/planstatsworkpacket.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/math/bsptree.h"
#include "tests/common/entity/planfixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(PlanStatsWorkPacket, MeasuresACopyOfThePlan)
{
    BlockPlan plan = test::threeItemTree();
    cp::PlanStatsWorkPacket work(plan, true, false);
    plan.clear();
    work.run();
    ASSERT_TRUE(work.statistics);
    EXPECT_EQ(work.statistics->durability, test::threeItemTree().getStatistics()->durability);
    ASSERT_TRUE(work.bspTree);
    EXPECT_EQ(work.bspTree->entries.size(), 3u);
    EXPECT_FALSE(work.allHolographic);
    EXPECT_TRUE(work.allBlocksChanged);
    EXPECT_FALSE(work.byBuilding);
}

TEST(PlanStatsWorkPacket, EmptyHolographicAndCancelledPlans)
{
    struct Case
    {
        const char* name;
        BlockPlan plan;
        bool cancel;
        size_t elements;
    };
    BlockPlan holograms;
    test::addBox(holograms, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f), 190);
    Case cases[] = {{"empty", BlockPlan(), false, 0},
                    {"holograms", holograms, false, 0},
                    {"cancelled", test::threeItemTree(), true, 0}};
    for (Case& c : cases)
    {
        cp::PlanStatsWorkPacket work(c.plan, false, true);
        if (c.cancel)
            work.cancel();
        work.run();
        EXPECT_TRUE(work.allHolographic) << c.name;
        ASSERT_TRUE(work.bspTree) << c.name;
        EXPECT_EQ(work.bspTree->entries.size(), c.elements) << c.name;
    }

    cp::PlanStatsWorkPacket withoutTree(test::threeItemTree(), true, false);
    withoutTree.buildBspTree = false;
    withoutTree.run();
    EXPECT_FALSE(withoutTree.bspTree);
    EXPECT_TRUE(withoutTree.statistics);
}

} // namespace
