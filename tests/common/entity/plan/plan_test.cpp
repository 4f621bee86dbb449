#include "common/entity/plan/plan.h"

#include "common/components/combat/durability.h"
#include "common/components/systems/structuralintegrity.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/programhooks.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"
#include "common/world/rules/gamesettings.h"
#include "common/world/rules/gameworkerpool.h"
#include "tests/common/entity/planfixtures.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Program hooks like the server's: records every component event and sync mark.
class EventRecorder : public ProgramHooks
{
public:
    struct Event
    {
        std::vector<uint8_t> bytes;
        int mode;
    };

    EventRecorder() : previous(ProgramHooks::install(this)) {}
    ~EventRecorder() override { ProgramHooks::install(previous); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void sendComponentEvent(const cp::BaseComponent&, const DataStream& payload, int mode) override
    {
        const auto* begin = static_cast<const uint8_t*>(payload.data());
        events.push_back({std::vector<uint8_t>(begin, begin + payload.size()), mode});
    }
    void markForSync(cp::BaseComponent&, bool fullUpdate) override { fullUpdates += fullUpdate ? 1 : 0; }

    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (const Event& e : events)
            result.push_back(e.bytes.at(0));
        return result;
    }

    std::vector<Event> events;
    int fullUpdates = 0;

private:
    ProgramHooks* previous;
};

DataStream streamOf(const std::vector<uint8_t>& bytes)
{
    DataStream stream;
    stream.write(bytes.data(), unsigned(bytes.size()));
    return stream;
}

// Logs every notification as text, under its name.
class Receiver : public cp::PlanChangeCallbackReceiver,
                 public cp::PlanCombatCallbackReceiver,
                 public cp::PlanBuildCallbackReceiver,
                 public cp::PlanBreakCallbackReceiver,
                 public cp::PlanPartsRemovedCallbackReceiver,
                 public cp::PlanSingleBlockChangedReceiver
{
public:
    explicit Receiver(std::vector<std::string>& log, std::string name = "r") : log(log), name(std::move(name)) {}

    void registerEverywhere(cp::Plan& plan, int32_t priority = 0)
    {
        plan.addChangeReceiver(priority, this);
        plan.addDestructionReceiver(priority, this);
        plan.addDamageReceiver(priority, this);
        plan.addHealReceiver(priority, this);
        plan.addBuildReceiver(priority, this);
        plan.addBreakReceiver(priority, this);
        plan.addPartsRemovedReceiver(priority, this);
        plan.addBlockChangedReceiver(priority, this);
    }

    void onPlanChanged(cp::Plan&, bool all) override { add("changed " + std::to_string(all)); }
    void onPlanStatisticsReady(cp::Plan&, const cp::PlanStatsWorkPacket&) override { add("stats"); }
    void onPlanDestroyed(cp::Plan&) override { add("planDestroyed"); }
    void onBlockDestroyed(cp::Plan&, int32_t source, BlockPlanItem& block) override
    {
        add("destroyed " + std::to_string(block.index) + " " + std::to_string(source));
        if (whenDestroyed)
            whenDestroyed(block.index);
    }
    void onBlockDamaged(cp::Plan&, float amount, int32_t source, int32_t, BlockPlanItem& block, const glm::vec3&,
                        const ut::uuid&) override
    {
        damaged.push_back(amount);
        add("damaged " + std::to_string(block.index) + " " + std::to_string(source));
    }
    void onBlockHealed(cp::Plan&, float amount, BlockPlanItem& block, const ut::uuid&) override
    {
        healed.push_back(amount);
        add("healed " + std::to_string(block.index));
    }
    void onBlocksRemove(cp::Plan&, const std::vector<BlockPlanItem*>& blocks) override
    {
        add("remove " + std::to_string(blocks.size()));
    }
    void onBlocksRemoved(cp::Plan&, const std::vector<int32_t>& indices) override
    {
        std::string text = "removed";
        for (int32_t i : indices)
            text += " " + std::to_string(i);
        add(text);
    }
    void onBlocksAdded(cp::Plan&, const std::vector<BlockPlanItem*>& blocks, bool byBuilding) override
    {
        add("added " + std::to_string(blocks.size()) + " " + std::to_string(byBuilding));
    }
    void onPlanModifiedByBuilding(cp::Plan&) override { add("modified"); }
    void onBreak(cp::Plan&, std::vector<BlockPlan>& parts) override { add("break " + std::to_string(parts.size())); }
    void onPartsRemoved(cp::Plan&, std::vector<BlockPlan>& parts) override
    {
        add("parts " + std::to_string(parts.size()));
    }
    void onBlockChanged(cp::Plan&, BlockPlanItem& block, int32_t flags) override
    {
        add("blockChanged " + std::to_string(block.index) + " " + std::to_string(flags));
    }

    size_t count(const std::string& entry) const
    {
        size_t n = 0;
        for (const std::string& line : log)
            n += line == name + " " + entry ? 1 : 0;
        return n;
    }

    std::vector<std::string>& log;
    std::string name;
    std::vector<float> damaged;
    std::vector<float> healed;
    std::function<void(int)> whenDestroyed;

private:
    void add(const std::string& text) { log.push_back(name + " " + text); }
};

// n unit hulls in a row along x, indices 0 to n-1, each below the previous.
BlockPlan row(int n, int blockType = 1)
{
    BlockPlan plan;
    for (int i = 0; i < n; ++i)
        test::addBox(plan, i, i - 1, glm::vec3(float(i), 0.0f, 0.0f), glm::vec3(float(i + 1), 1.0f, 1.0f), blockType);
    return plan;
}

class PlanTest : public testing::Test
{
protected:
    PlanTest()
    {
        scene.serverSector = true;
        scene.asyncEnabled = false;
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        entity.setScene(&scene);
        receiver.registerEverywhere(*plan);
    }

    // Without receivers and events, then clears the logs.
    void load(const BlockPlan& blocks)
    {
        plan->setPlan(blocks);
        log.clear();
        recorder.events.clear();
        scene.deletions.clear();
    }

    EventRecorder recorder;
    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    std::vector<std::string> log;
    Receiver receiver{log};
};

TEST_F(PlanTest, ReceiversRunOnceEachByPriorityThenDescendingAddress)
{
    EXPECT_EQ(cp::Plan::getCallbackPriority(14), INT32_MAX);
    EXPECT_EQ(cp::Plan::getCallbackPriority(202), 5);
    EXPECT_EQ(cp::Plan::getCallbackPriority(304), 4);
    EXPECT_EQ(cp::Plan::getCallbackPriority(303), 3);
    EXPECT_EQ(cp::Plan::getCallbackPriority(309), 0);

    std::vector<std::string> order;
    Receiver low(order, "low");
    Receiver twice(order, "twice");
    Receiver first(order, "first");
    plan->addChangeReceiver(0, &low);
    plan->addChangeReceiver(0, &low);
    plan->addChangeReceiver(0, &twice);
    plan->addChangeReceiver(3, &twice);
    plan->addChangeReceiver(INT32_MAX, &first);
    plan->setAccumulateHealth(true);

    std::vector<std::string> changed;
    for (const std::string& line : order)
    {
        if (line.find("changed") != std::string::npos)
            changed.push_back(line.substr(0, line.find(' ')));
    }
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_EQ(changed[0], "first");
    EXPECT_EQ(changed[1], "twice");
    const bool lowAbove = std::greater<const void*>()(static_cast<cp::PlanChangeCallbackReceiver*>(&low),
                                                      static_cast<cp::PlanChangeCallbackReceiver*>(&twice));
    EXPECT_EQ(changed[2], lowAbove ? "low" : "twice");
    EXPECT_EQ(changed[3], lowAbove ? "twice" : "low");
}

TEST_F(PlanTest, SmallPlansGetStatisticsInsideTheChangeLargeOnesInTheAsyncPass)
{
    createWorkerPool(2);
    scene.asyncEnabled = true;
    struct Case
    {
        int blocks;
        bool immediate;
    };
    for (const Case& c : {Case{30, true}, Case{31, false}})
    {
        log.clear();
        plan->setPlan(row(c.blocks));
        EXPECT_EQ(receiver.count("stats"), c.immediate ? 1u : 0u) << c.blocks;
        EXPECT_EQ(plan->getStatsWork() != nullptr, !c.immediate) << c.blocks;
        ASSERT_TRUE(plan->waitUntilAsyncWorkFinished(10.0f));
        EXPECT_EQ(receiver.count("stats"), 1u) << c.blocks;
        EXPECT_EQ(plan->getStatistics()->durability, plan->getPlan().getStatistics()->durability);
        EXPECT_TRUE(scene.asyncWork.empty());
    }
    stopWorkerPool();
}

TEST_F(PlanTest, BurstOfChangesAppliesOnlyTheLastWork)
{
    createWorkerPool(1);
    scene.asyncEnabled = true;
    load(row(40));
    plan->setColor(Color(0xff102030u));
    const std::shared_ptr<cp::PlanStatsWorkPacket> first = plan->getStatsWork();
    plan->setColor(Color(0xff405060u));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isCancelled());

    // A copy made while work runs carries none of it and shares the record.
    std::unique_ptr<cp::Plan> copy(plan->clone());
    EXPECT_EQ(copy->getStatsWork(), nullptr);

    ASSERT_TRUE(plan->waitUntilAsyncWorkFinished(10.0f));
    EXPECT_EQ(receiver.count("changed 1"), 2u);
    EXPECT_EQ(receiver.count("stats"), 1u);
    EXPECT_TRUE(copy->isAsyncWorkFinished());
    stopWorkerPool();
}

TEST_F(PlanTest, CancelledWorkIsNeverApplied)
{
    createWorkerPool(1);
    scene.asyncEnabled = true;
    load(row(40));
    plan->setColor(Color(0xff102030u));
    plan->getStatsWork()->cancel();
    EXPECT_TRUE(plan->isAsyncWorkFinished());
    EXPECT_EQ(receiver.count("stats"), 0u);
    EXPECT_TRUE(scene.deletions.empty());
    stopWorkerPool();
}

TEST_F(PlanTest, LastBlockLostByBuildingOrByDestruction)
{
    load(row(1));
    plan->removeBlocks({0});
    EXPECT_EQ(receiver.count("planDestroyed"), 0u);
    EXPECT_EQ(receiver.count("stats"), 1u);
    ASSERT_EQ(scene.deletions.size(), 1u);

    load(row(1));
    plan->destroyBlocks({{0, 2}}, false);
    EXPECT_EQ(receiver.count("planDestroyed"), 1u);
    EXPECT_EQ(scene.deletions.size(), 1u);
}

TEST_F(PlanTest, AllHolographicPlanIsSetForDeletionOnceMeasured)
{
    load(row(2, 190));
    plan->setAccumulateHealth(false);
    ASSERT_FALSE(plan->empty());
    EXPECT_EQ(scene.deletions.size(), 1u);
}

TEST_F(PlanTest, SingleBlockEditsTellOnlyWhatChanged)
{
    load(row(2));
    plan->setBlockType(1, 1);
    plan->setBlockColor(7, Color(0xff000000u));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(recorder.events.empty());

    plan->setBlockColor(1, Color(0xff112233u));
    plan->setBlockMaterial(1, Material(2));
    EXPECT_EQ(receiver.count("blockChanged 1 2"), 1u);
    EXPECT_EQ(receiver.count("blockChanged 1 4"), 1u);
    EXPECT_EQ(receiver.count("modified"), 2u);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{5, 5}));
}

TEST_F(PlanTest, RemovingAbsentBlocksStillReportsThem)
{
    load(row(2));
    plan->removeBlocks({7, 8});
    EXPECT_EQ(log, (std::vector<std::string>{"r removed 7 8", "r modified", "r changed 0", "r stats"}));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{2}));
}

TEST_F(PlanTest, RemovingABlockListsTheBlocksOfCutOffParts)
{
    load(test::chain(false));
    plan->removeBlocks({1});
    EXPECT_EQ(receiver.count("remove 1"), 1u);
    EXPECT_EQ(receiver.count("parts 1"), 1u);
    EXPECT_EQ(receiver.count("removed 1 2 3"), 1u);
    EXPECT_EQ(plan->numBlocks(), 1u);
}

TEST_F(PlanTest, DeletingSubtreesTellsPartsOnlyForChildren)
{
    load(test::threeItemTree());
    plan->deleteSubTree(2);
    EXPECT_EQ(receiver.count("parts 1"), 0u);
    plan->deleteSubTree(0);
    EXPECT_EQ(receiver.count("parts 1"), 1u);
    plan->deleteSubTree(42);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(receiver.count("remove 1"), 0u);
}

TEST_F(PlanTest, AddedBlocksAndWholePlanChanges)
{
    load(row(1));
    plan->addBlock(glm::vec3(1.5f, 0.5f, 0.5f), glm::vec3(1.0f), 0, -1, Color(), Material(0), Matrix(), 1);
    plan->buildBlock(glm::vec3(2.5f, 0.5f, 0.5f), glm::vec3(1.0f), 1, -1, Color(), Material(0), Matrix(), 1);
    plan->addPlan(0, test::threeItemTree(), 0);
    EXPECT_EQ(receiver.count("added 1 0"), 1u);
    EXPECT_EQ(receiver.count("added 1 1"), 1u);
    EXPECT_EQ(receiver.count("added 3 0"), 1u);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{1, 10, 1}));
    EXPECT_EQ(plan->numBlocks(), 6u);

    EXPECT_THROW(plan->addPlan(99, test::threeItemTree(), 0), std::invalid_argument);
    EXPECT_EQ(plan->numBlocks(), 6u);

    recorder.fullUpdates = 0;
    const BlockPlan old = plan->exchangePlan(row(2));
    EXPECT_EQ(old.numBlocks(), 6u);
    plan->clear();
    EXPECT_EQ(recorder.fullUpdates, 2);
}

TEST_F(PlanTest, CopyKeepsSwitchesMarksAndStatisticsButNoReceivers)
{
    load(row(3));
    plan->setSingleBlockDestruction(false);
    plan->setPreventPlayerBlockDestruction(false);
    scene.frameEnd.clear();
    plan->markBlockDestroyed(2, 4);
    std::unique_ptr<cp::Plan> copy(plan->clone());
    EXPECT_FALSE(copy->getSingleBlockDestruction());
    EXPECT_FALSE(copy->getPreventPlayerBlockDestruction());
    EXPECT_EQ(copy->getPendingDestruction(), plan->getPendingDestruction());
    EXPECT_EQ(copy->getStatistics()->durability, plan->getStatistics()->durability);
    EXPECT_TRUE(copy->getPlan().propertiesEqual(plan->getPlan()));
    log.clear();
    copy->setAccumulateHealth(true);
    EXPECT_TRUE(log.empty());
}

TEST_F(PlanTest, TableFormRoundTripsAndDefaultsTheSwitches)
{
    load(test::threeItemTree());
    plan->setSingleBlockDestruction(false);
    DataBase database;
    DataTable* rows = database.createTable("entities");
    const DataRow row = rows->newRow();
    const ut::uuid id = ut::uuid::random();
    plan->toDataTable(*rows, row, id);
    EXPECT_THROW(plan->toDataTable(*rows, row, id), std::runtime_error);

    cp::Plan read(nullptr);
    read.fromDataTable(*rows, row, id);
    EXPECT_TRUE(read.getPlan().propertiesEqual(plan->getPlan()));
    EXPECT_FALSE(read.getSingleBlockDestruction());

    DataTable* bare = database.createTable("bare");
    const DataRow bareRow = bare->newRow();
    cp::Plan defaults(nullptr);
    defaults.setSingleBlockDestruction(false);
    defaults.setPreventPlayerBlockDestruction(false);
    defaults.fromDataTable(*bare, bareRow, id);
    EXPECT_TRUE(defaults.getSingleBlockDestruction());
    EXPECT_TRUE(defaults.getPreventPlayerBlockDestruction());
    EXPECT_THROW(defaults.fromDataTable(*bare, bareRow, ut::uuid::random()), std::runtime_error);
}

TEST_F(PlanTest, DurabilityEventIsFortyFiveBytesAndLethalOnesTravelReliably)
{
    load(row(2));
    const float full = plan->getBlock(1)->maxDurability;
    plan->inflictDamage(full * 0.25f, 0, 7, 1, glm::vec3(1.0f, 2.0f, 3.0f), ut::uuid());
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].bytes.size(), 45u);
    EXPECT_EQ(recorder.events[0].mode, 0);

    plan->inflictDamage(full, 0, 7, 1, ut::uuid());
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].mode, 1);
}

TEST_F(PlanTest, NoEventsOutsideAServerScene)
{
    load(row(2));
    scene.onClient = true;
    plan->inflictDamage(1.0f, 0, 0, 1, ut::uuid());
    plan->removeBlocks({1});
    EXPECT_TRUE(recorder.events.empty());
}

struct ProtectionCase
{
    int difficulty;
    bool prevent;
    bool single;
    int source;
    bool damaged;
};

TEST_F(PlanTest, PlayerCraftProtectionByDifficultySwitchesAndSource)
{
    auto* hull = static_cast<cp::Durability*>(entity.addComponent(cp::Durability(nullptr)));
    hull->setMaxDurability(100.0);
    hull->setDurability(50.0);
    const ProtectionCase cases[] = {
        {-3, true, true, 0, false}, {-1, true, true, 0, false}, {-1, true, true, 1, true},  {0, true, true, 0, true},
        {1, true, true, 0, true},   {-3, false, true, 0, true}, {3, true, false, 0, false},
    };
    const GameSettings before = *GameSettings::current();
    for (const ProtectionCase& c : cases)
    {
        load(row(2));
        GameSettings settings = before;
        settings.difficulty = c.difficulty;
        settings.apply();
        plan->setPreventPlayerBlockDestruction(c.prevent);
        plan->setSingleBlockDestruction(c.single);
        const float full = plan->getBlock(1)->durability;
        plan->inflictDamage(10.0f, c.source, 0, 1, ut::uuid());
        EXPECT_EQ(plan->getBlock(1)->durability < full, c.damaged) << c.difficulty << " " << c.source;
        ASSERT_EQ(receiver.damaged.size(), 1u);
        EXPECT_EQ(receiver.damaged.back(), 10.0f);
        receiver.damaged.clear();
    }
    before.apply();
}

// A game whose faction 2 is an AI faction.
struct AIGame : IGameContext
{
    struct Pirates : virtual IFaction
    {
        bool isPlayer() const override { return false; }
        bool isAIFaction() const override { return true; }
        bool isAlliance() const override { return false; }
        std::string getName() const override { return "Pirates"; }
    };
    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override { return index == 2 ? &pirates : nullptr; }
    IPlayer* getPlayer(int) const override { return nullptr; }
    mutable Pirates pirates;
};

TEST_F(PlanTest, AICraftLosesBlocksUnlessItsHullIsAboveItsMaximum)
{
    AIGame game;
    scene.gameContext = &game;
    static_cast<cp::Owner*>(entity.addComponent(cp::Owner::Type))->setFactionIndex(2);
    ASSERT_TRUE(entity.isAIOwned());
    auto* hull = static_cast<cp::Durability*>(entity.addComponent(cp::Durability(nullptr)));
    hull->setMaxDurability(100.0);
    hull->setDurability(50.0);
    const GameSettings before = *GameSettings::current();
    GameSettings beginner = before;
    beginner.difficulty = -3;
    beginner.apply();
    load(row(2));
    const float full = plan->getBlock(1)->durability;
    plan->inflictDamage(1.0f, 0, 0, 1, ut::uuid());
    EXPECT_LT(plan->getBlock(1)->durability, full);

    hull->setInvincible(true);
    const float now = plan->getBlock(1)->durability;
    plan->inflictDamage(1.0f, 0, 0, 1, ut::uuid());
    EXPECT_EQ(plan->getBlock(1)->durability, now);
    EXPECT_EQ(receiver.damaged.back(), 0.0f);
    before.apply();
}

TEST_F(PlanTest, IntegrityFieldLetsFivePercentThroughAndReportsHalf)
{
    auto* field = static_cast<cp::StructuralIntegrity*>(entity.addComponent(cp::StructuralIntegrity(nullptr)));
    field->setProtectedBlocks({1});
    field->setEnergyFactor(1.0f);
    load(row(2));
    plan->setPreventPlayerBlockDestruction(false);
    const float full = plan->getBlock(1)->durability;
    plan->inflictDamage(8.0f, 0, 0, 1, ut::uuid());
    EXPECT_FLOAT_EQ(plan->getBlock(1)->durability, full - 0.4f);
    EXPECT_EQ(receiver.damaged, std::vector<float>{4.0f});
}

TEST_F(PlanTest, BadAmountsAreIgnoredAndNegativeDamageHealsNothing)
{
    load(row(2));
    BlockPlanItem* block = plan->getBlock(1);
    block->durability = block->maxDurability * 0.5f;
    const float half = block->durability;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    plan->inflictDamage(nan, 0, 0, 1, ut::uuid());
    plan->healBlock(inf, 1, glm::vec3(0.0f), ut::uuid());
    plan->limitDurability(nan);
    plan->inflictCollisionDamage(inf, 1, RaySegment(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), 1.0f), ut::uuid());
    EXPECT_TRUE(recorder.events.empty());
    plan->inflictDamage(-50.0f, 0, 0, 1, ut::uuid());
    EXPECT_EQ(plan->getBlock(1)->durability, half);
}

TEST_F(PlanTest, TwoKillsInOneFrameDestroyOnceWithTheLaterSource)
{
    load(row(3));
    plan->setPreventPlayerBlockDestruction(false);
    const float full = plan->getBlock(2)->maxDurability;
    plan->inflictDamage(full * 2, 0, 0, 2, ut::uuid());
    plan->inflictDamage(full * 2, 4, 0, 2, ut::uuid());
    EXPECT_EQ(scene.frameEnd.size(), 1u);
    EXPECT_EQ(plan->numBlocks(), 3u);
    plan->frameEndUpdate();
    EXPECT_EQ(receiver.count("destroyed 2 4"), 1u);
    EXPECT_EQ(receiver.count("destroyed 2 0"), 0u);
    EXPECT_EQ(plan->numBlocks(), 2u);
    EXPECT_TRUE(scene.frameEnd.empty());
}

TEST_F(PlanTest, BlocksThatDieDuringDestructionStayMarked)
{
    load(row(3));
    plan->setPreventPlayerBlockDestruction(false);
    receiver.whenDestroyed = [this](int index)
    {
        if (index == 2)
            plan->inflictDamage(1e9f, 0, 0, 0, ut::uuid());
    };
    plan->markBlockDestroyed(2, 0);
    plan->frameEndUpdate();
    EXPECT_EQ(plan->getPendingDestruction().count(0), 1u);
    EXPECT_EQ(scene.frameEnd.size(), 1u);
    plan->frameEndUpdate();
    EXPECT_EQ(plan->getBlock(0), nullptr);
    EXPECT_TRUE(scene.frameEnd.empty());
}

TEST_F(PlanTest, DestructionCutsOffPartsAndAlwaysTellsBreak)
{
    load(test::chain(false));
    plan->destroyBlocks({{3, 0}}, true);
    EXPECT_EQ(receiver.count("break 0"), 1u);
    EXPECT_EQ(receiver.count("parts 1"), 0u);
    plan->destroyBlocks({{1, 0}}, true);
    EXPECT_EQ(receiver.count("break 1"), 1u);
    EXPECT_EQ(receiver.count("parts 1"), 1u);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{6, 6}));
    EXPECT_EQ(plan->numBlocks(), 1u);
}

TEST_F(PlanTest, CollisionDamagesNearestFirstUntilTheAmountIsUsed)
{
    load(row(3));
    const float own = float(plan->getBlock(0)->block.getDurability());
    const RaySegment ray(glm::vec3(-1.0f, 0.5f, 0.5f), glm::vec3(1.0f, 0.0f, 0.0f), 3.0f);
    plan->inflictCollisionDamage(own, 0, ray, ut::uuid());
    EXPECT_EQ(receiver.damaged.size(), 1u);
    EXPECT_LT(plan->getBlock(0)->durability, plan->getBlock(0)->maxDurability);

    plan->inflictCollisionDamage(own, 42, ray, ut::uuid());
    EXPECT_EQ(receiver.damaged.size(), 1u);
}

TEST_F(PlanTest, HealingAtTheMaximumStillTellsAndSends)
{
    load(row(2));
    plan->healBlock(5.0f, 1, glm::vec3(0.0f), ut::uuid());
    EXPECT_EQ(receiver.healed, std::vector<float>{5.0f});
    EXPECT_EQ(recorder.codes(), (std::vector<int>{4}));
    EXPECT_EQ(plan->getBlock(1)->durability, plan->getBlock(1)->maxDurability);
}

// A server plan's events, replayed on a client plan, leave the same blocks
// and durabilities; the client starts without blocks.
TEST_F(PlanTest, ClientReplayOfServerEventsEndsEqual)
{
    auto* field = static_cast<cp::StructuralIntegrity*>(entity.addComponent(cp::StructuralIntegrity(nullptr)));
    field->setProtectedBlocks({2});
    field->setEnergyFactor(1.0f);
    plan->setPreventPlayerBlockDestruction(false);

    test::FakeScene clientScene;
    clientScene.onClient = true;
    clientScene.asyncEnabled = false;
    Entity clientEntity;
    auto* client = static_cast<cp::Plan*>(clientEntity.addComponent(cp::Plan::Type));
    clientEntity.setScene(&clientScene);
    std::vector<std::string> clientLog;
    Receiver clientReceiver(clientLog, "client");
    clientReceiver.registerEverywhere(*client);

    BlockPlan start = test::threeItemTree();
    plan->addPlan(-1, start, 0);
    plan->buildBlock(glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(1.0f), 0, -1, Color(), Material(1), Matrix(), 1);
    plan->inflictDamage(30.0f, 0, 0, 2, ut::uuid());
    plan->inflictDamage(30.0f, 0, 0, 1, ut::uuid());
    plan->healBlock(10.0f, 1, glm::vec3(0.0f), ut::uuid());
    plan->setBlockColor(0, Color(0xff445566u));
    plan->inflictDamage(1e9f, 0, 0, 3, ut::uuid());
    plan->frameEndUpdate();
    plan->limitDurability(0.5f);

    for (const EventRecorder::Event& event : recorder.events)
    {
        DataStream stream = streamOf(event.bytes);
        client->readUpdate(stream);
        // One event a frame.
        client->frameEndUpdate();
    }
    EXPECT_TRUE(client->getPlan().propertiesEqual(plan->getPlan()));
    for (const BlockPlanItem& item : plan->getItems())
        EXPECT_EQ(client->getBlock(item.index)->durability, item.durability) << item.index;
    EXPECT_EQ(clientReceiver.count("added 3 0"), 1u);
    EXPECT_EQ(clientReceiver.count("added 1 1"), 1u);
    EXPECT_EQ(clientReceiver.count("destroyed 3 0"), 1u);
}

TEST_F(PlanTest, DurabilityEventsOnTheClientHealOrDoNothing)
{
    load(row(2));
    scene.onClient = true;
    BlockPlanItem* block = plan->getBlock(1);
    const float max = block->maxDurability;
    block->durability = max * 0.5f;
    struct Case
    {
        float value;
        const char* told;
    };
    for (const Case& c : {Case{max * 0.75f, "healed 1"}, Case{max * 0.75f, ""}, Case{max * 0.25f, "damaged 1 0"}})
    {
        log.clear();
        DataStream event;
        event << uint8_t(4) << int32_t(1) << c.value << int32_t(0) << int32_t(0) << ut::uuid() << glm::vec3(0.0f);
        plan->readUpdate(event);
        EXPECT_EQ(plan->getBlock(1)->durability, c.value);
        EXPECT_EQ(log.empty() ? std::string() : log.front().substr(2), c.told);
    }
}

TEST_F(PlanTest, MalformedEventsChangeNothing)
{
    load(row(2));
    const auto before = plan->getPlan().getItems().size();

    DataStream unknown;
    unknown << uint8_t(12) << int32_t(1);
    plan->readUpdate(unknown);

    DataStream claims;
    claims << uint8_t(1) << uint32_t(0x7fffffff) << int32_t(0);
    EXPECT_THROW(plan->readUpdate(claims), std::out_of_range);
    DataStream ratios;
    ratios << uint8_t(8) << (uint64_t(1) << 62) << int32_t(0) << 1.0f;
    EXPECT_THROW(plan->readUpdate(ratios), std::out_of_range);
    DataStream truncated;
    truncated << uint8_t(4) << int32_t(1);
    EXPECT_THROW(plan->readUpdate(truncated), std::out_of_range);

    EXPECT_EQ(plan->getPlan().getItems().size(), before);
    EXPECT_TRUE(log.empty());
}

TEST_F(PlanTest, AddedBlocksTooLargeForTheirSizeOrVolumeAreRefused)
{
    load(row(2));
    const BlockStatistics before = *plan->getStatistics();
    struct Case
    {
        glm::vec3 lower, upper;
    };
    const Case cases[] = {
        {glm::vec3(-3e38f, 0.0f, 0.0f), glm::vec3(3e38f, 1.0f, 1.0f)}, // finite corners, infinite size
        {glm::vec3(0.0f), glm::vec3(1e13f)},                            // finite size, infinite volume
    };
    for (const auto& c : cases)
    {
        BlockPlanItem item(nullptr, 1);
        item.index = 7;
        item.block.setBox(c.lower, c.upper);
        DataStream event;
        event << uint8_t(cp::Plan::BlocksAdded) << uint32_t(1) << int32_t(1);
        item.serialize(event);
        EXPECT_THROW(plan->readUpdate(event), std::runtime_error) << c.upper.x;
    }
    EXPECT_EQ(plan->numBlocks(), 2u);
    EXPECT_EQ(*plan->getStatistics(), before);
    EXPECT_TRUE(log.empty());
}

TEST_F(PlanTest, FullUpdateReplacesThePlanAndItsSwitches)
{
    load(test::threeItemTree());
    plan->setPreventPlayerBlockDestruction(false);
    DataStream update;
    plan->writeUpdate(update);

    cp::Plan client(nullptr);
    std::vector<std::string> clientLog;
    Receiver clientReceiver(clientLog, "client");
    clientReceiver.registerEverywhere(client);
    client.readUpdate(update);
    EXPECT_TRUE(client.getPlan().propertiesEqual(plan->getPlan()));
    EXPECT_FALSE(client.getPreventPlayerBlockDestruction());
    EXPECT_EQ(clientReceiver.count("changed 1"), 1u);
    EXPECT_EQ(clientReceiver.count("stats"), 1u);
}

TEST_F(PlanTest, ClientsCannotChangeThePlan)
{
    load(row(2));
    DataStream update;
    plan->writeUpdate(update);
    BlockPlan other = row(5);
    DataStream replaced;
    replaced << uint8_t(7);
    other.serialize(replaced);
    for (DataStream* stream : {&update, &replaced})
    {
        stream->rewind();
        EXPECT_THROW(plan->readClientUpdate(*stream, 1), std::runtime_error);
    }
    EXPECT_EQ(plan->numBlocks(), 2u);
    EXPECT_TRUE(log.empty());
}

TEST_F(PlanTest, ReceivedPlanIsComparedBlockByBlock)
{
    load(row(3));
    BlockPlan received = row(3);
    received.setBlockBox(0, glm::vec3(0.0005f, 0.0f, 0.0f), glm::vec3(1.0f));
    received.setBlockBox(1, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.5f));
    received.deleteSubTree(2);
    test::addBox(received, 5, 1, glm::vec3(1.0f, 1.0f, 0.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    plan->applyPlan(std::move(received));
    EXPECT_EQ(log, (std::vector<std::string>{"r blockChanged 1 1", "r remove 1", "r removed 2", "r added 1 0",
                                             "r modified", "r changed 0", "r stats"}));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{9, 7}));
}

TEST_F(PlanTest, ChangeBlocksFlagsOnlyRealChangesButSendsEveryBlock)
{
    load(row(2));
    EXPECT_THROW(plan->changeBlocks({0}, {}, {}, {}, {}), std::invalid_argument);
    plan->changeBlocks({0, 1}, {std::nullopt, Color(0xff010203u)}, {1, std::nullopt}, {std::nullopt, std::nullopt},
                       {{Matrix(), false}, {Matrix(), false}});
    EXPECT_EQ(receiver.count("blockChanged 0 0"), 0u);
    EXPECT_EQ(receiver.count("blockChanged 1 2"), 1u);
    ASSERT_EQ(recorder.codes(), (std::vector<int>{9}));
    EXPECT_EQ(recorder.events[0].bytes.size(), 1u + 4u + 2u * 43u);
}

} // namespace
