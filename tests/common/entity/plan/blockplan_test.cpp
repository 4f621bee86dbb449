#include "common/entity/plan/blockplan.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "tests/common/entity/planfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace
{

using test::addBox;
using test::failureOf;
using test::expectValid;

// Hull in Iron holds 4 per unit of volume: these boxes hold 50 and 100.
BlockPlan rootWithTwoChildren()
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(2.5f, 5.0f, 1.0f));
    addBox(plan, 1, 0, glm::vec3(2.5f, 0.0f, 0.0f), glm::vec3(7.5f, 5.0f, 1.0f));
    addBox(plan, 2, 0, glm::vec3(-5.0f, 0.0f, 0.0f), glm::vec3(0.0f, 5.0f, 1.0f));
    return plan;
}

// The first registered block type with that shape code, -1 when none.
int typeWithShape(int shape)
{
    for (int type = 1; type < 708; ++type)
    {
        const BlockTypeInfo& info = getBlockType(type);
        if (info.registered && info.index == type && info.shape == shape)
            return type;
    }
    return -1;
}

} // namespace

TEST(BlockPlan, EmptyPlanHasZeroBoundsAndNothingToUpdate)
{
    BlockPlan plan;
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(plan.numBlocks(), 0u);
    EXPECT_EQ(plan.getIndexCounter(), 0);
    EXPECT_TRUE(plan.getAccumulateHealth());
    EXPECT_FALSE(plan.isConvex());
    plan.updateDurabilities();
    plan.center();
    expectValid(plan);
    EXPECT_EQ(plan.getStatistics()->energyGeneration, 0.0);
}

TEST(BlockPlan, AddBlockHandsOutIndicesAndKeepsTheCounterAboveThem)
{
    BlockPlan plan;
    BlockPlanItem* root = plan.addBlock(glm::vec3(0.0f), glm::vec3(1.0f), 42, -1, test::plainColor(), Material(0),
                                        Matrix(), 1);
    EXPECT_EQ(root->index, 0);
    EXPECT_EQ(plan.getIndexCounter(), 1);

    EXPECT_EQ(failureOf([&] { addBox(plan, -1, 7, glm::vec3(1.0f), glm::vec3(2.0f)); }), "tree already has a root");
    EXPECT_EQ(plan.getIndexCounter(), 2);

    plan.setConvex(true);
    addBox(plan, 10, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(plan.getIndexCounter(), 11);
    EXPECT_FALSE(plan.isConvex());
    EXPECT_EQ(addBox(plan, -1, 0, glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(3.0f, 1.0f, 1.0f)).index, 11);

    EXPECT_EQ(failureOf([&] { addBox(plan, 10, 0, glm::vec3(5.0f), glm::vec3(6.0f)); }), "index is already taken");
    EXPECT_THROW(addBox(plan, std::numeric_limits<int>::max(), 0, glm::vec3(5.0f), glm::vec3(6.0f)),
                 std::invalid_argument);
    EXPECT_EQ(plan.numBlocks(), 3u);
    expectValid(plan);
}

TEST(BlockPlan, NegativeSizesAndFactorsKeepBoxesOrdered)
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(-2.0f, 1.0f, 1.0f), -1, -1, test::plainColor(), Material(0), Matrix(), 1);
    EXPECT_EQ(plan.getBlock(0)->block.getBox().lower.x, -1.0f);
    addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    plan.setBlockBox(1, glm::vec3(3.0f, 1.0f, 1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(plan.getBlock(1)->block.getBox().lower, glm::vec3(1.0f, 0.0f, 0.0f));
    plan.scale(glm::vec3(-1.0f, 2.0f, 1.0f));
    EXPECT_EQ(plan.getBlock(1)->block.getBox().lower.x, -3.0f);
    EXPECT_GT(plan.getStatistics()->mass, 0.0);
    expectValid(plan);
}

TEST(BlockPlan, AccumulatedDurabilityFollowsAddingAndDeleting)
{
    BlockPlan plan = rootWithTwoChildren();
    EXPECT_FLOAT_EQ(plan.getBlock(0)->maxDurability, 250.0f);
    EXPECT_TRUE(plan.checkAccumulatedDurability(*plan.getRoot()));

    plan.getBlock(0)->durability = 200.0f;
    plan.deleteSubTree(1);
    EXPECT_FLOAT_EQ(plan.getBlock(0)->maxDurability, 150.0f);
    EXPECT_FLOAT_EQ(plan.getBlock(0)->durability, 150.0f);
    expectValid(plan, "after deleting");

    BlockPlan grown = rootWithTwoChildren();
    grown.getBlock(0)->durability = 200.0f;
    addBox(grown, 3, 0, glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(2.5f, 15.0f, 1.0f));
    EXPECT_FLOAT_EQ(grown.getBlock(0)->maxDurability, 350.0f);
    EXPECT_FLOAT_EQ(grown.getBlock(0)->durability, 300.0f);
    EXPECT_TRUE(grown.isDamaged());
    EXPECT_FLOAT_EQ(grown.getDurabilityRatios().at(0), 300.0f / 350.0f);
    expectValid(grown, "after adding");
}

TEST(BlockPlan, SwitchingTheDurabilityRuleHealsWhileKeepingItKeepsDamage)
{
    BlockPlan plan = rootWithTwoChildren();
    plan.getBlock(1)->durability = 10.0f;
    plan.setAccumulateHealth(true);
    EXPECT_FLOAT_EQ(plan.getBlock(1)->durability, 10.0f);

    plan.setAccumulateHealth(false);
    EXPECT_FLOAT_EQ(plan.getBlock(0)->maxDurability, 50.0f);
    EXPECT_FLOAT_EQ(plan.getBlock(1)->durability, 100.0f);
    EXPECT_FALSE(plan.isDamaged());

    plan.setDurabilityRatios({{0, 0.5f}, {1, 0.0f}, {2, 1.5f}, {99, 0.1f}});
    EXPECT_FLOAT_EQ(plan.getBlock(0)->durability, 25.0f);
    EXPECT_FLOAT_EQ(plan.getBlock(1)->durability, 100.0f);
    EXPECT_FLOAT_EQ(plan.getBlock(2)->durability, 150.0f);
}

TEST(BlockPlan, SingleBlockChangesUpdateMapsCacheAndDurability)
{
    BlockPlan plan = rootWithTwoChildren();
    auto statistics = plan.getStatistics();
    plan.setColor(Color(255, 1, 2, 3));
    EXPECT_EQ(plan.getStatistics(), statistics) << "a colour change keeps the statistics";

    plan.setBlockMaterial(1, Material(1));
    EXPECT_EQ(plan.getBlock(1)->block.getColor(), Color(255, 1, 2, 3));
    EXPECT_FLOAT_EQ(plan.getBlock(1)->maxDurability, 150.0f); // Titanium holds 6 per unit
    EXPECT_FLOAT_EQ(plan.getBlock(0)->maxDurability, 300.0f);
    expectValid(plan, "material");

    plan.setBlockType(2, 8);
    EXPECT_TRUE(plan.getBlocksByType(1).size() == 2 && plan.getBlocksByType(8).size() == 1);
    expectValid(plan, "type");

    statistics = plan.getStatistics();
    plan.changeBlocks({1, 2}, {{5, false}, {5, false}}, {{Material(2), false}, {Material(2), false}},
                      {{Matrix(), false}, {Matrix(), false}});
    EXPECT_EQ(plan.getStatistics(), statistics) << "nothing flagged, nothing changed";

    EXPECT_EQ(failureOf([&] { plan.changeBlocks({1}, {}, {}, {}); }), "Vector arguments have to be identical in size!");

    plan.changeBlocks({1, 77}, {{5, true}, {5, true}}, {{Material(2), true}, {Material(2), true}},
                      {{Matrix(), false}, {Matrix(), false}});
    EXPECT_EQ(plan.getBlock(1)->block.getBlockTypeNumber(), 5);
    EXPECT_EQ(plan.getBlock(1)->block.getMaterial(), Material(2));
    expectValid(plan, "changeBlocks");
}

TEST(BlockPlan, ChangeBlocksTurnsOrientedBlocks)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f), 13);
    Matrix facingX = MatrixLookUp(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    plan.changeBlocks({0}, {{1, false}}, {{Material(0), false}}, {{facingX, true}});
    EXPECT_EQ(plan.getBlock(0)->block.getBox().look, CartesianDirection(CartesianDirection::PosX));
    EXPECT_EQ(plan.getBlock(0)->block.getBlockTypeNumber(), 13);
}

TEST(BlockPlan, PlanWideMaterialMovesPastelColoursAlong)
{
    BlockPlan plan = rootWithTwoChildren();
    plan.getBlock(0)->block.setColor(Material(0).pastelColor());
    plan.setMaterial(Material(1));
    EXPECT_EQ(plan.getBlock(0)->block.getColor(), Material(1).pastelColor());
    EXPECT_EQ(plan.getBlock(1)->block.getColor(), test::plainColor());
    EXPECT_FLOAT_EQ(plan.getBlock(0)->maxDurability, 375.0f);
    const int hullLook = getBlockType(1).appearance;
    EXPECT_EQ(plan.getBlocksByAppearanceAndMaterial({hullLook, Material(1)}).size(), 3u);
    EXPECT_TRUE(plan.getBlocksByAppearanceAndMaterial({hullLook, Material(0)}).empty());
    EXPECT_EQ(plan.getBlocksByAppearance(hullLook).size(), 3u);
    expectValid(plan);
}

TEST(BlockPlan, MaterialTierPicksTheNearestAvailableMaterial)
{
    // Shield generators are not made of the lowest materials.
    ASSERT_FALSE(isBlockTypeAvailable(50, Material(0)));
    int lowest = 0;
    while (!isBlockTypeAvailable(50, Material(lowest)))
        ++lowest;

    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f), 50, 6);
    addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f), 1, 6);
    plan.setMaterialTier(Material(0));
    EXPECT_EQ(plan.getBlock(0)->block.getMaterial(), Material(lowest));
    EXPECT_EQ(plan.getBlock(1)->block.getMaterial(), Material(0));

    plan.forceMaterial(Material(0));
    EXPECT_EQ(plan.getBlock(0)->block.getBlockTypeNumber(), 2);
    EXPECT_EQ(plan.getBlocksByType(50).size(), 0u);
    expectValid(plan);
}

TEST(BlockPlan, RestrictBlockTypesConvertsByShape)
{
    int edge = typeWithShape(3);
    ASSERT_NE(edge, -1);
    BlockPlan plan = test::hullAndBlock(edge);

    BlockPlan unchanged = plan;
    unchanged.restrictBlockTypes(Material(3), {});
    EXPECT_EQ(unchanged.getBlock(1)->block.getBlockTypeNumber(), edge);
    EXPECT_EQ(unchanged.getBlock(1)->block.getMaterial(), Material(0));

    plan.restrictBlockTypes(Material(1), {8});
    EXPECT_EQ(plan.getBlock(0)->block.getBlockTypeNumber(), 8);
    EXPECT_EQ(plan.getBlock(1)->block.getBlockTypeNumber(), 8) << "no allowed type has its shape: the first one";
    EXPECT_EQ(plan.getBlock(1)->block.getMaterial(), Material(1));
    expectValid(plan);
}

TEST(BlockPlan, QuarterTurnsComeBackAndIgnoreTheAxisSign)
{
    BlockPlan plan = test::threeItemTree();
    addBox(plan, 3, 2, glm::vec3(1.5f, 0.5f, -0.5f), glm::vec3(2.5f, 1.5f, 2.0f), 13);

    BlockPlan full = plan;
    full.rotate(CartesianDirection::PosY, 4);
    BlockPlan back = plan;
    back.rotate(CartesianDirection::NegY, -1);
    BlockPlan three = plan;
    three.rotate(CartesianDirection::PosY, 3);
    for (const BlockPlanItem& item : plan.getItems())
    {
        const Box& box = item.block.getBox();
        for (const BlockPlan* turned : {&full})
        {
            EXPECT_NEAR(glm::length(turned->getBlock(item.index)->block.getBox().lower - box.lower), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(turned->getBlock(item.index)->block.getBox().upper - box.upper), 0.0f, 1e-5f);
        }
        EXPECT_NEAR(glm::length(back.getBlock(item.index)->block.getBox().lower -
                                three.getBlock(item.index)->block.getBox().lower),
                    0.0f, 1e-5f);
    }

    BlockPlan quarter = plan;
    quarter.rotate(CartesianDirection::PosY, 1);
    EXPECT_EQ(quarter.getBlock(3)->block.getBox().look, CartesianDirection(CartesianDirection::PosX));
    EXPECT_EQ(three.getBlock(3)->block.getBox().look, back.getBlock(3)->block.getBox().look);
    expectValid(quarter);
}

TEST(BlockPlan, MirroringTurnsTwistedCornersIntoTheirTwins)
{
    int twisted = typeWithShape(7);
    ASSERT_NE(twisted, -1);
    BlockPlan plan = test::hullAndBlock(twisted);

    plan.mirror(CartesianDirection::PosX, glm::vec3(0.0f));
    EXPECT_EQ(plan.getBlock(1)->block.getBlockTypeNumber(), twisted + 1);
    EXPECT_EQ(plan.getBlocksByType(twisted + 1).size(), 1u);
    EXPECT_EQ(plan.getBlocksByType(twisted).size(), 0u);
    EXPECT_EQ(plan.getBlock(1)->block.getBox().lower.x, -2.0f);
    expectValid(plan);
}

TEST(BlockPlan, PropertiesEqualIgnoresOrientationParentsAndDamage)
{
    BlockPlan plan = test::threeItemTree();
    BlockPlan other = plan;
    other.getBlock(2)->durability = 1.0f;
    other.getBlock(1)->block.setOrientation(MatrixLookUp(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(plan.propertiesEqual(other));

    other.getBlock(2)->maxDurability += 0.02f;
    EXPECT_FALSE(plan.propertiesEqual(other));
}

TEST(BlockPlan, BuildTreeLinksItemsOrRefusesWhatIsNoTree)
{
    struct Case
    {
        std::vector<int> indices;
        std::vector<int> parents;
        const char* error;
    };
    const Case cases[] = {
        {{0, 1, 2}, {-1, 0, 0}, nullptr},
        {{0, 1}, {-1, -1}, "there are multiple roots, the graph is not a tree"},
        {{0, 1}, {1, 0}, "there are no root items, the graph is not a tree"},
        {{5, 5}, {-1, 5}, "double indices"},
        {{0, 1}, {-1, 1}, "the graph is not a tree"},          // a self-parent
        {{0, 1, 2}, {-1, 2, 1}, "the graph is not a tree"},    // a cycle away from the root
        {{0, 1}, {-1}, "parentIndices.size() != parts.size()"},
    };
    for (const Case& c : cases)
    {
        std::vector<BlockPlanItem> items(c.indices.size());
        for (size_t i = 0; i < items.size(); ++i)
            items[i].index = c.indices[i];
        std::string error = failureOf([&] { BlockPlan::buildTree(c.parents, items); });
        EXPECT_EQ(error, c.error ? c.error : "") << c.parents.size();
        if (!c.error)
        {
            BlockPlanItem* root = BlockPlan::buildTree(c.parents, items);
            EXPECT_EQ(root, &items[0]);
            ASSERT_EQ(root->children.size(), 2u);
            EXPECT_EQ(root->children[0], &items[1]);
            EXPECT_EQ(root->children[1], &items[2]);
        }
    }
}

TEST(BlockPlan, PlanStatisticsAddTheBaseAmountsOnlyWithBlocks)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    auto statistics = plan.getStatistics();
    EXPECT_EQ(statistics->getBlockNumber(1), 1);
    EXPECT_EQ(statistics->energyGeneration, BlockStatistics::baseEnergyGeneration);
    EXPECT_EQ(statistics->energyStorage, BlockStatistics::baseEnergyStorage);
    EXPECT_EQ(statistics->mass, 51.0);
    EXPECT_EQ(plan.getStatistics(), statistics) << "computed once per change";

    std::vector<const BlockPlanItem*> pointers = {&plan.getItems()[0]};
    EXPECT_TRUE(BlockStatistics(pointers) == *statistics);
}

TEST(BlockPlan, SeededRandomEditsKeepEveryInvariant)
{
    std::mt19937 random(20261217);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const glm::vec3 steps[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int types[] = {1, 1, 1, 8, 13, 190};

    BlockPlan plan;
    addBox(plan, -1, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    for (int round = 0; round < 300; ++round)
    {
        std::string context = "round " + std::to_string(round);
        const BlockPlanItem& near = plan.getItems()[size_t(pick(int(plan.numBlocks())))];
        glm::vec3 lower = glm::round(near.block.getBox().lower) + steps[pick(6)];
        int operation = plan.numBlocks() < 4 ? 0 : pick(10);
        switch (operation)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            addBox(plan, -1, near.index, lower, lower + glm::vec3(1.0f), types[pick(6)]);
            break;
        case 4:
        {
            std::set<int> removed = {plan.getItems()[size_t(pick(int(plan.numBlocks())))].index,
                                     plan.getItems()[size_t(pick(int(plan.numBlocks())))].index};
            std::vector<BlockPlan> parts;
            plan.removeBlocks(removed, &parts);
            for (const BlockPlan& part : parts)
                expectValid(part, context.c_str());
            if (plan.empty())
                addBox(plan, -1, -1, glm::vec3(0.0f), glm::vec3(1.0f));
            break;
        }
        case 5:
            plan.mergeBlocks({});
            break;
        case 6:
            plan.rotate(CartesianDirection::Type(pick(6)), pick(7) - 3);
            break;
        case 7:
            plan.mirror(CartesianDirection::Type(pick(6)), glm::vec3(float(pick(3))));
            break;
        case 8:
        {
            BlockPlan part(*plan.getBlock(near.index), true);
            plan.addPlan(plan.getItems()[size_t(pick(int(plan.numBlocks())))].index, part, part.getRoot()->index);
            break;
        }
        default:
            if (near.parent)
                plan.deleteSubTree(near.index);
            break;
        }
        expectValid(plan, context.c_str());
        if (plan.numBlocks() > 60 && !plan.getRoot()->children.empty())
        {
            plan.assignSubtree(*plan.getRoot()->children.front());
            expectValid(plan, context.c_str());
        }
    }
}
