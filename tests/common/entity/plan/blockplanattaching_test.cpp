#include "common/entity/plan/blockplan.h"

#include "common/entity/blockstatistics.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "tests/common/entity/planfixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using test::addBox;
using test::expectValid;
using test::parentOf;

// A hologram block type (matter 2).
constexpr int hologram = 190;

} // namespace

TEST(BlockPlanAttaching, RemovingABlockCutsOffWhatNoLongerTouches)
{
    struct Case
    {
        bool cTouchesA;
        size_t cutOff;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}})
    {
        SCOPED_TRACE(c.cTouchesA);
        BlockPlan plan = test::chain(c.cTouchesA);
        std::vector<BlockPlan> parts;
        plan.removeBlocks({2}, &parts);
        ASSERT_EQ(parts.size(), c.cutOff);
        if (c.cTouchesA)
        {
            EXPECT_EQ(test::indicesOf(plan).size(), 3u);
            EXPECT_EQ(parentOf(plan, 3), 1);
            EXPECT_TRUE(plan.checkAccumulatedDurability(*plan.getRoot()));
        }
        else
        {
            EXPECT_EQ(plan.numBlocks(), 2u);
            EXPECT_EQ(test::indicesOf(parts[0]), std::vector<int>{3});
            EXPECT_FALSE(parts[0].getAccumulateHealth());
            expectValid(parts[0], "cut-off part");
        }
        expectValid(plan);
    }
}

TEST(BlockPlanAttaching, RemovingTheRootPromotesItsSmallestChild)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    addBox(plan, 2, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    addBox(plan, 1, 0, glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 1.0f));
    addBox(plan, 3, 2, glm::vec3(1.0f, 1.0f, 0.0f), glm::vec3(2.0f, 2.0f, 1.0f));

    BlockPlan far = plan;
    std::vector<BlockPlan> parts;
    far.removeBlocks({0}, &parts);
    EXPECT_EQ(far.getRoot()->index, 1);
    ASSERT_EQ(parts.size(), 1u) << "block 2 touched only the removed root";
    EXPECT_EQ(test::indicesOf(parts[0]), (std::vector<int>{2, 3}));
    expectValid(far);

    // A bridge over the root's place keeps the other child.
    addBox(plan, 4, 1, glm::vec3(-1.0f, 1.0f, 0.0f), glm::vec3(1.0f, 2.0f, 1.0f));
    parts.clear();
    plan.removeBlocks({0}, &parts);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(parentOf(plan, 2), 4) << "an edge contact is enough";
    EXPECT_EQ(parentOf(plan, 3), 2);
    expectValid(plan);
}

TEST(BlockPlanAttaching, RemovingEverythingOrNothing)
{
    BlockPlan plan = test::chain(false);
    auto statistics = plan.getStatistics();
    plan.removeBlocks({17, 99}, nullptr);
    EXPECT_EQ(plan.numBlocks(), 4u);
    EXPECT_EQ(plan.getStatistics(), statistics) << "nothing removed, cache kept";

    std::vector<BlockPlan> parts;
    plan.removeBlocks({0, 1, 2, 3}, &parts);
    EXPECT_TRUE(plan.empty());
    EXPECT_TRUE(parts.empty());
    expectValid(plan);
}

TEST(BlockPlanAttaching, HolographicBlocksCarryOnlyHolographicBlocks)
{
    for (int type : {1, hologram})
    {
        SCOPED_TRACE(type);
        BlockPlan plan;
        addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f));
        addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
        addBox(plan, 2, 0, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 2.0f, 1.0f), hologram);
        // Above the hologram, touching nothing else.
        addBox(plan, 3, 1, glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(1.0f, 3.0f, 1.0f), type);
        std::vector<BlockPlan> parts;
        plan.removeBlocks({1}, &parts);
        EXPECT_EQ(parts.size(), type == hologram ? 0u : 1u);
        expectValid(plan);
    }
}

TEST(BlockPlanAttaching, GetBlocksToRemoveLeavesThePlanAlone)
{
    BlockPlan plan = test::chain(false);
    std::set<const BlockPlanItem*> removed = plan.getBlocksToRemove({2, 55});
    EXPECT_EQ(removed, (std::set<const BlockPlanItem*>{plan.getBlock(2), plan.getBlock(3)}));
    EXPECT_EQ(plan.numBlocks(), 4u);
    expectValid(plan);
}

TEST(BlockPlanAttaching, AddPlanHangsTheOtherPlanAtTheChosenBlock)
{
    BlockPlan plan = test::threeItemTree();
    BlockPlan other;
    addBox(other, 10, -1, glm::vec3(5.0f), glm::vec3(6.0f));
    addBox(other, 11, 10, glm::vec3(6.0f, 5.0f, 5.0f), glm::vec3(7.0f, 6.0f, 6.0f));
    addBox(other, 12, 11, glm::vec3(7.0f, 5.0f, 5.0f), glm::vec3(8.0f, 6.0f, 6.0f));

    BlockPlanItem* attached = plan.addPlan(2, other, 11);
    EXPECT_EQ(attached->index, 11);
    EXPECT_EQ(parentOf(plan, 11), 2);
    EXPECT_EQ(parentOf(plan, 10), 11) << "the former root hangs below the attached block";
    EXPECT_EQ(parentOf(plan, 12), 11);
    EXPECT_EQ(plan.getIndexCounter(), 13);
    EXPECT_TRUE(plan.checkAccumulatedDurability(*plan.getRoot()));
    expectValid(plan);

    // Overlapping indices: every copy is renumbered from the counter, in storage order.
    BlockPlan twice = test::threeItemTree();
    BlockPlanItem* copy = twice.addPlan(0, twice, 1);
    EXPECT_EQ(copy->index, 4);
    EXPECT_EQ(test::indicesOf(twice), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(parentOf(twice, 4), 0);
    EXPECT_EQ(parentOf(twice, 3), 4);
    EXPECT_EQ(parentOf(twice, 5), 4);
    expectValid(twice, "attached to itself");
}

TEST(BlockPlanAttaching, AddPlanRefusesForeignIndicesAndCopiesIntoEmptyPlans)
{
    BlockPlan plan = test::threeItemTree();
    BlockPlan other = test::chain(false);
    EXPECT_THROW(plan.addPlan(9, other, 0), std::invalid_argument);
    EXPECT_THROW(plan.addPlan(0, other, 9), std::invalid_argument);
    EXPECT_EQ(plan.numBlocks(), 3u);

    BlockPlan empty;
    other.setConvex(true);
    EXPECT_EQ(empty.addPlan(123, other, 456)->index, 0);
    EXPECT_EQ(test::indicesOf(empty), test::indicesOf(other));
    EXPECT_TRUE(empty.isConvex());
    expectValid(empty);
}

TEST(BlockPlanAttaching, SubtreeCopiesStoreBreadthFirst)
{
    BlockPlan plan = test::chain(true);
    plan.assignSubtree(*plan.getBlock(1));
    EXPECT_EQ(test::indicesOf(plan), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(plan.getIndexCounter(), 4);
    expectValid(plan);
}

TEST(BlockPlanAttaching, MakeRootReversesThePathToTheOldRoot)
{
    BlockPlan plan = test::chain(false);
    addBox(plan, 4, 1, glm::vec3(1.0f, 1.0f, 0.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    BlockPlanItem* c = plan.getBlock(3);
    makeRoot(*c);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(parentOf(plan, 2), 3);
    EXPECT_EQ(parentOf(plan, 1), 2);
    EXPECT_EQ(parentOf(plan, 0), 1);
    ASSERT_EQ(plan.getBlock(1)->children.size(), 2u);
    EXPECT_EQ(plan.getBlock(1)->children[0]->index, 4) << "former children first, former parent last";
    EXPECT_EQ(plan.getBlock(1)->children[1]->index, 0);
}
