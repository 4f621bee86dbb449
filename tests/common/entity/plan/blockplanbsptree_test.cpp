#include "common/entity/plan/blockplanbsptree.h"

#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "tests/common/entity/planfixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace
{

using test::addBox;

// A seeded heap of blocks of mixed sizes, holograms among them.
BlockPlan randomPlan(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.25f, 3.0f);
    BlockPlan plan;
    for (int i = 0; i < count; ++i)
    {
        glm::vec3 lower(position(random), position(random), position(random));
        glm::vec3 upper = lower + glm::vec3(size(random), size(random), size(random));
        addBox(plan, i, 0, lower, upper, i % 7 == 3 ? 190 : 1);
    }
    return plan;
}

} // namespace

TEST(BlockPlanBspTree, QueriesMatchAScanOfTheBlocks)
{
    BlockPlan plan = randomPlan(77, 400);
    for (bool overlap : {true, false})
    {
        auto tree = gut::indexBspTreePtr(plan.getItems(), overlap);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-25.0f, 25.0f);
        for (int query = 0; query < 50; ++query)
        {
            glm::vec3 lower(position(random), position(random), position(random));
            Box box = Box::fromCorners(lower, lower + glm::vec3(4.0f));
            std::set<int> found;
            tree->queryBox(box, found);
            std::set<int> scanned;
            for (const BlockPlanItem& item : plan.getItems())
            {
                if (item.block.getBlockType().matter != 2 && item.block.getBox().overlaps(box))
                    scanned.insert(item.index);
            }
            EXPECT_EQ(found, scanned) << "query " << query << (overlap ? " overlapping" : " contained");
        }
    }
}

TEST(BlockPlanBspTree, PointerTreesHoldTheItemsThemselves)
{
    BlockPlan plan = randomPlan(3, 30);
    std::vector<BlockPlanItem> items = plan.getItems();
    auto tree = gut::bspTreeUPtr(items, true);
    for (const auto& entry : tree->entries)
    {
        ASSERT_TRUE(entry.element >= items.data() && entry.element < items.data() + items.size());
        EXPECT_NE(entry.element->block.getBlockType().matter, 2);
    }
    EXPECT_EQ(tree->entries.size(), gut::constBspTreePtr(plan.getItems(), false)->entries.size());
    EXPECT_EQ(tree->entries.size(), gut::indexBspTreeUPtr(plan.getItems(), true)->entries.size());
}
