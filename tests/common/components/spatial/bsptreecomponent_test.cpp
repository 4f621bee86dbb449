#include "common/components/spatial/bsptreecomponent.h"

#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/math/box.h"
#include "common/util/math/bsptree.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace
{

void addBox(BlockPlan& plan, int index, int parent, const glm::vec3& lower, const glm::vec3& upper, int type = 1)
{
    plan.addBlock((lower + upper) * 0.5f, upper - lower, parent, index, Color(), Material(0), Matrix(), type);
}

// n unit blocks in a row along x from the origin.
BlockPlan row(int n)
{
    BlockPlan plan;
    for (int i = 0; i < n; ++i)
        addBox(plan, i, i - 1, glm::vec3(float(i), 0.0f, 0.0f), glm::vec3(float(i + 1), 1.0f, 1.0f));
    return plan;
}

// Keeps the tree of the last statistics work.
class TreeCatcher : public cp::PlanChangeCallbackReceiver
{
public:
    void onPlanChanged(cp::Plan&, bool) override {}
    void onPlanStatisticsReady(cp::Plan&, const cp::PlanStatsWorkPacket& work) override { tree = work.bspTree; }
    std::shared_ptr<BspTree<int>> tree;
};

class BspTreeComponentTest : public testing::Test
{
protected:
    // An initialised entity in a server sector, with the plan.
    void start(const BlockPlan& blocks, bool server = true)
    {
        scene.serverSector = server;
        scene.asyncEnabled = false;
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        tree = static_cast<cp::BspTree*>(entity.addComponent(cp::BspTree::Type));
        plan->setPlan(blocks);
        scene.addEntity(entity);
        entity.initialize();
    }

    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    cp::BspTree* tree = nullptr;
};

TEST_F(BspTreeComponentTest, ServerDropsATreeThatNobodyUsedBetweenTwoChecks)
{
    start(row(4));
    std::weak_ptr<BspTree<int>> built = tree->getTree();
    ASSERT_FALSE(built.expired());
    scene.advance(40.0);
    EXPECT_TRUE(built.expired());

    std::weak_ptr<BspTree<int>> used = tree->getTree();
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(tree->getBlocksByBox(Box::fromCorners(glm::vec3(0.0f), glm::vec3(0.5f))), std::set<int>{0});
        scene.advance(40.0);
        EXPECT_FALSE(used.expired()) << round;
    }
    scene.advance(40.0);
    EXPECT_TRUE(used.expired());
}

TEST_F(BspTreeComponentTest, ClientKeepsItsTreeUntilTheSceneChanges)
{
    start(row(4), false);
    std::weak_ptr<BspTree<int>> built = tree->getTree();
    scene.advance(1000.0);
    EXPECT_FALSE(built.expired());
    tree->onSceneChanged(&scene, &scene);
    EXPECT_TRUE(built.expired());
}

TEST_F(BspTreeComponentTest, PlanHandsInTheTreeOfItsStatisticsWork)
{
    start(row(4));
    TreeCatcher catcher;
    plan->addChangeReceiver(0, &catcher);
    plan->removeBlocks({3});
    ASSERT_TRUE(catcher.tree);
    EXPECT_EQ(tree->getTree(), catcher.tree);
    EXPECT_EQ(tree->getBlocksByBox(Box::fromCorners(glm::vec3(2.5f, 0.0f, 0.0f), glm::vec3(4.0f, 1.0f, 1.0f))),
              std::set<int>{2});
}

TEST_F(BspTreeComponentTest, EmptyPlanAnswersNothing)
{
    start(BlockPlan());
    const Box everywhere = Box::fromCorners(glm::vec3(-100.0f), glm::vec3(100.0f));
    glm::vec3 point(7.0f);
    EXPECT_TRUE(tree->getBlocksByBox(everywhere).empty());
    EXPECT_TRUE(tree->getBlocksBySphere(Sphere(glm::vec3(0.0f), 100.0f)).empty());
    EXPECT_FALSE(tree->intersectsBox(everywhere, -1));
    EXPECT_EQ(tree->intersectRay(Ray(glm::vec3(-50.0f), glm::vec3(1.0f)), 0.0f, 100.0f, point), -1);
    EXPECT_EQ(point, glm::vec3(7.0f));
    EXPECT_EQ(tree->getClosestBlock(glm::vec3(0.0f)), -1);
}

TEST_F(BspTreeComponentTest, QueriesFollowTheTouchRulesAndSkipHolograms)
{
    BlockPlan blocks = row(2);
    addBox(blocks, 5, 1, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 2.0f, 1.0f), 190);
    start(blocks);

    const Box aboveUpperFace = Box::fromCorners(glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(3.0f, 1.0f, 1.0f));
    const Box belowLowerFace = Box::fromCorners(glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(tree->getBlocksByBox(aboveUpperFace), std::set<int>{1});
    EXPECT_TRUE(tree->getBlocksByBox(belowLowerFace).empty());
    EXPECT_TRUE(tree->intersectsBox(aboveUpperFace, -1));
    EXPECT_FALSE(tree->intersectsBox(aboveUpperFace, 1));

    const Box hologram = Box::fromCorners(glm::vec3(0.2f, 1.2f, 0.2f), glm::vec3(0.8f, 1.8f, 0.8f));
    EXPECT_TRUE(tree->getBlocksByBox(hologram).empty());
    EXPECT_FALSE(tree->intersectsSphere(Sphere(glm::vec3(0.5f, 1.5f, 0.5f), 0.3f), -1));
    EXPECT_TRUE(tree->getBlocksByOrientedBox(hologram, Matrix()).empty());

    glm::vec3 point(0.0f);
    EXPECT_EQ(tree->intersectRay(Ray(glm::vec3(-1.0f, 0.5f, 0.5f), glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 10.0f, point),
              0);
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_EQ(tree->getBlocksByRay(Ray(glm::vec3(-1.0f, 0.5f, 0.5f), glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 10.0f),
              (std::set<int>{0, 1}));
    EXPECT_EQ(tree->getClosestBlock(glm::vec3(5.0f, 0.5f, 0.5f)), 1);
    EXPECT_FLOAT_EQ(tree->getDistanceAtDepth(glm::vec3(5.0f, 0.5f, 0.5f), 0), 3.0f);
}

TEST_F(BspTreeComponentTest, SetQueriesMatchAScanOfTheBlocks)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f);
    std::uniform_real_distribution<float> extent(0.2f, 2.5f);
    BlockPlan blocks;
    for (int i = 0; i < 300; ++i)
    {
        const glm::vec3 lower(place(random), place(random), place(random));
        addBox(blocks, i, i == 0 ? -1 : 0, lower, lower + glm::vec3(extent(random), extent(random), extent(random)));
    }
    start(blocks);

    for (int query = 0; query < 50; ++query)
    {
        const glm::vec3 lower(place(random), place(random), place(random));
        const Box box = Box::fromCorners(lower, lower + glm::vec3(extent(random) * 2.0f));
        const Sphere sphere(glm::vec3(place(random), place(random), place(random)), extent(random) * 2.0f);
        std::set<int> inBox, inSphere;
        for (const BlockPlanItem& item : plan->getItems())
        {
            if (item.block.getBox().overlaps(box))
                inBox.insert(item.index);
            if (item.block.getBox().intersects(sphere))
                inSphere.insert(item.index);
        }
        EXPECT_EQ(tree->getBlocksByBox(box), inBox) << query;
        EXPECT_EQ(tree->getBlocksBySphere(sphere), inSphere) << query;
        EXPECT_EQ(tree->intersectsBox(box, -1), !inBox.empty()) << query;
    }
}

TEST(BspTreeComponent, NeedsAPlan)
{
    Entity entity;
    auto* tree = static_cast<cp::BspTree*>(entity.addComponent(cp::BspTree::Type));
    try
    {
        tree->connect();
        FAIL() << "connected without plan";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component Plan not found");
    }
    EXPECT_THROW(tree->getTree(), std::runtime_error);
}

} // namespace
