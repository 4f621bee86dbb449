#include "common/components/combat/durability.h"

#include "common/components/combat/damagecontributors.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/rules/gamesettings.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace
{

// Hears every notification of a hull and what the hull and scene looked like then.
struct Listener : cp::Durability::DamageCallbackReceiver,
                  cp::Durability::HealCallbackReceiver,
                  cp::Durability::DestroyedCallbackReceiver,
                  cp::Durability::WeaknessChangedCallbackReceiver
{
    struct Damage
    {
        double amount;
        DamageSource source;
        DamageType type;
        ut::uuid inflictor;
        double hullThen;
    };

    void onDamaged(cp::Durability& hull, double amount, DamageSource source, DamageType type,
                   const ut::uuid& inflictor) override
    {
        damages.push_back({amount, source, type, inflictor, hull.getDurability()});
    }
    void onHealed(cp::Durability&, double amount, const ut::uuid&) override { heals.push_back(amount); }
    void onDestroyed(cp::Durability&, DamageSource source) override
    {
        destroyed.push_back(source);
        deletionsThen.push_back(scene ? scene->deletions.size() : 0);
    }
    void onWeaknessChanged(cp::Durability&) override { ++weaknessChanges; }

    void listenTo(cp::Durability& hull)
    {
        hull.addDamageReceiver(0, this);
        hull.addHealReceiver(0, this);
        hull.addDestroyedReceiver(0, this);
        hull.addWeaknessReceiver(0, this);
    }

    const test::FakeScene* scene = nullptr;
    std::vector<Damage> damages;
    std::vector<double> heals;
    std::vector<DamageSource> destroyed;
    std::vector<size_t> deletionsThen;
    int weaknessChanges = 0;
};

class DurabilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hull = static_cast<cp::Durability*>(entity.addComponent(cp::Durability::Type));
        scene.addEntity(entity);
        entity.initialize();
        hull->setMaxDurability(100.0);
        listener.scene = &scene;
        listener.listenTo(*hull);
    }

    test::FakeScene scene;
    Entity entity;
    cp::Durability* hull = nullptr;
    Listener listener;
    const ut::uuid attacker{1, 1};
    const ut::uuid other{2, 2};
};

TEST_F(DurabilityTest, KeepsOneRecordPerAttackerUntilTheNextUpdate)
{
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->inflictDamage(20.0, DamageSource::Torpedo, DamageType::Energy, attacker);
    hull->inflictDamage(30.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->inflictDamage(5.0, DamageSource::Collision, DamageType::None, other);

    ASSERT_EQ(hull->getDamageRecords().size(), 2u);
    const cp::Durability::DamageRecord& first = hull->getDamageRecords()[0];
    EXPECT_EQ(first.amount, 10.0);
    EXPECT_EQ(first.inflictor, attacker);
    EXPECT_EQ(first.source, DamageSource::Weaponry);
    EXPECT_EQ(first.type, DamageType::Physical);
    EXPECT_EQ(hull->getDurability(), 35.0);
    EXPECT_EQ(hull->getLastDamageSource(), DamageSource::Collision);

    scene.advance(1.0);
    EXPECT_TRUE(hull->getDamageRecords().empty());
    // The update asks for the next one.
    hull->inflictDamage(1.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    scene.advance(1.0);
    EXPECT_TRUE(hull->getDamageRecords().empty());
}

TEST_F(DurabilityTest, WeaknessAddsToTheReportedTotalButNotToTheRecord)
{
    hull->setWeakness(DamageType::Energy, 0.5f);
    EXPECT_EQ(hull->getWeaknessDamage(DamageType::Energy, 10.0), 5.0);
    EXPECT_EQ(hull->getWeaknessDamage(DamageType::Plasma, 10.0), 0.0);

    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Energy, attacker);
    EXPECT_EQ(hull->getDurability(), 85.0);
    ASSERT_EQ(listener.damages.size(), 1u);
    EXPECT_EQ(listener.damages[0].amount, 15.0);
    EXPECT_EQ(listener.damages[0].hullThen, 85.0);
    EXPECT_EQ(hull->getDamageRecords()[0].amount, 10.0);

    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Plasma, other);
    EXPECT_EQ(hull->getDurability(), 75.0);
}

TEST_F(DurabilityTest, InvincibleHullReportsZeroDamage)
{
    hull->setWeakness(DamageType::Energy, 0.5f);
    hull->setRespawnInvincibilityTime(1.5f);
    EXPECT_TRUE(hull->isInvincible());
    EXPECT_EQ(hull->getWeaknessDamage(DamageType::Energy, 10.0), 0.0);
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Energy, attacker);
    EXPECT_EQ(hull->getDurability(), 100.0);
    ASSERT_EQ(listener.damages.size(), 1u);
    EXPECT_EQ(listener.damages[0].amount, 0.0);
    EXPECT_EQ(hull->getDamageRecords()[0].amount, 0.0);

    // The grace time runs out in the updates.
    scene.advance(1.0);
    EXPECT_TRUE(hull->isInvincible());
    scene.advance(1.0);
    EXPECT_FALSE(hull->isInvincible());
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Energy, attacker);
    EXPECT_EQ(hull->getDurability(), 85.0);
}

TEST_F(DurabilityTest, IgnoresNonFiniteAmountsAndTakesNegativeDamageAsNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    hull->inflictDamage(nan, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->heal(inf, attacker);
    hull->setDurability(nan);
    hull->setMaxDurability(inf);
    hull->setMalus(std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(hull->getDurability(), 100.0);
    EXPECT_EQ(hull->getMaxDurability(), 100.0);
    EXPECT_EQ(hull->getMalus(), 1.0f);

    hull->setDurability(50.0);
    hull->inflictDamage(-30.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    EXPECT_EQ(hull->getDurability(), 50.0);

    // A negative weakness lessens a hit of its type down to nothing, never below.
    hull->setWeakness(DamageType::Energy, -3.0f);
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Energy, other);
    EXPECT_EQ(hull->getDurability(), 50.0);
    EXPECT_EQ(listener.damages.back().amount, 0.0);
}

TEST_F(DurabilityTest, ReachingZeroDeletesTheEntityAndTellsReceiversOnce)
{
    hull->inflictDamage(150.0, DamageSource::Torpedo, DamageType::Physical, attacker);
    EXPECT_EQ(hull->getDurability(), 0.0);
    ASSERT_EQ(scene.deletions.size(), 1u);
    EXPECT_EQ(scene.deletions[0], std::make_pair(&entity, 2));
    EXPECT_EQ(listener.destroyed, std::vector<DamageSource>{DamageSource::Torpedo});
    // Damage receivers see the lowered hull; destroyed ones hear after the deletion request.
    EXPECT_EQ(listener.damages[0].hullThen, 0.0);
    EXPECT_EQ(listener.deletionsThen, std::vector<size_t>{1});

    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->setDurability(0.0);
    EXPECT_EQ(scene.deletions.size(), 1u);
    EXPECT_EQ(listener.destroyed.size(), 1u);
    EXPECT_EQ(listener.damages.size(), 2u);
}

TEST_F(DurabilityTest, SettingZeroDestroysOrdinaryHullsAndLeavesInvincibleOnesOnePoint)
{
    hull->setInvincible(true);
    hull->setDurability(0.0);
    EXPECT_EQ(hull->getDurability(), 1.0);
    EXPECT_TRUE(scene.deletions.empty());

    hull->setInvincible(false);
    hull->setRemoveEntityOnDestruction(false);
    hull->setDurability(-4.0);
    EXPECT_EQ(hull->getDurability(), 0.0);
    EXPECT_TRUE(scene.deletions.empty());
    EXPECT_EQ(listener.destroyed, std::vector<DamageSource>{DamageSource::Arbitrary});
    EXPECT_TRUE(listener.damages.empty());
    EXPECT_TRUE(listener.heals.empty());
}

TEST_F(DurabilityTest, MaximumMovesTheCurrentValueWithinTheMalus)
{
    hull->setDurability(40.0);
    hull->setMaxDurability(150.0);
    EXPECT_EQ(hull->getDurability(), 90.0);
    hull->setMalus(0.5f, 1);
    EXPECT_EQ(hull->getDurability(), 75.0);
    hull->setMaxDurability(50.0);
    EXPECT_EQ(hull->getDurability(), 25.0);
    hull->setMaxDurability(-5.0);
    EXPECT_EQ(hull->getMaxDurability(), 0.0);
    EXPECT_EQ(hull->getDurability(), 0.0);
    // A maximum of 0 destroys nothing.
    EXPECT_TRUE(listener.destroyed.empty());
}

TEST_F(DurabilityTest, MalusOnlyGetsWorseUntilReset)
{
    test::MarkRecorder marks;
    struct Case
    {
        float factor;
        int32_t reason;
        float expectedFactor;
        int32_t expectedReason;
        double expectedHull;
    };
    const Case cases[] = {
        {0.8f, 1, 0.8f, 1, 80.0}, {0.9f, 2, 0.8f, 1, 80.0}, {0.8f, 2, 0.8f, 2, 80.0},
        {1.5f, 0, 1.0f, 0, 80.0}, {0.3f, 2, 0.3f, 2, 30.0}, {-0.5f, 1, 0.0f, 1, 0.0},
    };
    for (const Case& c : cases)
    {
        hull->setMalus(c.factor, c.reason);
        int32_t reason = -1;
        EXPECT_EQ(hull->getMalus(&reason), c.expectedFactor) << c.factor;
        EXPECT_EQ(reason, c.expectedReason) << c.factor;
        EXPECT_NEAR(hull->getDurability(), c.expectedHull, 1e-4) << c.factor;
    }
    EXPECT_EQ(marks.marks.size(), 5u);
    EXPECT_TRUE(marks.marks.back().second);

    hull->resetMalus();
    int32_t reason = -1;
    EXPECT_EQ(hull->getMalus(&reason), 1.0f);
    EXPECT_EQ(reason, 0);
    hull->heal(120.0, attacker);
    EXPECT_EQ(hull->getDurability(), 100.0);
    EXPECT_EQ(listener.heals.back(), 100.0);
}

TEST_F(DurabilityTest, MarksHullChangesForSyncAndLeavesInvincibilityUnmarked)
{
    hull->setWeakness(DamageType::Energy, 0.5f);
    test::MarkRecorder marks;
    hull->setInvincible(true);
    hull->setInvincible(false);
    hull->setRespawnInvincibilityTime(2.0f);
    hull->setWeakness(DamageType::Energy, 0.5f);
    EXPECT_TRUE(marks.marks.empty());

    hull->setRespawnInvincibilityTime(0.0f);
    hull->inflictDamage(1.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->heal(1.0, attacker);
    hull->setDurability(50.0);
    hull->setMaxDurability(120.0);
    ASSERT_EQ(marks.marks.size(), 4u);
    for (const auto& [component, full] : marks.marks)
    {
        EXPECT_EQ(component, hull);
        EXPECT_FALSE(full);
    }
    hull->removeWeakness();
    hull->resetMalus();
    EXPECT_EQ(marks.marks.size(), 6u);
    EXPECT_TRUE(marks.marks[4].second && marks.marks[5].second);
}

TEST_F(DurabilityTest, WeaknessChangesMakeNewRecordsAndTellReceivers)
{
    hull->setWeakness(DamageType::Plasma, 0.25f);
    const auto held = hull->getWeakness();
    hull->setWeakness(DamageType::Plasma, 0.25f);
    EXPECT_EQ(listener.weaknessChanges, 1);
    hull->setWeakness(DamageType::Plasma, 0.5f);
    EXPECT_EQ(listener.weaknessChanges, 2);
    EXPECT_EQ(held->factor, 0.25f);
    EXPECT_NE(hull->getWeakness(), held);
    hull->removeWeakness();
    hull->removeWeakness();
    EXPECT_EQ(listener.weaknessChanges, 3);
    EXPECT_EQ(hull->getWeakness(), nullptr);
}

TEST_F(DurabilityTest, StreamAndUpdateFormsCarryEveryField)
{
    hull->setMalus(0.75f, 2);
    hull->setWeakness(DamageType::Electric, 0.4f);
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->setInvincible(true);

    DataStream stream;
    hull->serialize(stream);
    // 8 + 4 + 4 + 1 + 8 + 4 + 32 + 8
    EXPECT_EQ(stream.size(), 69u);
    cp::Durability copy(nullptr);
    copy.setWeakness(DamageType::Physical, 2.0f);
    const auto held = copy.getWeakness();
    copy.deserialize(stream);
    EXPECT_EQ(copy.getMaxDurability(), 100.0);
    EXPECT_EQ(copy.getDurability(), 65.0);
    int32_t reason = 0;
    EXPECT_EQ(copy.getMalus(&reason), 0.75f);
    EXPECT_EQ(reason, 2);
    // The received weakness is a record of its own; the held one stays.
    ASSERT_NE(copy.getWeakness(), nullptr);
    EXPECT_NE(copy.getWeakness(), held);
    EXPECT_EQ(copy.getWeakness()->type, DamageType::Electric);
    EXPECT_EQ(copy.getWeakness()->factor, 0.4f);
    EXPECT_EQ(held->type, DamageType::Physical);
    EXPECT_EQ(held->factor, 2.0f);
    ASSERT_EQ(copy.getDamageRecords().size(), 1u);
    EXPECT_EQ(copy.getDamageRecords()[0].inflictor, attacker);
    EXPECT_FALSE(copy.isInvincible());

    DataStream update;
    hull->writeUpdate(update);
    EXPECT_EQ(update.size(), 70u);
    copy.readUpdate(update);
    EXPECT_TRUE(copy.isInvincible());

    hull->removeWeakness();
    DataStream plain;
    hull->serialize(plain);
    copy.deserialize(plain);
    EXPECT_EQ(copy.getWeakness(), nullptr);
}

TEST_F(DurabilityTest, UpdateReplaysTheRecordsWhenTheHullWentDown)
{
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    hull->inflictDamage(7.0, DamageSource::Torpedo, DamageType::Plasma, other);
    hull->setWeakness(DamageType::Energy, 1.0f);
    DataStream update;
    hull->writeUpdate(update);

    cp::Durability client(nullptr);
    client.setMaxDurability(100.0);
    Listener clientListener;
    clientListener.listenTo(client);
    client.readUpdate(update);

    ASSERT_EQ(clientListener.damages.size(), 2u);
    EXPECT_EQ(clientListener.damages[0].amount, 10.0);
    EXPECT_EQ(clientListener.damages[0].inflictor, attacker);
    EXPECT_EQ(clientListener.damages[1].amount, 7.0);
    EXPECT_EQ(clientListener.damages[1].source, DamageSource::Torpedo);
    EXPECT_EQ(clientListener.damages[1].type, DamageType::Plasma);
    // Replayed before the received value is stored.
    EXPECT_EQ(clientListener.damages[1].hullThen, 100.0);
    EXPECT_EQ(client.getDurability(), 83.0);
    EXPECT_EQ(clientListener.weaknessChanges, 1);
    EXPECT_TRUE(clientListener.destroyed.empty());

    // The same update again: the hull did not go down, nothing is replayed.
    update.setReadPosition(0);
    client.readUpdate(update);
    EXPECT_EQ(clientListener.damages.size(), 2u);
    EXPECT_EQ(clientListener.weaknessChanges, 1);
}

TEST_F(DurabilityTest, RefusesDamagedStreams)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    DataStream tooMany;
    tooMany << 100.0 << 1.0f << int32_t(0) << uint8_t(0) << uint32_t(1000000) << 50.0;
    cp::Durability target(nullptr);
    EXPECT_THROW(target.deserialize(tooMany), std::runtime_error);
    EXPECT_TRUE(target.getDamageRecords().empty());

    DataStream notFiniteMaximum;
    notFiniteMaximum << nan << 1.0f << int32_t(0) << uint8_t(0) << uint32_t(0) << 50.0;
    cp::Durability second(nullptr);
    EXPECT_THROW(second.deserialize(notFiniteMaximum), std::runtime_error);
    EXPECT_EQ(second.getMaxDurability(), 0.0);

    DataStream infiniteHull;
    infiniteHull << 100.0 << 1.0f << int32_t(0) << uint8_t(0) << uint32_t(0) << inf;
    cp::Durability third(nullptr);
    EXPECT_THROW(third.deserialize(infiniteHull), std::runtime_error);
    EXPECT_EQ(third.getDurability(), 0.0);

    DataStream shortStream;
    shortStream << 100.0 << 1.0f;
    EXPECT_THROW(third.deserialize(shortStream), std::out_of_range);

    // A refused stream changes nothing, also the fields read before the fault.
    hull->setMalus(0.5f, 1);
    DataStream lateFault;
    lateFault << 300.0 << 0.75f << int32_t(2) << uint8_t(1) << int32_t(3) << 1.0f << uint32_t(0) << nan;
    EXPECT_THROW(hull->deserialize(lateFault), std::runtime_error);
    EXPECT_EQ(hull->getMaxDurability(), 100.0);
    EXPECT_EQ(hull->getMalus(), 0.5f);
    EXPECT_EQ(hull->getWeakness(), nullptr);
}

TEST_F(DurabilityTest, TableFormRoundTripsAndFillsDefaults)
{
    hull->setDurability(60.0);
    hull->setMalus(0.9f, 1);
    hull->setRespawnInvincibilityTime(3.0f);
    hull->setWeakness(DamageType::Fragments, 0.2f);

    DataTable table(nullptr);
    const DataRow row = table.newRow();
    hull->toDataTable(table, row, entity.getIndex());
    cp::Durability loaded(nullptr);
    loaded.fromDataTable(table, row, entity.getIndex());
    EXPECT_EQ(loaded.getDurability(), 60.0);
    EXPECT_EQ(loaded.getMaxDurability(), 100.0);
    int32_t reason = 0;
    EXPECT_EQ(loaded.getMalus(&reason), 0.9f);
    EXPECT_EQ(reason, 1);
    EXPECT_TRUE(loaded.isInvincible());
    ASSERT_NE(loaded.getWeakness(), nullptr);
    EXPECT_EQ(loaded.getWeakness()->type, DamageType::Fragments);
    EXPECT_EQ(loaded.getWeakness()->factor, 0.2f);

    // Without weakness its columns are not written; a missing table value reads as default.
    DataTable bare(nullptr);
    const DataRow bareRow = bare.newRow();
    cp::Durability plain(nullptr);
    plain.toDataTable(bare, bareRow, entity.getIndex());
    EXPECT_EQ(bare.getColumn("weakness_type"), nullptr);
    EXPECT_EQ(bare.getColumn("has_weakness"), nullptr);
    loaded.fromDataTable(bare, bareRow, entity.getIndex());
    EXPECT_EQ(loaded.getWeakness(), nullptr);
    EXPECT_EQ(loaded.getMalus(), 1.0f);
    EXPECT_FALSE(loaded.isInvincible());

    DataTable empty(nullptr);
    const DataRow emptyRow = empty.newRow();
    empty.setCurrentRow(emptyRow.getIndex());
    empty.set("current", std::numeric_limits<double>::quiet_NaN());
    loaded.fromDataTable(empty, emptyRow, entity.getIndex());
    EXPECT_EQ(loaded.getDurability(), 0.0);
    EXPECT_EQ(loaded.getMaxDurability(), 0.0);
}

TEST_F(DurabilityTest, CloneCopiesValuesHasNoReceiversAndKeepsItsWeaknessApart)
{
    hull->setWeakness(DamageType::Energy, 0.5f);
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    std::unique_ptr<cp::Durability> copy(hull->clone());
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(copy->getDurability(), 90.0);
    EXPECT_EQ(copy->getWeakness()->factor, 0.5f);
    EXPECT_EQ(copy->getDamageRecords().size(), 1u);
    copy->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, attacker);
    EXPECT_EQ(listener.damages.size(), 1u);

    // A weakness received by the clone (a copy in another scene) leaves the
    // original's alone, and the other way round.
    cp::Durability sender(nullptr);
    sender.setWeakness(DamageType::Plasma, 2.0f);
    for (const bool update : {false, true})
    {
        DataStream stream;
        if (update)
            sender.writeUpdate(stream);
        else
            sender.serialize(stream);
        std::unique_ptr<cp::Durability> clone(hull->clone());
        if (update)
            clone->readUpdate(stream);
        else
            clone->deserialize(stream);
        EXPECT_EQ(clone->getWeakness()->type, DamageType::Plasma) << update;
        EXPECT_EQ(hull->getWeakness()->type, DamageType::Energy) << update;
        EXPECT_EQ(hull->getWeakness()->factor, 0.5f) << update;
    }
}

TEST(Durability, PlanBlockDamageAndHealingReachTheHull)
{
    BlockPlan blocks;
    blocks.addBlock(glm::vec3(0.5f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    test::FakeScene scene;
    scene.asyncEnabled = false;
    Entity entity;
    auto* plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
    auto* hull = static_cast<cp::Durability*>(entity.addComponent(cp::Durability::Type));
    plan->setPlan(blocks);
    scene.addEntity(entity);
    entity.initialize();
    hull->setMaxDurability(1000.0);
    hull->setDurability(500.0);

    const ut::uuid attacker(3, 3);
    plan->inflictDamage(0.5f, int32_t(DamageSource::Weaponry), int32_t(DamageType::Plasma), 0, attacker);
    EXPECT_DOUBLE_EQ(hull->getDurability(), 499.5);
    ASSERT_EQ(hull->getDamageRecords().size(), 1u);
    EXPECT_EQ(hull->getDamageRecords()[0].type, DamageType::Plasma);
    plan->healBlock(2.0f, 0, glm::vec3(0.0f), attacker);
    EXPECT_DOUBLE_EQ(hull->getDurability(), 501.5);
}

// A game whose player 1 logged out at time stamp 100; alliance 3 has no player object.
struct LogoutGame : IGameContext
{
    struct Faction : IPlayer
    {
        bool player = true;
        bool isPlayer() const override { return player; }
        bool isAIFaction() const override { return false; }
        bool isAlliance() const override { return !player; }
        std::string getName() const override { return "Faction"; }
        std::size_t getLogoutTimeStamp() const override { return 100; }
    };

    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override
    {
        if (index == 1)
            return &pilot;
        return index == 3 ? &alliance : nullptr;
    }
    IPlayer* getPlayer(int index) const override { return index == 1 ? &pilot : nullptr; }
    bool isPlayerOnline(int index) const override { return index == 1 && online; }
    double getSecondsSince(double timeStamp) const override { return now - timeStamp; }

    mutable Faction pilot;
    mutable Faction alliance;
    bool online = false;
    double now = 200.0;
};

TEST(Durability, LogoutProtectionHoldsOnlyWhenEveryConditionHolds)
{
    LogoutGame game;
    game.alliance.player = false;
    const GameSettings before = *GameSettings::current();

    struct Case
    {
        const char* name;
        bool serverSector;
        bool setting;
        int owner;
        bool online;
        double now;
        bool attackedRecently;
        bool expected;
    };
    const Case cases[] = {
        {"offline long enough", true, true, 1, false, 200.0, false, true},
        {"exactly the delay", true, true, 1, false, 130.0, false, true},
        {"not long enough", true, true, 1, false, 129.0, false, false},
        {"online", true, true, 1, true, 200.0, false, false},
        {"client scene", false, true, 1, false, 200.0, false, false},
        {"setting off", true, false, 1, false, 200.0, false, false},
        {"alliance", true, true, 3, false, 200.0, false, false},
        {"unknown owner", true, true, 7, false, 200.0, false, false},
        {"attacked recently", true, true, 1, false, 200.0, true, false},
    };
    for (const Case& c : cases)
    {
        test::FakeScene scene;
        scene.serverSector = c.serverSector;
        scene.gameContext = &game;
        Entity craft;
        Entity enemy;
        enemy.setIndex(ut::uuid(9, 9));
        auto* owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
        auto* hull = static_cast<cp::Durability*>(craft.addComponent(cp::Durability::Type));
        auto* contributors =
            static_cast<cp::DamageContributors*>(craft.addComponent(cp::DamageContributors::Type));
        static_cast<cp::Owner*>(enemy.addComponent(cp::Owner::Type))->setFactionIndex(5);
        scene.addEntity(craft);
        scene.addEntity(enemy);
        craft.initialize();
        owner->setFactionIndex(c.owner);
        GameSettings settings = before;
        settings.logoutInvincibility = c.setting;
        settings.logoutInvincibilityDelay = 30;
        settings.apply();
        game.online = c.online;
        game.now = c.now;
        if (c.attackedRecently)
            contributors->addDamage(enemy.getIndex(), 1.0);

        EXPECT_EQ(hull->isLogoutProtected(), c.expected) << c.name;
        EXPECT_EQ(hull->isInvincible(), c.expected) << c.name;
    }
    before.apply();
}

TEST(Durability, LogoutProtectionIsWorkedOutOnceBetweenUpdates)
{
    LogoutGame game;
    const GameSettings before = *GameSettings::current();
    GameSettings settings = before;
    settings.logoutInvincibility = true;
    settings.apply();
    test::FakeScene scene;
    scene.serverSector = true;
    scene.gameContext = &game;
    Entity craft;
    auto* owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
    auto* hull = static_cast<cp::Durability*>(craft.addComponent(cp::Durability::Type));
    scene.addEntity(craft);
    craft.initialize();
    owner->setFactionIndex(1);
    hull->setMaxDurability(100.0);

    EXPECT_TRUE(hull->isLogoutProtected());
    game.online = true;
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, ut::uuid(4, 4));
    EXPECT_EQ(hull->getDurability(), 100.0);
    scene.advance(1.0);
    EXPECT_FALSE(hull->isLogoutProtected());
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, ut::uuid(4, 4));
    EXPECT_EQ(hull->getDurability(), 90.0);
    before.apply();
}

} // namespace
