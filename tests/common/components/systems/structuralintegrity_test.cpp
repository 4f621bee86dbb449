#include "common/components/systems/structuralintegrity.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/structuralintegrityfieldworkpacket.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/rules/gameworkerpool.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

constexpr int hull = 1;
constexpr int generator = 53;

void addBlock(BlockPlan& plan, int index, int parent, const glm::vec3& center, int type)
{
    plan.addBlock(center, glm::vec3(1.0f), parent, index, Color(), Material(0), Matrix(), type);
}

// Unit generators at the origin (0) and at y 3 (1); each field reaches
// 4.6875 from its generator's centre along every axis.
BlockPlan twoFields()
{
    BlockPlan plan;
    addBlock(plan, 0, -1, {0.0f, 0.0f, 0.0f}, generator);
    addBlock(plan, 1, 0, {0.0f, 3.0f, 0.0f}, generator);
    addBlock(plan, 2, 0, {5.1f, 0.0f, 0.0f}, hull); // lower x 4.6: inside both fields
    addBlock(plan, 3, 0, {5.2f, 2.0f, 0.0f}, hull); // lower x 4.7: just outside
    addBlock(plan, 4, 1, {0.0f, 7.0f, 0.0f}, hull); // only in the upper field
    addBlock(plan, 5, 1, {0.0f, 9.0f, 0.0f}, hull); // beyond both
    return plan;
}

// The lower field of twoFields with the blocks beside it.
BlockPlan oneField()
{
    BlockPlan plan;
    addBlock(plan, 0, -1, {0.0f, 0.0f, 0.0f}, generator);
    addBlock(plan, 2, 0, {5.1f, 0.0f, 0.0f}, hull);
    addBlock(plan, 3, 0, {5.2f, 2.0f, 0.0f}, hull);
    return plan;
}

BlockPlan hullsOnly()
{
    BlockPlan plan;
    addBlock(plan, 0, -1, {0.0f, 0.0f, 0.0f}, hull);
    addBlock(plan, 1, 0, {1.0f, 0.0f, 0.0f}, hull);
    return plan;
}

struct CountingReceiver : cp::StructuralIntegrity::CallbackReceiver
{
    void onIntegrityFieldChanged(cp::StructuralIntegrity& integrity) override { heard.push_back(integrity.getProtectedBlocks()); }
    std::vector<std::vector<int32_t>> heard;
};

class StructuralIntegrityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scene.asyncEnabled = false;
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        entity.addComponent(cp::BspTree::Type);
        integrity = static_cast<cp::StructuralIntegrity*>(entity.addComponent(cp::StructuralIntegrity::Type));
    }

    void start(const BlockPlan& blocks)
    {
        plan->setPlan(blocks);
        scene.addEntity(entity);
        entity.initialize();
        integrity->registerCallbackReceiver(&receiver);
    }

    using Blocks = std::vector<int32_t>;

    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    cp::StructuralIntegrity* integrity = nullptr;
    CountingReceiver receiver;
};

TEST_F(StructuralIntegrityTest, CraftWithoutGeneratorsProtectsNothingAndNeedsNoEnergy)
{
    start(hullsOnly());
    EXPECT_TRUE(integrity->getProtectedBlocks().empty());
    EXPECT_EQ(integrity->getRequiredEnergy(), 0.0);
    EXPECT_EQ(integrity->getPendingWork(), nullptr);
}

TEST_F(StructuralIntegrityTest, FieldsCoverOverlappingBlocksOnceAndNothingBeyond)
{
    start(twoFields());
    EXPECT_EQ(integrity->getProtectedBlocks(), (Blocks{0, 1, 2, 4}));
    EXPECT_GT(integrity->getRequiredEnergy(), 0.0);
    EXPECT_EQ(integrity->getRequiredEnergy(), plan->getStatistics()->getBlockEnergyDrain(generator));
}

TEST_F(StructuralIntegrityTest, EnergyFactorIsTheChanceThatACoveredBlockIsProtected)
{
    start(twoFields());
    struct Case
    {
        float factor;
        int lowest, highest;
    };
    constexpr int calls = 4000;
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.5f, 1800, 2200}, Case{1.0f, calls, calls}})
    {
        integrity->setEnergyFactor(c.factor);
        int covered = 0, uncovered = 0;
        for (int i = 0; i < calls; ++i)
        {
            covered += integrity->isBlockProtected(2);
            uncovered += integrity->isBlockProtected(3);
        }
        EXPECT_GE(covered, c.lowest) << c.factor;
        EXPECT_LE(covered, c.highest) << c.factor;
        EXPECT_EQ(uncovered, 0) << c.factor;
    }
}

TEST_F(StructuralIntegrityTest, ReceiversHearOnlyResultsThatChangeTheList)
{
    start(twoFields());
    plan->setPlan(twoFields());
    EXPECT_TRUE(receiver.heard.empty());

    plan->setPlan(oneField());
    ASSERT_EQ(receiver.heard.size(), 1u);
    EXPECT_EQ(receiver.heard[0], (Blocks{0, 2}));
}

TEST_F(StructuralIntegrityTest, WithoutBspTreeComponentTheListEmpties)
{
    Entity bare;
    auto* barePlan = static_cast<cp::Plan*>(bare.addComponent(cp::Plan::Type));
    auto* field = static_cast<cp::StructuralIntegrity*>(bare.addComponent(cp::StructuralIntegrity::Type));
    barePlan->setPlan(twoFields());
    field->setProtectedBlocks({2, 1, 2});
    EXPECT_EQ(field->getProtectedBlocks(), (Blocks{1, 2}));
    bare.initialize();
    EXPECT_TRUE(field->getProtectedBlocks().empty());
    EXPECT_GT(field->getRequiredEnergy(), 0.0);
}

TEST_F(StructuralIntegrityTest, NewPlanCancelsTheComputationInFlightAndOnlyTheNewestApplies)
{
    start(hullsOnly());
    createWorkerPool(1);
    scene.asyncEnabled = true;

    plan->setPlan(twoFields());
    const std::shared_ptr<cp::StructuralIntegrityFieldWorkPacket> first = integrity->getPendingWork();
    ASSERT_TRUE(first);
    plan->setPlan(oneField());
    EXPECT_TRUE(first->isCancelled());
    EXPECT_NE(integrity->getPendingWork(), first);

    ASSERT_TRUE(integrity->waitUntilAsyncWorkFinished(10.0f));
    EXPECT_EQ(integrity->getProtectedBlocks(), (Blocks{0, 2}));
    EXPECT_EQ(receiver.heard.size(), 1u);
    EXPECT_TRUE(scene.asyncWork.empty());
    stopWorkerPool();
}

TEST_F(StructuralIntegrityTest, WorkCancelledByADestroyedCopyIsDroppedByCopiesAndRedoneByTheCraft)
{
    start(hullsOnly());
    createWorkerPool(1);
    scene.asyncEnabled = true;
    integrity->setProtectedBlocks({1});
    integrity->setEnergyFactor(1.0f);
    plan->setPlan(twoFields());

    std::unique_ptr<cp::StructuralIntegrity> source(integrity->clone());
    std::unique_ptr<cp::StructuralIntegrity> copy(source->clone());
    EXPECT_EQ(copy->getPendingWork(), integrity->getPendingWork());
    EXPECT_EQ(copy->getProtectedBlocks(), (Blocks{1}));
    EXPECT_EQ(copy->getEnergyFactor(), 1.0f);
    EXPECT_GT(copy->getRequiredEnergy(), 0.0);

    source.reset();
    EXPECT_TRUE(copy->isAsyncWorkFinished());
    EXPECT_EQ(copy->getPendingWork(), nullptr);
    EXPECT_EQ(copy->getProtectedBlocks(), (Blocks{1}));
    ASSERT_TRUE(integrity->waitUntilAsyncWorkFinished(10.0f));
    EXPECT_EQ(integrity->getProtectedBlocks(), (Blocks{0, 1, 2, 4}));
    stopWorkerPool();
}

} // namespace
