#include "common/components/systems/hyperspaceengine.h"

#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"
#include "common/world/rules/coordinates.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

using JumpResult = cp::HyperspaceEngine::JumpResult;

// A faction of the test galaxy: a player (with alliance and group), an
// alliance (with members) or an AI faction.
struct Faction : IPlayer, IAlliance
{
    enum Kind
    {
        AI,
        Player,
        Alliance
    };
    Kind kind = AI;
    int alliance = -1;
    int group = -1;
    std::set<int> members;

    bool isPlayer() const override { return kind == Player; }
    bool isAIFaction() const override { return kind == AI; }
    bool isAlliance() const override { return kind == Alliance; }
    std::string getName() const override { return "Faction"; }
    std::size_t getLogoutTimeStamp() const override { return 0; }
    int getAlliance() const override { return alliance; }
    int getGroupId() const override { return group; }
    bool contains(int playerIndex) const override { return members.contains(playerIndex); }
};

// Factions by index, and a galaxy whose rifts are the listed sectors.
struct Galaxy : IGameContext
{
    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override
    {
        const auto found = factions.find(index);
        return found == factions.end() ? nullptr : const_cast<Faction*>(&found->second);
    }
    IPlayer* getPlayer(int index) const override
    {
        const auto found = factions.find(index);
        return found == factions.end() || !found->second.isPlayer() ? nullptr : const_cast<Faction*>(&found->second);
    }
    bool isPassable(const Coordinates& sector) const override { return !rifts.contains(sector); }
    // A straight path along x only, as the tests need it.
    bool isPathPassable(const Coordinates& from, const Coordinates& to) const override
    {
        for (int x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x)
        {
            if (rifts.contains(Coordinates(x, from.y)))
                return false;
        }
        return true;
    }

    std::map<int, Faction> factions;
    std::set<Coordinates> rifts;
};

// Records the jumps handed to the program.
class JumpRecorder : public test::MarkRecorder
{
public:
    void hyperspaceJump(cp::HyperspaceEngine& engine, const Coordinates& target) override
    {
        jumps.emplace_back(&engine, target);
    }
    std::vector<std::pair<cp::HyperspaceEngine*, Coordinates>> jumps;
};

struct Receiver : cp::HyperspaceEngine::CallbackReceiver
{
    void onHyperspaceJump(cp::HyperspaceEngine&, const Coordinates& target) override { jumps.push_back(target); }
    void onHyperspacePropertiesChanged(cp::HyperspaceEngine& engine) override { reaches.push_back(engine.getReach()); }
    std::vector<Coordinates> jumps;
    std::vector<float> reaches;
};

// A craft in sector (0:0) of the test galaxy, looking along the world's z
// axis (the galaxy's +y), owned by faction 1.
class HyperspaceEngineTest : public testing::Test
{
protected:
    HyperspaceEngineTest()
    {
        scene.gameContext = &galaxy;
        galaxy.factions[1].kind = Faction::Player;
        craft.setIndex(ut::uuid::random());
        craft.addComponent(cp::Position::Type);
        plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
        owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
        bonuses = static_cast<cp::StatsBonuses*>(craft.addComponent(cp::StatsBonuses::Type));
        engine = static_cast<cp::HyperspaceEngine*>(craft.addComponent(cp::HyperspaceEngine::Type));
        craft.initialize();
        owner->setFactionIndex(1);
        scene.addEntity(craft);
        craft.findComponent<cp::Position>()->setOrientation(MatrixLookUp({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}));
    }

    ~HyperspaceEngineTest() override
    {
        for (const auto& other : others)
        {
            if (scene.entities.contains(other->getIndex()))
                scene.removeEntity(*other);
        }
        scene.removeEntity(craft);
    }

    void setStatistics(double mass, double hyperspacePower)
    {
        BlockStatistics statistics;
        statistics.mass = mass;
        statistics.hyperspacePower = hyperspacePower;
        statistics.energyDrains = {{55, 700.0}, {3, 50.0}};
        plan->setStatistics(statistics);
    }

    // Another entity of the scene with these components, owned by the faction.
    Entity& addOther(std::vector<int> types, int faction, int entityType = 1)
    {
        auto& other = *others.emplace_back(std::make_unique<Entity>(&scene));
        other.setIndex(ut::uuid::random());
        other.addComponent(cp::EntityType(entityType, nullptr));
        for (int type : types)
            other.addComponent(type);
        other.initialize();
        if (auto* otherOwner = other.findComponent<cp::Owner>())
            otherOwner->setFactionIndex(faction);
        scene.addEntity(other);
        return other;
    }

    JumpRecorder recorder;
    Galaxy galaxy;
    test::FakeScene scene;
    Entity craft{&scene};
    std::vector<std::unique_ptr<Entity>> others;
    cp::Plan* plan = nullptr;
    cp::Owner* owner = nullptr;
    cp::StatsBonuses* bonuses = nullptr;
    cp::HyperspaceEngine* engine = nullptr;
};

TEST_F(HyperspaceEngineTest, PlanStatisticsGiveReachRechargeTimeAndEnergy)
{
    struct Case
    {
        double mass;
        double hyperspacePower;
        float reach;
        float cooldownBase;
    };
    const Case cases[] = {
        {0.0, 0.0, 2.5f, std::sqrt(2.0f) + 20.0f},
        {30.0, 125.0, 7.5f, std::sqrt(3.0f) + 20.0f},
        {2'351'939.0, 1000.0, 12.5f, std::sqrt(float(2'351'939.0 / 30.0 + 2.0)) + 20.0f},
        {2'351'940.0, 8.0, 4.5f, 300.0f},
        {1.0e9, 8.0, 4.5f, 300.0f},
    };
    for (const Case& c : cases)
    {
        setStatistics(c.mass, c.hyperspacePower);
        EXPECT_FLOAT_EQ(engine->getReach(), c.reach) << c.mass;
        EXPECT_FLOAT_EQ(engine->getCooldownBase(), c.cooldownBase) << c.mass;
        // Passed through the bonuses, which work in single precision.
        EXPECT_FLOAT_EQ(float(engine->getRechargeEnergy()), float(6.0e6 * c.mass)) << c.mass;
        EXPECT_DOUBLE_EQ(engine->getPlanEnergy(), 700.0) << c.mass;
        EXPECT_FLOAT_EQ(engine->computeReach(false), c.reach) << c.mass;
        EXPECT_FLOAT_EQ(engine->computeCooldownBase(false), c.cooldownBase) << c.mass;
    }
    EXPECT_LT(std::fabs(std::sqrt(2.0f) + 20.0f - 21.414f), 0.001f);
}

TEST_F(HyperspaceEngineTest, BonusesChangeTheFiguresAndNeverMakeThemNegative)
{
    Receiver receiver;
    engine->registerCallbackReceiver(&receiver);
    setStatistics(30.0, 125.0);
    ASSERT_EQ(receiver.reaches, std::vector<float>{7.5f});

    bonuses->addAbsoluteBias(4, nullptr, 2.0f);
    EXPECT_FLOAT_EQ(engine->getReach(), 9.5f);
    EXPECT_FLOAT_EQ(engine->computeReach(true), 9.5f);
    EXPECT_FLOAT_EQ(engine->computeReach(false), 7.5f);
    EXPECT_EQ(receiver.reaches.back(), engine->getReach());

    bonuses->addAbsoluteBias(5, nullptr, -1000.0f);
    bonuses->addAbsoluteBias(6, nullptr, 1000.0f);
    EXPECT_EQ(engine->getCooldownBase(), 0.0f);
    EXPECT_EQ(engine->computeCooldownBase(true), 0.0f);
    EXPECT_FLOAT_EQ(float(engine->getRechargeEnergy()), float(6.0e6 * 30.0) + 1000.0f);
}

TEST_F(HyperspaceEngineTest, OnlyACoreOfTheRiftMaterialPassesRifts)
{
    plan->addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 55);
    EXPECT_FALSE(engine->getCanPassRifts());
    plan->addBlock(glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(1.0f), 0, 1, Color(), Material(6), Matrix(), 55);
    EXPECT_TRUE(engine->getCanPassRifts());
}

TEST_F(HyperspaceEngineTest, JumpStartsARechargeOfAtLeastHalfTheTimeAndFiveSeconds)
{
    struct Case
    {
        int distance;
        float reachBonus; // on top of 2.5
        float cooldownBase;
        float cooldown;
    };
    const Case cases[] = {
        {3, 7.5f, 30.0f, 15.0f},
        {10, 7.5f, 30.0f, 30.0f},
        {3, 7.5f, 8.0f, 5.0f},
        {0, 7.5f, 30.0f, 15.0f},
    };
    for (const Case& c : cases)
    {
        setStatistics(0.0, 0.0);
        const int reachKey = bonuses->addAbsoluteBias(4, nullptr, c.reachBonus);
        const int cooldownKey = bonuses->addAbsoluteBias(5, nullptr, c.cooldownBase - engine->getCooldownBase());
        ASSERT_FLOAT_EQ(engine->getCooldownBase(), c.cooldownBase);
        recorder.jumps.clear();

        engine->performJump(Coordinates(0, c.distance));
        EXPECT_FLOAT_EQ(engine->getCooldown(), c.cooldown) << c.distance;
        ASSERT_EQ(recorder.jumps.size(), 1u);
        EXPECT_EQ(recorder.jumps[0].first, engine);
        EXPECT_EQ(recorder.jumps[0].second, Coordinates(0, c.distance));
        bonuses->removeBonus(reachKey);
        bonuses->removeBonus(cooldownKey);
    }

    // Without a sector the whole recharge time.
    scene.removeEntity(craft);
    engine->performJump(Coordinates(0, 1));
    EXPECT_FLOAT_EQ(engine->getCooldown(), engine->getCooldownBase());
    scene.addEntity(craft);
}

TEST_F(HyperspaceEngineTest, JumpChecksBlockThenRechargeThenReachThenDirection)
{
    setStatistics(0.0, 1000.0); // reach 12.5
    scene.sectorCoordinates = Coordinates(10, 20);

    EXPECT_EQ(engine->checkJump(Coordinates(10, 30)), JumpResult::None);
    EXPECT_EQ(engine->checkJump(Coordinates(10, 10)), JumpResult::WrongDirection); // behind
    EXPECT_EQ(engine->checkJump(Coordinates(15, 20)), JumpResult::WrongDirection); // aside
    EXPECT_EQ(engine->checkJump(Coordinates(10, 20)), JumpResult::WrongDirection); // here
    EXPECT_EQ(engine->checkJump(Coordinates(10, 33)), JumpResult::OutOfReach);

    engine->setCooldown(3.0f);
    EXPECT_EQ(engine->checkJump(Coordinates(10, 33)), JumpResult::TransitCooldown);
    engine->block(1.0f);
    EXPECT_EQ(engine->checkJump(Coordinates(10, 33)), JumpResult::Blocked);

    // A refused try changes nothing and hands nothing on.
    EXPECT_EQ(engine->tryJump(Coordinates(10, 30)), JumpResult::Blocked);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 3.0f);
    EXPECT_TRUE(recorder.jumps.empty());

    engine->block(0.0f);
    engine->setCooldown(0.0f);
    EXPECT_EQ(engine->tryJump(Coordinates(10, 30)), JumpResult::None);
    ASSERT_EQ(recorder.jumps.size(), 1u);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 10.0f / 12.5f * engine->getCooldownBase());
}

TEST_F(HyperspaceEngineTest, ClearSpaceTriplesTheRechargeUntilCharged)
{
    setStatistics(0.0, 0.0);
    bonuses->addAbsoluteBias(5, nullptr, 30.0f - engine->getCooldownBase());
    engine->setEnergyFactor(1.0f);
    engine->setCooldown(30.0f);
    ASSERT_TRUE(engine->updateClearSpace());
    EXPECT_FLOAT_EQ(engine->getTimeUntilCharged(), 10.0f);

    for (int i = 0; i < 9; ++i)
        scene.runUpdatePass(1.0f);
    EXPECT_NEAR(engine->getCooldown(), 3.0f, 1e-4f);
    EXPECT_TRUE(engine->getClearSpace());
    recorder.marks.clear();
    scene.runUpdatePass(1.0f);
    EXPECT_EQ(engine->getCooldown(), 0.0f);
    EXPECT_FALSE(engine->getClearSpace());
    ASSERT_FALSE(recorder.marks.empty());
    EXPECT_TRUE(recorder.marks.back().second);
}

TEST_F(HyperspaceEngineTest, AttackByAnAICraftSlowsTheRechargeForFiveSeconds)
{
    setStatistics(0.0, 0.0);
    engine->setEnergyFactor(1.0f);
    ASSERT_TRUE(engine->updateClearSpace());
    engine->setCooldown(20.0f);
    scene.attackers[craft.getIndex()] = {ut::uuid::random()};
    recorder.marks.clear();

    scene.runUpdatePass(1.0f); // this step still runs at the clear-space rate
    EXPECT_FLOAT_EQ(engine->getCooldown(), 17.0f);
    EXPECT_FALSE(engine->getClearSpace());
    EXPECT_FLOAT_EQ(engine->getDistortedTime(), 5.0f);
    EXPECT_FLOAT_EQ(engine->getRechargeRate(), 0.25f);
    ASSERT_FALSE(recorder.marks.empty());

    scene.attackers.clear();
    for (int i = 0; i < 4; ++i)
        scene.runUpdatePass(1.0f);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 16.0f);
    scene.runUpdatePass(1.0f);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 15.75f);
    EXPECT_FLOAT_EQ(engine->getRechargeRate(), 1.0f);
}

TEST_F(HyperspaceEngineTest, JammedOrMarkedDrivesDoNotRecharge)
{
    setStatistics(0.0, 0.0);
    engine->setEnergyFactor(1.0f);
    engine->setCooldown(10.0f);

    engine->block(2.0f);
    EXPECT_TRUE(std::isinf(engine->getTimeUntilCharged()));
    scene.runUpdatePass(1.0f);
    scene.runUpdatePass(1.0f);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 10.0f);
    EXPECT_FALSE(engine->isBlocked());

    scene.markedEntities.insert(&craft);
    engine->distort(3.0f);
    scene.runUpdatePass(1.0f);
    EXPECT_FLOAT_EQ(engine->getCooldown(), 10.0f);
    EXPECT_FLOAT_EQ(engine->getDistortedTime(), 3.0f);
}

TEST_F(HyperspaceEngineTest, RechargingDriveIsSynchronisedAboutOncePerSecond)
{
    setStatistics(0.0, 0.0);
    engine->setEnergyFactor(0.1f);
    engine->setCooldown(10.0f);
    recorder.marks.clear();
    for (int i = 0; i < 25; ++i)
        scene.runUpdatePass(0.1f);
    EXPECT_EQ(recorder.marks.size(), 2u);
}

TEST_F(HyperspaceEngineTest, RequiredEnergyAddsTheRechargeWhileItRuns)
{
    setStatistics(10.0, 0.0);
    const double recharge = 6.0e7 / engine->getCooldownBase();
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 700.0);

    engine->setCooldown(5.0f);
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 700.0 + recharge);
    ASSERT_TRUE(engine->updateClearSpace());
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 700.0 + recharge);
    engine->distort(1.0f);
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 700.0 + 0.25 * recharge);
    engine->block(1.0f);
    EXPECT_DOUBLE_EQ(engine->getRequiredEnergy(), 700.0);
}

TEST_F(HyperspaceEngineTest, SetCooldownClampsAndMarksOnlyChanges)
{
    setStatistics(0.0, 0.0);
    recorder.marks.clear();
    engine->setCooldown(1000.0f);
    EXPECT_FLOAT_EQ(engine->getCooldown(), engine->getCooldownBase());
    engine->setCooldown(2000.0f);
    engine->setCooldown(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(recorder.marks.size(), 1u);
    engine->setCooldown(-3.0f);
    EXPECT_EQ(engine->getCooldown(), 0.0f);
    EXPECT_EQ(recorder.marks.size(), 2u);
}

TEST_F(HyperspaceEngineTest, StreamOfAFreshDriveAndItsRoundTrip)
{
    const std::unique_ptr<cp::HyperspaceEngine> fresh(new cp::HyperspaceEngine(nullptr));
    DataStream out;
    fresh->serialize(out);
    const uint8_t expected[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0xA0, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    ASSERT_EQ(out.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(out.data(), expected, sizeof(expected)), 0);

    setStatistics(0.0, 0.0);
    engine->setPriority(7);
    engine->setCooldown(12.0f);
    engine->block(3.0f);
    engine->distort(4.0f);
    DataStream update;
    engine->writeUpdate(update);
    fresh->readUpdate(update);
    EXPECT_EQ(fresh->getRawPriority(), 7);
    EXPECT_FLOAT_EQ(fresh->getCooldownBase(), engine->getCooldownBase());
    EXPECT_FLOAT_EQ(fresh->getCooldown(), 12.0f);
    EXPECT_FLOAT_EQ(fresh->getBlockedTime(), 3.0f);
    EXPECT_FLOAT_EQ(fresh->getDistortedTime(), 4.0f);
}

TEST_F(HyperspaceEngineTest, RefusesStreamWithATimeThatIsNotFiniteAndKeepsItsState)
{
    engine->setPriority(3);
    DataStream hostile;
    hostile << int32_t(9) << false << 20.0f << std::numeric_limits<float>::quiet_NaN() << 0.0f << 0.0f << true;
    EXPECT_THROW(engine->deserialize(hostile), std::runtime_error);
    EXPECT_EQ(engine->getRawPriority(), 3);
    EXPECT_TRUE(engine->isEnabled());
    EXPECT_FALSE(engine->getClearSpace());

    DataStream shortStream;
    shortStream << int32_t(9) << false << 20.0f;
    EXPECT_THROW(engine->deserialize(shortStream), std::out_of_range);
    EXPECT_EQ(engine->getRawPriority(), 3);
}

TEST_F(HyperspaceEngineTest, TableKeepsRechargeJamAndDistortion)
{
    setStatistics(0.0, 0.0);
    engine->setCooldown(12.0f);
    engine->block(3.0f);
    engine->distort(4.0f);
    DataTable table(nullptr);
    const DataRow row = table.newRow();
    const ut::uuid index = craft.getIndex();
    engine->toDataTable(table, row, index);

    cp::HyperspaceEngine loaded(nullptr);
    loaded.fromDataTable(table, row, index);
    EXPECT_FLOAT_EQ(loaded.getCooldown(), 12.0f);
    EXPECT_FLOAT_EQ(loaded.getBlockedTime(), 3.0f);
    EXPECT_FLOAT_EQ(loaded.getDistortedTime(), 4.0f);

    row.set<float>("cooldown", std::numeric_limits<float>::infinity());
    DataTable empty(nullptr);
    const DataRow bare = empty.newRow();
    loaded.fromDataTable(table, row, index);
    EXPECT_EQ(loaded.getCooldown(), 0.0f);
    loaded.fromDataTable(empty, bare, index);
    EXPECT_EQ(loaded.getBlockedTime(), 0.0f);
    EXPECT_EQ(loaded.getDistortedTime(), 0.0f);
}

TEST_F(HyperspaceEngineTest, RoutesAreRefusedForReachAndRifts)
{
    setStatistics(0.0, 125.0); // reach 7.5
    galaxy.rifts = {Coordinates(3, 0), Coordinates(-4, 0)};
    struct Case
    {
        Coordinates to;
        bool riftCore;
        bool valid;
        const char* message;
    };
    const Case cases[] = {
        {Coordinates(0, 7), false, true, ""},
        {Coordinates(0, 8), true, false, "This sector is out of reach with this ship."},
        {Coordinates(5, 0), false, false,
         "There are rifts in the space-time continuum blocking access to this sector."},
        {Coordinates(5, 0), true, true, ""},
        {Coordinates(-4, 0), true, false, "You can't jump into a sector torn by rifts in the space-time continuum."},
        {Coordinates(-4, 0), false, false,
         "There are rifts in the space-time continuum blocking access to this sector."},
    };
    for (const Case& c : cases)
    {
        if (c.riftCore && !engine->getCanPassRifts())
            plan->addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(6), Matrix(), 55);
        if (!c.riftCore && engine->getCanPassRifts())
            plan->clear();
        setStatistics(0.0, 125.0);
        std::string message;
        EXPECT_EQ(engine->canJumpTo(Coordinates(0, 0), c.to, message), c.valid) << c.to;
        EXPECT_EQ(message, c.message) << c.to;
    }
}

TEST_F(HyperspaceEngineTest, ClearSpaceNeedsAnOwnerAndOnlyFriendlyDrivesAround)
{
    const int planType = cp::Plan::Type;
    const int drive = cp::HyperspaceEngine::Type;
    const int ownerType = cp::Owner::Type;
    galaxy.factions[2].kind = Faction::Player; // another player, no alliance
    galaxy.factions[5].kind = Faction::Alliance;
    galaxy.factions[5].members = {1};

    EXPECT_TRUE(engine->isInClearSpace());
    addOther({planType, drive, ownerType}, 1);
    addOther({planType, drive, ownerType}, 5);
    EXPECT_TRUE(engine->isInClearSpace());
    addOther({ownerType}, 2); // no plan: no craft
    EXPECT_TRUE(engine->isInClearSpace());

    addOther({planType, drive, ownerType}, 2);
    EXPECT_FALSE(engine->isInClearSpace());
    galaxy.factions[1].group = 4;
    galaxy.factions[2].group = 4;
    EXPECT_TRUE(engine->isInClearSpace());

    addOther({planType, ownerType}, 1); // a craft of our own without a drive
    EXPECT_FALSE(engine->isInClearSpace());
}

TEST_F(HyperspaceEngineTest, StationsAsteroidsWrecksAndWormholesSpoilClearSpace)
{
    for (int entityType : {3, 5, 6})
    {
        Entity& other = addOther({}, 0, entityType);
        EXPECT_FALSE(engine->isInClearSpace()) << entityType;
        scene.removeEntity(other);
    }
    Entity& hole = addOther({600}, 0, 9);
    EXPECT_FALSE(engine->isInClearSpace());
    scene.removeEntity(hole);
    EXPECT_TRUE(engine->isInClearSpace());

    owner->setFactionIndex(0);
    EXPECT_FALSE(engine->isInClearSpace());
    recorder.marks.clear();
    EXPECT_FALSE(engine->updateClearSpace());
    EXPECT_TRUE(recorder.marks.empty());
}

TEST(HyperspaceEngine, FriendlyFactions)
{
    Faction ai;
    Faction loner;
    loner.kind = Faction::Player;
    Faction partner = loner;
    Faction allied = loner;
    allied.alliance = 7;
    Faction alliedToo = allied;
    Faction grouped = loner;
    grouped.group = 3;
    Faction groupedToo = grouped;
    Faction alliance;
    alliance.kind = Faction::Alliance;
    alliance.members = {11};

    struct Case
    {
        const char* name;
        int indexA;
        const Faction* a;
        int indexB;
        const Faction* b;
        bool friendly;
    };
    const Case cases[] = {
        {"same faction", 4, &ai, 4, &ai, true},
        {"missing faction", 4, &ai, 4, nullptr, false},
        {"two AI factions", 4, &ai, 6, &ai, false},
        {"players without alliance or group", 11, &loner, 12, &partner, false},
        {"same alliance", 11, &allied, 12, &alliedToo, true},
        {"same group", 11, &grouped, 12, &groupedToo, true},
        {"member and its alliance", 11, &loner, 7, &alliance, true},
        {"alliance and its member", 7, &alliance, 11, &loner, true},
        {"alliance and a stranger", 7, &alliance, 12, &loner, false},
        {"player and AI", 11, &loner, 4, &ai, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp::HyperspaceEngine::isFriendly(c.indexA, c.a, c.indexB, c.b), c.friendly) << c.name;
}

TEST(HyperspaceEngine, ConnectWithoutPlanThrows)
{
    Entity craft;
    craft.addComponent(cp::HyperspaceEngine::Type);
    EXPECT_THROW(craft.initialize(), std::runtime_error);
}

TEST_F(HyperspaceEngineTest, CloneKeepsTheStateButNotTheReceivers)
{
    Receiver receiver;
    engine->registerCallbackReceiver(&receiver);
    setStatistics(0.0, 125.0);
    engine->setCooldown(4.0f);
    engine->notifyJump(Coordinates(1, 2));
    EXPECT_EQ(receiver.jumps, std::vector<Coordinates>{Coordinates(1, 2)});

    const std::unique_ptr<cp::HyperspaceEngine> copy(engine->clone());
    EXPECT_FLOAT_EQ(copy->getReach(), 7.5f);
    EXPECT_FLOAT_EQ(copy->getCooldown(), 4.0f);
    copy->notifyJump(Coordinates(3, 4));
    EXPECT_EQ(receiver.jumps.size(), 1u);
    EXPECT_TRUE(copy->updatesInWeakUpdate());
}

} // namespace
