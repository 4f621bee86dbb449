#include "common/components/crew/boarding.h"

#include "common/components/combat/durability.h"
#include "common/components/crew/cargobay.h"
#include "common/components/crew/crew.h"
#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "tests/support/model/fakegame.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using CrewMan = cp::Crew::CrewMan;

struct Events : cp::Boarding::CallbackReceiver
{
    void onBoardersLand(cp::Boarding&, int32_t f, bool fresh) override { log.push_back("land " + std::to_string(f) + (fresh ? " new" : "")); }
    void onBoardingFight(cp::Boarding&, int32_t f) override { log.push_back("fight " + std::to_string(f)); }
    void onBoardersDefeated(cp::Boarding&, int32_t f) override { log.push_back("defeated " + std::to_string(f)); }
    void onBoardingSuccessful(cp::Boarding&, int32_t o, int32_t n) override
    {
        log.push_back("success " + std::to_string(o) + " " + std::to_string(n));
    }
    std::vector<std::string> log;
};

// A craft "Prize" of player 2 and a boarder craft of player 1 in a server sector.
struct BoardingScene
{
    explicit BoardingScene(int32_t entityType = 1)
    {
        game.add(1, test::FakeGameFaction::Kind::Player, "Raiders");
        game.add(2, test::FakeGameFaction::Kind::Player, "Owners");
        game.add(3, test::FakeGameFaction::Kind::Player, "Others");
        scene.serverSector = true;
        scene.gameContext = &game;

        target.addComponent(cp::EntityType(entityType, nullptr));
        static_cast<cp::Name*>(target.addComponent(cp::Name::Type))->setName("Prize");
        static_cast<cp::Owner*>(target.addComponent(cp::Owner::Type))->setFactionIndex(2);
        plan = static_cast<cp::Plan*>(target.addComponent(cp::Plan::Type));
        durability = static_cast<cp::Durability*>(target.addComponent(cp::Durability::Type));
        crew = static_cast<cp::Crew*>(target.addComponent(cp::Crew::Type));
        boarding = static_cast<cp::Boarding*>(target.addComponent(cp::Boarding::Type));
        scene.addEntity(target);
        target.initialize();
        target.onAddedToScene();
        durability->setMaxDurability(10000.0);
        durability->setDurability(10000.0);
        boarding->registerCallbackReceiver(&events);

        boarder.addComponent(cp::EntityType(1, nullptr));
        boarderOwner = static_cast<cp::Owner*>(boarder.addComponent(cp::Owner::Type));
        boarderOwner->setFactionIndex(1);
        scene.addEntity(boarder);
        boarder.initialize();
    }

    void run(float seconds, float step = 0.5f)
    {
        for (float passed = 0.0f; passed < seconds; passed += step)
            scene.runUpdatePass(step);
    }

    test::FakeGame game;
    test::FakeScene scene;
    Entity target;
    Entity boarder;
    cp::Plan* plan = nullptr;
    cp::Durability* durability = nullptr;
    cp::Crew* crew = nullptr;
    cp::Boarding* boarding = nullptr;
    cp::Owner* boarderOwner = nullptr;
    Events events;
};

} // namespace

TEST(Boarding, DecidesWhoMayBoard)
{
    BoardingScene s;
    EXPECT_TRUE(s.boarding->canBeBoardedBy(s.boarder));

    s.boarderOwner->setFactionIndex(0);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder)) << "an ownerless boarder";
    EXPECT_FALSE(s.boarding->addBoarders(s.boarder, {{1, 5}}));
    s.boarderOwner->setFactionIndex(2);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder)) << "the owner itself";

    s.game.factions[1]->alliance = 40;
    s.game.factions[2]->alliance = 40;
    s.boarderOwner->setFactionIndex(1);
    s.run(0.5f);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder)) << "the owner's alliance";
    s.game.factions[2]->alliance = -1;
    s.game.factions[1]->group = 7;
    s.game.factions[2]->group = 7;
    s.run(0.5f);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder)) << "the owner's group";
    s.game.factions[2]->group = -1;
    s.run(0.5f);

    EXPECT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 5}}));
    s.boarderOwner->setFactionIndex(3);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder)) << "another faction is boarding";
    s.boarding->setCanBeBoarded(false);
    s.boarderOwner->setFactionIndex(1);
    EXPECT_FALSE(s.boarding->canBeBoardedBy(s.boarder));
}

TEST(Boarding, TwentyBoardersKillTwoSecurityInTheFirstRoundAndDropTheCarry)
{
    BoardingScene s;
    s.crew->add(2, CrewMan(CrewProfession::Security, true, 1));
    s.crew->add(3, CrewMan(CrewProfession::Engine));
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 20}}));
    s.run(0.5f);
    EXPECT_TRUE(s.boarding->isFighting());
    EXPECT_EQ(s.boarding->getFightingUnits(), 15u);
    ASSERT_EQ(s.game.factions[2]->messages.size(), 1u);
    EXPECT_EQ(s.game.factions[2]->messages[0].text, "%1% is boarding your craft %2% in sector \\s(%3%:%4%).");
    EXPECT_EQ(s.game.factions[2]->messages[0].arguments[1].singular, "Prize") << "the name is an argument";

    s.run(10.0f);
    EXPECT_EQ(s.boarding->getFoughtRounds(), 1);
    EXPECT_EQ(s.crew->getMembersByProfession(CrewProfession::Security), 0);
    EXPECT_EQ(s.crew->getMembersByProfession(CrewProfession::Engine), 3);
    EXPECT_EQ(s.boarding->getUndealtDamageBoarders(), 0.0f);
    EXPECT_GE(s.durability->getDurability(), 1500.0) << "the hull keeps 15 %";
}

TEST(Boarding, WeakDamageSpillsIntoTheNextStage)
{
    BoardingScene s;
    s.crew->add(2, CrewMan(CrewProfession::Security, true, 1));
    s.crew->add(10, CrewMan(CrewProfession::None));
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 4}})); // 4 × 50 = 200 damage
    s.run(10.5f);
    EXPECT_EQ(s.boarding->getFoughtRounds(), 1);
    EXPECT_EQ(s.crew->getMembersByProfession(CrewProfession::Security), 2);
    EXPECT_EQ(s.crew->getMembersByProfession(CrewProfession::None), 5);
}

TEST(Boarding, AnEmptyCraftIsTakenAfterTenSecondsAndTheBoardersBecomeItsCrew)
{
    BoardingScene s;
    BlockStatistics statistics;
    statistics.money = 1e6;
    s.plan->setStatistics(statistics);
    s.game.pilots[&s.target] = {2};
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 6}, {3, 2}}));
    s.run(9.5f);
    EXPECT_EQ(s.target.getFactionIndex(), 2);
    s.run(1.0f);
    EXPECT_EQ(s.target.getFactionIndex(), 1);
    EXPECT_EQ(s.crew->getSize(), 8);
    EXPECT_EQ(s.crew->getMembersByProfession(CrewProfession::Attacker), 8);
    EXPECT_TRUE(s.boarding->getBoarders().empty());
    EXPECT_FALSE(s.boarding->isFighting());
    EXPECT_EQ(s.boarding->getBoardingFaction(), 0);
    EXPECT_EQ(s.events.log, (std::vector<std::string>{"land 1 new", "success 2 1"}));
    // The value 1e6 less the sector's 5000 takes the hull to its floor of 15 %.
    EXPECT_NEAR(s.durability->getFraction(), 0.15f, 1e-4f);
    EXPECT_TRUE(s.game.factions[2]->craft.isNil() ) << "pilots are thrown out";
    ASSERT_EQ(s.game.factions[1]->messages.size(), 2u);
    EXPECT_EQ(s.game.factions[1]->messages[1].arguments[0].singular, "Prize");
    EXPECT_EQ(s.game.factions[1]->messages[1].sender.text, "${name}") << "the name never becomes a format";
}

TEST(Boarding, AFactionAtItsCraftLimitDestroysThePrize)
{
    BoardingScene s;
    s.game.factions[1]->mayOwnMore = false;
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 6}}));
    s.run(10.5f);
    EXPECT_EQ(s.target.getFactionIndex(), 2);
    EXPECT_EQ(s.durability->getDurability(), 0.0);
}

TEST(Boarding, DefeatedBoardersAreReported)
{
    BoardingScene s;
    s.crew->add(30, CrewMan(CrewProfession::Security, true, 3));
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 1}}));
    s.run(10.5f);
    EXPECT_TRUE(s.boarding->getBoarders().empty());
    EXPECT_FALSE(s.boarding->isFighting());
    EXPECT_EQ(s.events.log.back(), "defeated 1");
    ASSERT_FALSE(s.game.factions[1]->messages.empty());
    EXPECT_EQ(s.game.factions[1]->messages.back().text, "Boarding of %s failed!");
    EXPECT_EQ(s.boarding->getDiedAttackers(), 1);
}

TEST(Boarding, AIDefenceFollowsTheCraftsValueAndNeverVanishes)
{
    struct Case
    {
        int32_t entityType;
        double money;
        int32_t weapons;
        int32_t security;
    };
    const Case cases[] = {{1, 1e6, 0, 20}, {3, 1e8, 140, 446}};
    for (const auto& c : cases)
    {
        BoardingScene s(c.entityType);
        BlockStatistics statistics;
        statistics.money = c.money;
        s.plan->setStatistics(statistics);
        EXPECT_EQ(s.boarding->getAIDefenseWeapons(), c.weapons) << c.money;
        EXPECT_EQ(s.boarding->getAISecurityCrew(), c.security) << c.money;
    }

    BoardingScene ship;
    BlockStatistics statistics;
    statistics.money = 1e6;
    statistics.blockVolumes = {{3, 150.0}}; // a minimum crew of five engineers
    ship.plan->setStatistics(statistics);
    EXPECT_EQ(ship.boarding->getAISecurityCrew(), 25);

    BoardingScene small(3);
    statistics.money = 1e8;
    small.plan->setStatistics(statistics);
    BoardingScene huge(3);
    statistics.money = 1e15;
    huge.plan->setStatistics(statistics);
    EXPECT_GT(huge.boarding->getAISecurityCrew() + huge.boarding->getAIDefenseWeapons(),
              small.boarding->getAISecurityCrew() + small.boarding->getAIDefenseWeapons());
    huge.boarding->setDefenseLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_GE(huge.boarding->getAISecurityCrew(), 0);
    EXPECT_GE(huge.boarding->getAIDefenseWeapons(), 0);
}

TEST(Boarding, StreamRoundTripsAndRefusesHugeCounts)
{
    BoardingScene s;
    s.crew->add(40, CrewMan(CrewProfession::Security, true, 1));
    ASSERT_TRUE(s.boarding->addBoarders(s.boarder, {{1, 3}, {2, 4}}));
    s.run(0.5f);
    DataStream stream;
    s.boarding->serialize(stream);
    cp::Boarding copy;
    copy.deserialize(stream);
    EXPECT_EQ(copy.getBoarders(), s.boarding->getBoarders());
    EXPECT_EQ(copy.getBoardingFaction(), 1);

    DataStream hostile;
    hostile << true << uint32_t(1) << uint32_t(0xFFFFFFFF);
    EXPECT_THROW(copy.deserialize(hostile), std::runtime_error);
    EXPECT_EQ(copy.getBoarders(), s.boarding->getBoarders());
    // 40 security of 30 damage and 300 health: (40 × 9000 + 12500) / 12500 + 1.
    EXPECT_EQ(s.boarding->getRequiredBoarders(), 30);
    cp::Crew none;
    s.crew->operator=(none);
    EXPECT_EQ(s.boarding->getRequiredBoarders(), 15) << "an empty crew is worth the least fighting units";
}
