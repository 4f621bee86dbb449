#include "common/components/crew/crewpayday.h"

#include "common/components/crew/crew.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "tests/support/model/fakegame.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using CrewMan = cp::Crew::CrewMan;

struct Told : cp::CrewPayday::TimeSincePaymentChangedCallbackReceiver
{
    void onTimeSincePaymentChanged(cp::CrewPayday&, int32_t seconds) override { values.push_back(seconds); }
    std::vector<int32_t> values;
};

// A crewed ship "Hawk" of player 1 in a scene of a fake game.
struct PaidCraft
{
    explicit PaidCraft(bool server = true, int32_t entityType = 1)
    {
        player = &game.add(1, test::FakeGameFaction::Kind::Player, "Pilot");
        game.online.insert(1);
        scene.serverSector = server;
        scene.onClient = !server;
        scene.gameContext = &game;
        entity.addComponent(cp::EntityType(entityType, nullptr));
        static_cast<cp::Name*>(entity.addComponent(cp::Name::Type))->setName("Hawk");
        static_cast<cp::Owner*>(entity.addComponent(cp::Owner::Type))->setFactionIndex(1);
        crew = static_cast<cp::Crew*>(entity.addComponent(cp::Crew::Type));
        payday = static_cast<cp::CrewPayday*>(entity.addComponent(cp::CrewPayday::Type));
        scene.addEntity(entity);
        entity.initialize();
        payday->registerCallbackReceiver(&told);
    }

    test::FakeGame game;
    test::FakeGameFaction* player = nullptr;
    test::FakeScene scene;
    Entity entity;
    cp::Crew* crew = nullptr;
    cp::CrewPayday* payday = nullptr;
    Told told;
};

float underpaid(const cp::Crew& crew)
{
    const auto it = crew.getMoralePenalties().find(cp::Crew::Underpaid);
    return it == crew.getMoralePenalties().end() ? 0.0f : it->second;
}

} // namespace

TEST(CrewPayday, TurnsTheTimeSincePaymentIntoThePenalty)
{
    PaidCraft craft;
    struct Case
    {
        float seconds;
        float penalty;
    };
    const Case cases[] = {{11400.0f, 0.0f}, {11401.0f, 0.02787f}, {21600.0f, 0.5f}, {32400.0f, 1.0f}, {43200.0f, 1.5f}};
    for (const auto& c : cases)
    {
        craft.payday->applyTimeSincePayment(c.seconds);
        EXPECT_NEAR(underpaid(*craft.crew), c.penalty, 1e-4f) << c.seconds;
    }
    EXPECT_EQ(craft.crew->getMorale(), 0.0f);
    EXPECT_EQ(craft.told.values.back(), 43200);
}

TEST(CrewPayday, UpdatesEveryTenSecondsFromTheOwnersRecord)
{
    PaidCraft craft;
    craft.crew->add(2, CrewMan(CrewProfession::Attacker));
    craft.player->paymentTimes["Hawk"] = 25200.0f;
    craft.scene.advance(9.0);
    EXPECT_TRUE(craft.told.values.empty());
    craft.scene.advance(1.0);
    EXPECT_EQ(craft.told.values, (std::vector<int32_t>{25200}));
    EXPECT_NEAR(underpaid(*craft.crew), 2.0f / 3.0f, 1e-5f);
    EXPECT_EQ(craft.payday->getPayment(), 6000);

    // An offline owner keeps the penalty as it is.
    craft.game.online.clear();
    craft.player->paymentTimes["Hawk"] = 40000.0f;
    craft.scene.advance(10.0);
    EXPECT_EQ(craft.told.values.size(), 1u);

    // The last member gone: the record and the penalty are reset.
    craft.crew->kill(2);
    craft.scene.advance(10.0);
    EXPECT_EQ(craft.player->paymentTimes["Hawk"], 0.0f);
    EXPECT_EQ(underpaid(*craft.crew), 0.0f);
    EXPECT_EQ(craft.told.values.back(), 0);
}

TEST(CrewPayday, StationsOweAQuarterAndClientsOnlyTell)
{
    PaidCraft station(true, 3);
    station.crew->add(1, CrewMan(CrewProfession::Engine));
    station.crew->add(1, CrewMan(CrewProfession::None));
    station.payday->setTimeSincePayment(10800.0f);
    EXPECT_EQ(station.player->paymentTimes["Hawk"], 10800.0f);
    EXPECT_EQ(station.payday->getPayment(), 37);
    station.payday->setTimeSincePayment(10799.0f);
    EXPECT_EQ(station.payday->getPayment(), 0);

    PaidCraft client(false);
    client.crew->add(1, CrewMan(CrewProfession::Engine));
    client.player->paymentTimes["Hawk"] = 50000.0f;
    EXPECT_EQ(client.payday->getTimeSincePayment(), 0.0f);
    client.payday->pay();
    EXPECT_EQ(client.player->paymentTimes["Hawk"], 50000.0f);
    client.scene.advance(10.0);
    EXPECT_EQ(client.told.values, (std::vector<int32_t>{0}));
    EXPECT_EQ(underpaid(*client.crew), 0.0f);
}
