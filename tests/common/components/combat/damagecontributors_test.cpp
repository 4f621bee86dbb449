#include "common/components/combat/damagecontributors.h"

#include "common/components/combat/durability.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/shield.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/util/namedformat.h"
#include "common/world/rules/coordinates.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

class DamageContributorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hull = static_cast<cp::Durability*>(target.addComponent(cp::Durability::Type));
        contributors = static_cast<cp::DamageContributors*>(target.addComponent(cp::DamageContributors::Type));
        pirate.setIndex(ut::uuid(1, 1));
        static_cast<cp::Owner*>(pirate.addComponent(cp::Owner::Type))->setFactionIndex(7);
        stray.setIndex(ut::uuid(2, 2));
        scene.addEntity(target);
        scene.addEntity(pirate);
        scene.addEntity(stray);
        target.initialize();
        hull->setMaxDurability(1000.0);
    }

    test::FakeScene scene;
    Entity target;
    Entity pirate;
    Entity stray;
    cp::Durability* hull = nullptr;
    cp::DamageContributors* contributors = nullptr;
};

TEST_F(DamageContributorsTest, IgnoresHitsThatCannotBeTracedToAFaction)
{
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
    contributors->addDamage(pirate.getIndex(), 0.0);
    contributors->addDamage(pirate.getIndex(), -5.0);
    contributors->addDamage(ut::uuid(8, 8), 5.0);
    EXPECT_TRUE(contributors->getLastAttacker().isNil());
    EXPECT_TRUE(contributors->getDamageContributors().empty());

    // Without owner only the last attacker is kept.
    contributors->addDamage(stray.getIndex(), 5.0);
    EXPECT_EQ(contributors->getLastAttacker(), stray.getIndex());
    EXPECT_TRUE(contributors->getDamageContributors().empty());
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
}

TEST_F(DamageContributorsTest, HullHitsListTheFactionUntilItIsIdleForMoreThanFiveMinutes)
{
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, pirate.getIndex());
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    EXPECT_EQ(contributors->getLastAttacker(), pirate.getIndex());
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 0.0f);

    scene.advance(5.0);
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 5.0f);
    scene.advance(294.0);
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    scene.advance(10.0);
    EXPECT_TRUE(contributors->getDamageContributors().empty());
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
}

TEST_F(DamageContributorsTest, ChangingScenesForgetsTheAttackerButKeepsTheFactions)
{
    contributors->addDamage(pirate.getIndex(), 3.0);
    test::FakeScene next;
    scene.removeEntity(target);
    next.addEntity(target);
    EXPECT_TRUE(contributors->getLastAttacker().isNil());
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    // The timers go on in the new scene.
    next.advance(5.0);
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 5.0f);
}

} // namespace

namespace
{

// A faction that records the notifications it is asked to send and which of
// its players (one in sector 4:5, one in 0:0) the filter accepts.
struct RecordingFaction : IPlayer
{
    struct Player : IPlayer
    {
        explicit Player(Coordinates at) : at(at) {}
        bool isPlayer() const override { return true; }
        bool isAIFaction() const override { return false; }
        bool isAlliance() const override { return false; }
        std::string getName() const override { return "Player"; }
        std::size_t getLogoutTimeStamp() const override { return 0; }
        Coordinates getSectorCoordinates() const override { return at; }
        Coordinates at;
    };

    RecordingFaction(bool player, bool alliance) : player(player), alliance(alliance) {}
    bool isPlayer() const override { return player; }
    bool isAIFaction() const override { return !player && !alliance; }
    bool isAlliance() const override { return alliance; }
    std::string getName() const override { return "Faction"; }
    std::size_t getLogoutTimeStamp() const override { return 0; }
    void notifyIf(const ut::Localization::NamedFormat&, std::function<bool(IPlayer&)> filter, NotificationType type,
                  const std::string& text, std::vector<ut::PluralForm>&& arguments) override
    {
        Notification sent{int(type), text, {}, {}};
        for (const ut::PluralForm& argument : arguments)
            sent.arguments.push_back(argument.singular);
        Player here(Coordinates(4, 5)), away(Coordinates(0, 0));
        sent.accepted = {filter(here), filter(away)};
        notifications.push_back(sent);
    }

    struct Notification
    {
        int type;
        std::string text;
        std::vector<std::string> arguments;
        std::vector<bool> accepted;
    };
    std::vector<Notification> notifications;
    bool player;
    bool alliance;
};

// Faction 1 and 2 are players, 3 an alliance, 7 an AI faction.
struct Game : IGameContext
{
    Relation getRelation(int, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        return relation;
    }
    IFaction* getFaction(int index) const override
    {
        switch (index)
        {
        case 1: return &owner;
        case 2: return &raider;
        case 3: return &alliance;
        case 7: return &pirates;
        default: return nullptr;
        }
    }
    IPlayer* getPlayer(int index) const override
    {
        if (index == 1)
            return &owner;
        return index == 2 ? &raider : nullptr;
    }

    mutable RecordingFaction owner{true, false};
    mutable RecordingFaction raider{true, false};
    mutable RecordingFaction alliance{false, true};
    mutable RecordingFaction pirates{false, false};
};

// A target owned by player 1 in sector 4:5 of a server, with a shield, and
// attackers of factions 2 (player), 3 (alliance, two players seated) and 7 (AI).
class AttackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scene.gameContext = &game;
        scene.sectorCoordinates = Coordinates(4, 5);
        shield = static_cast<cp::Shield*>(target.addComponent(cp::Shield::Type));
        contributors = static_cast<cp::DamageContributors*>(target.addComponent(cp::DamageContributors::Type));
        target.addComponent(cp::Owner::Type);
        target.setIndex(ut::uuid(0, 9));
        scene.addEntity(target);
        target.initialize();
        target.findComponent<cp::Owner>()->setFactionIndex(1);
        shield->setBaseMaxDurability(1000.0);
        shield->setDurability(1000.0);

        const std::pair<Entity*, int> attackers[] = {{&raider, 2}, {&allianceCraft, 3}, {&pirate, 7}};
        uint64_t id = 1;
        for (auto [entity, faction] : attackers)
        {
            entity->setIndex(ut::uuid(0, id++));
            entity->addComponent(cp::Owner::Type);
            scene.addEntity(*entity);
            entity->findComponent<cp::Owner>()->setFactionIndex(faction);
        }
        auto* unit = static_cast<cp::ControlUnit*>(allianceCraft.addComponent(cp::ControlUnit::Type));
        unit->addSeat();
        unit->enterSeat(11);
        unit->enterSeat(12);
    }

    void shieldHit(const Entity& attacker, double amount)
    {
        shield->inflictDamage(amount, DamageSource::Weaponry, DamageType::Physical, glm::vec3(0.0f),
                              attacker.getIndex());
    }

    Game game;
    test::FakeScene scene;
    Entity target, raider, allianceCraft, pirate;
    cp::Shield* shield = nullptr;
    cp::DamageContributors* contributors = nullptr;
};

using Indices = std::set<int32_t>;

TEST_F(AttackTest, ShieldHitsCountAndPlayersAreListedByTheirCraftsOwnersAndSeats)
{
    shieldHit(pirate, 10.0);
    shieldHit(raider, 10.0);
    shieldHit(allianceCraft, 10.0);
    EXPECT_EQ(contributors->getDamageContributors(), (Indices{2, 3, 7}));
    EXPECT_EQ(contributors->getDamageContributorPlayerFactions(), (Indices{2, 3}));
    EXPECT_EQ(contributors->getDamageContributorPlayers(), (Indices{2, 11, 12}));
    EXPECT_EQ(contributors->getLastAttacker(), allianceCraft.getIndex());

    // The alliance's seated players stay when it expires.
    scene.advance(5.0);
    shieldHit(raider, 1.0);
    shieldHit(pirate, 1.0);
    for (int i = 0; i < 60; ++i)
        scene.advance(5.0);
    EXPECT_EQ(contributors->getDamageContributors(), (Indices{2, 7})) << "300 s is not yet more than 300 s";
    scene.advance(5.0);
    EXPECT_EQ(contributors->getDamageContributors(), Indices{});
    EXPECT_EQ(contributors->getDamageContributorPlayers(), (Indices{11, 12}));
    EXPECT_TRUE(contributors->getDamageContributorPlayerFactions().empty());
}

TEST_F(AttackTest, HitsBetweenTwoUpdatesMergeAndCountForAMinute)
{
    shieldHit(raider, 10.0);
    shieldHit(raider, 5.0);
    ASSERT_EQ(contributors->getEntityDamages().at(raider.getIndex()).records.size(), 1u);
    EXPECT_EQ(contributors->getDamageBy(raider.getIndex()), 15.0);
    double amount = 0.0;
    float age = -1.0f;
    ASSERT_TRUE(contributors->getLastDamageBy(raider.getIndex(), amount, age));
    EXPECT_EQ(amount, 15.0);
    EXPECT_EQ(age, 0.0f);

    scene.advance(5.0);
    shieldHit(raider, 4.0);
    EXPECT_EQ(contributors->getEntityDamages().at(raider.getIndex()).records.size(), 2u);
    EXPECT_EQ(contributors->getDamageBy(raider.getIndex()), 19.0);

    for (int i = 0; i < 12; ++i)
        scene.advance(5.0);
    EXPECT_EQ(contributors->getDamageBy(raider.getIndex()), 0.0);
    EXPECT_TRUE(contributors->hasDamageBy(raider.getIndex()));
    EXPECT_FALSE(contributors->getLastDamageBy(raider.getIndex(), amount, age));
    EXPECT_EQ(amount, 0.0);
    EXPECT_FALSE(contributors->hasDamageBy(pirate.getIndex()));
    EXPECT_TRUE(contributors->getMostDamagingEntity().isNil());
}

TEST_F(AttackTest, TheMostDamagingEntityIsTheSmallerIdAmongEquals)
{
    EXPECT_TRUE(contributors->getMostDamagingEntity().isNil());
    shieldHit(pirate, 20.0);
    shieldHit(raider, 20.0);
    EXPECT_EQ(contributors->getMostDamagingEntity(), raider.getIndex());
    shieldHit(allianceCraft, 21.0);
    EXPECT_EQ(contributors->getMostDamagingEntity(), allianceCraft.getIndex());
}

TEST_F(AttackTest, TheOwnerOutsideTheSectorHearsOncePerAttack)
{
    scene.serverSector = true;
    shieldHit(pirate, 10.0);
    shieldHit(raider, 10.0);
    ASSERT_EQ(game.owner.notifications.size(), 1u);
    const RecordingFaction::Notification& sent = game.owner.notifications[0];
    EXPECT_EQ(sent.type, 2);
    EXPECT_EQ(sent.text, "One of your crafts in sector \\s(%1%:%2%) is under attack!");
    EXPECT_EQ(sent.arguments, (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(sent.accepted, (std::vector<bool>{false, true}));

    // After every attacker was idle for more than five minutes, a new attack.
    for (int i = 0; i < 61; ++i)
        scene.advance(5.0);
    ASSERT_TRUE(contributors->getDamageContributors().empty());
    shieldHit(pirate, 10.0);
    EXPECT_EQ(game.owner.notifications.size(), 2u);
}

TEST_F(AttackTest, NamedCraftsAreNamedAndClientsSendNothing)
{
    Entity named;
    named.addComponent(cp::Owner::Type);
    static_cast<cp::Name*>(named.addComponent(cp::Name::Type))->setName("Fury");
    auto* listed = static_cast<cp::DamageContributors*>(named.addComponent(cp::DamageContributors::Type));
    named.setIndex(ut::uuid(0, 20));
    scene.addEntity(named);
    named.initialize();
    named.findComponent<cp::Owner>()->setFactionIndex(1);

    scene.onClient = true;
    listed->addDamage(pirate.getIndex(), 5.0);
    EXPECT_TRUE(game.owner.notifications.empty());

    scene.onClient = false;
    for (int i = 0; i < 61; ++i)
        scene.advance(5.0);
    listed->addDamage(pirate.getIndex(), 5.0);
    ASSERT_EQ(game.owner.notifications.size(), 1u);
    EXPECT_EQ(game.owner.notifications[0].text, "Your craft %1% in sector \\s(%2%:%3%) is under attack!");
    EXPECT_EQ(game.owner.notifications[0].arguments, (std::vector<std::string>{"Fury", "4", "5"}));
    scene.removeEntity(named);
}

TEST_F(AttackTest, ChangingScenesForgetsTheAttackingEntities)
{
    shieldHit(raider, 10.0);
    test::FakeScene next;
    scene.removeEntity(target);
    next.addEntity(target);
    EXPECT_TRUE(contributors->getEntityDamages().empty());
    EXPECT_TRUE(contributors->getLastAttacker().isNil());
    EXPECT_EQ(contributors->getDamageContributors(), Indices{2});
    EXPECT_EQ(contributors->getDamageContributorPlayers(), Indices{2});
}

TEST_F(AttackTest, CopiesKeepTheRecordsButHearNothing)
{
    shieldHit(raider, 10.0);
    std::unique_ptr<cp::DamageContributors> copy(contributors->clone());
    EXPECT_EQ(copy->getDamageBy(raider.getIndex()), 10.0);
    EXPECT_EQ(copy->getDamageContributorPlayers(), Indices{2});
    EXPECT_EQ(copy->getLastAttacker(), raider.getIndex());
}

} // namespace
