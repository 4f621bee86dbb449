#include "common/entity/owner.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/name.h"
#include "common/entity/title.h"
#include "common/util/uuid.h"
#include "tests/common/entity/testhooks.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct FakeFaction : virtual IFaction
{
    FakeFaction(std::string name, bool ai, bool alliance) : name(std::move(name)), ai(ai), alliance(alliance) {}
    bool isPlayer() const override { return false; }
    bool isAIFaction() const override { return ai; }
    bool isAlliance() const override { return alliance; }
    std::string getName() const override { return name; }
    std::string name;
    bool ai;
    bool alliance;
};

struct FakePlayer : IPlayer
{
    bool isPlayer() const override { return true; }
    bool isAIFaction() const override { return false; }
    bool isAlliance() const override { return false; }
    std::string getName() const override { return "Pilot"; }
    std::size_t getLogoutTimeStamp() const override { return 0; }
};

// A game with a player (1), an AI faction (2) and an alliance (3); 1 and 2 are at war.
struct FakeGameContext : IGameContext
{
    Relation getRelation(int a, int b) const override
    {
        Relation relation;
        relation.factionIndex = b;
        if ((a == 1 && b == 2) || (a == 2 && b == 1))
            relation.status = RelationStatus::AtWar;
        return relation;
    }
    IFaction* getFaction(int index) const override
    {
        auto found = factions.find(index);
        return found != factions.end() ? found->second : nullptr;
    }
    IPlayer* getPlayer(int index) const override { return index == 1 ? &player : nullptr; }

    mutable FakePlayer player;
    FakeFaction pirates{"Pirates", true, false};
    FakeFaction guild{"Guild", false, true};
    std::map<int, IFaction*> factions{{1, &player}, {2, &pirates}, {3, &guild}};
};

struct IndexWatcher : cp::Owner::ChangeCallbackReceiver
{
    void onFactionIndexChanged(int32_t oldIndex, int32_t newIndex) override { heard.emplace_back(oldIndex, newIndex); }
    std::vector<std::pair<int, int>> heard;
};

class OwnerTest : public testing::Test
{
protected:
    OwnerTest() { scene.gameContext = &game; }

    test::ServerLikeHooks hooks;
    FakeGameContext game;
    test::FakeScene scene;
    Entity entity{&scene};
    cp::Owner& owner = *static_cast<cp::Owner*>(entity.addComponent(cp::Owner::Type));
    IndexWatcher watcher;
};

TEST_F(OwnerTest, FlagsAndQueriesFollowTheFactionOfTheIndex)
{
    struct Case
    {
        int index;
        bool player, ai, alliance;
        const char* name;
    };
    const Case cases[] = {
        {1, true, false, false, "Pilot"}, {2, false, true, false, "Pirates"}, {3, false, false, true, "Guild"},
        {9, false, false, false, ""},     {-1, false, false, false, ""},
    };
    for (const auto& c : cases)
    {
        owner.setFactionIndex(c.index);
        EXPECT_EQ(owner.isPlayerOwned(), c.player) << c.index;
        EXPECT_EQ(owner.isAIOwned(), c.ai) << c.index;
        EXPECT_EQ(owner.isAllianceOwned(), c.alliance) << c.index;
        EXPECT_EQ(owner.getOwnerName(), c.name) << c.index;
        EXPECT_EQ(owner.getFaction(), game.getFaction(c.index)) << c.index;
        EXPECT_EQ(owner.getPlayer(), c.index == 1 ? &game.player : nullptr) << c.index;
    }
}

TEST_F(OwnerTest, ChangingTheIndexTellsSceneAndReceiversAndMarks)
{
    owner.registerCallback(&watcher, 0);
    owner.setFactionIndex(0);
    EXPECT_TRUE(watcher.heard.empty());
    EXPECT_TRUE(scene.factionUpdates.empty());
    EXPECT_EQ(owner.getSyncState(), 0);

    owner.setFactionIndex(2);
    owner.setFactionIndex(1);
    EXPECT_EQ(watcher.heard, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
    EXPECT_EQ(scene.factionUpdates, (std::vector<Entity*>{&entity, &entity}));
    EXPECT_EQ(owner.getSyncState(), 2);
}

TEST_F(OwnerTest, ReadsTellNobodyAndOnlyTheStreamRefreshesTheFlags)
{
    owner.registerCallback(&watcher, 0);
    DataStream stream;
    cp::Owner source(nullptr);
    source.setFactionIndex(3);
    source.writeUpdate(stream);
    EXPECT_EQ(stream.size(), 4u);

    owner.readUpdate(stream);
    EXPECT_EQ(owner.getFactionIndex(), 3);
    EXPECT_TRUE(owner.isAllianceOwned());

    DataTable table(nullptr);
    DataRow row = table.newRow();
    owner.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(owner.getFactionIndex(), -1);
    EXPECT_TRUE(owner.isAllianceOwned());
    owner.onAddedToScene();
    EXPECT_FALSE(owner.isAllianceOwned());

    EXPECT_TRUE(watcher.heard.empty());
    EXPECT_TRUE(scene.factionUpdates.empty());
    EXPECT_EQ(owner.getSyncState(), 0);
}

TEST_F(OwnerTest, RelationsComeFromTheGameContext)
{
    owner.setFactionIndex(1);
    cp::Owner other(nullptr);
    other.setFactionIndex(2);
    EXPECT_EQ(owner.getRelation(3).factionIndex, 3);
    EXPECT_EQ(owner.getRelation(other).status, RelationStatus::AtWar);
    EXPECT_TRUE(owner.isAtWarWith(other));
    other.setFactionIndex(3);
    EXPECT_FALSE(owner.isAtWarWith(other));
    EXPECT_FALSE(owner == other);
}

TEST_F(OwnerTest, WithoutSceneTheQueriesAreEmptyAndTheFlagsClear)
{
    owner.setFactionIndex(1);
    std::unique_ptr<cp::Owner> copy(static_cast<cp::Owner*>(owner.clone()));
    EXPECT_TRUE(copy->isPlayerOwned());
    EXPECT_TRUE(*copy == owner);

    copy->registerCallback(&watcher, 0);
    copy->setFactionIndex(2);
    EXPECT_FALSE(copy->isAIOwned());
    EXPECT_EQ(copy->getFaction(), nullptr);
    EXPECT_EQ(copy->getPlayer(), nullptr);
    EXPECT_EQ(copy->getOwnerName(), "");
    EXPECT_THROW(copy->getRelation(1), std::runtime_error);
    EXPECT_EQ(watcher.heard, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(OwnerTest, EntityGettersReadNameTitleAndOwnerWithDefaults)
{
    Entity bare;
    EXPECT_EQ(bare.getName(), "");
    EXPECT_EQ(bare.getTitle(), "");
    EXPECT_EQ(bare.getTitleFormat(), "");
    EXPECT_EQ(bare.getFactionIndex(), 0);
    EXPECT_FALSE(bare.hasFaction());
    EXPECT_EQ(bare.getFaction(), nullptr);
    EXPECT_FALSE(bare.isPlayerOwned() || bare.isAIOwned() || bare.isAllianceOwned());

    static_cast<cp::Name*>(entity.addComponent(cp::Name::Type))->setName("Vega");
    static_cast<cp::Title*>(entity.addComponent(cp::Title::Type))->setTitle("${n} /* hint */", {{"n", "Tug"}});
    owner.setFactionIndex(2);
    EXPECT_EQ(entity.getName(), "Vega");
    EXPECT_EQ(entity.getTitleFormat(), "${n} /* hint */");
    EXPECT_EQ(entity.getTitle(), "Tug");
    EXPECT_EQ(entity.getFactionIndex(), 2);
    EXPECT_TRUE(entity.hasFaction());
    EXPECT_EQ(entity.getFaction(), &game.pirates);
    EXPECT_TRUE(entity.isAIOwned());
    EXPECT_FALSE(entity.isPlayerOwned() || entity.isAllianceOwned());
}

} // namespace
