#include "common/components/combat/torpedolauncher.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "tests/common/components/markrecorder.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Launcher = cp::TorpedoLauncher;

TorpedoTemplate torpedo(float size = 1.0f, int type = -1, double drain = 0.0)
{
    TorpedoTemplate t;
    t.size = size;
    t.type = type;
    t.storageEnergyDrain = drain;
    return t;
}

// Every change the launcher tells, as text.
struct ChangeLog : Launcher::ChangeCallbackReceiver
{
    void onTorpedoAdded(Launcher&, int shaft, int index, const TorpedoTemplate&) override
    {
        lines.push_back("added " + std::to_string(shaft) + " " + std::to_string(index));
    }
    void onTorpedoRemove(Launcher&, int shaft, int index) override
    {
        lines.push_back("remove " + std::to_string(shaft) + " " + std::to_string(index));
    }
    void onTorpedoRemoved(Launcher&, int shaft, int index) override
    {
        lines.push_back("removed " + std::to_string(shaft) + " " + std::to_string(index));
    }
    void onShaftWeaponIndexAssign(Launcher&, int shaft, int group) override
    {
        lines.push_back("group " + std::to_string(shaft) + " " + std::to_string(group));
    }
    void onShaftAutomaticLoadingTypeAssign(Launcher&, int shaft, int type) override
    {
        lines.push_back("type " + std::to_string(shaft) + " " + std::to_string(type));
    }
    std::vector<std::string> lines;
};

// The kinds of the events sent, in order.
std::vector<int32_t> eventKinds(const test::MarkRecorder& recorder)
{
    std::vector<int32_t> kinds;
    for (const auto& event : recorder.events)
    {
        int32_t kind = -1;
        std::memcpy(&kind, event.payload.data(), 4);
        kinds.push_back(kind);
    }
    return kinds;
}

// Adds a unit block at the centre; launcher blocks (18) look +Z with up +Y
// (ejecting +X) unless told to eject -X.
void addBlock(BlockPlan& plan, int index, const glm::vec3& centre, int type, bool ejectNegativeX = false,
              int material = 0, float size = 1.0f)
{
    const Matrix orientation =
        ejectNegativeX ? MatrixLookUp(glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, -1.0f, 0.0f)) : Matrix();
    plan.addBlock(centre, glm::vec3(size), index == 0 ? -1 : 0, index, Color(), Material(material), orientation, type);
}

// The stream form of a launcher with one shaft of that key and group holding
// the torpedoes, and an empty storage.
DataStream launcherStream(int32_t key, int32_t group, const std::vector<TorpedoTemplate>& torpedoes)
{
    DataStream stream;
    stream << int32_t(-1) << true << uint32_t(1) << key << key << group << uint32_t(15) << uint32_t(torpedoes.size());
    for (const TorpedoTemplate& t : torpedoes)
        t.serialize(stream);
    stream << int32_t(-1) << uint32_t(15) << uint32_t(0);
    return stream;
}

// A craft with plan, block tree, owner, control unit and launcher in a
// server scene; player 1 owns it unless told otherwise.
class LauncherOnCraft : public testing::Test
{
protected:
    void make(const BlockPlan& blocks, int owner = 1)
    {
        scene.gameContext = &game;
        scene.serverSector = true;
        scene.asyncEnabled = false;
        craft.setIndex(ut::uuid(10, 10));
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::Plan::Type, cp::BspTree::Type, cp::Owner::Type,
                         cp::ControlUnit::Type, Launcher::Type})
            craft.addComponent(type);
        scene.addEntity(craft);
        craft.findComponent<cp::Owner>()->setFactionIndex(owner);
        craft.initialize();
        craft.onAddedToScene();
        launcher()->addChangeReceiver(&log);
        plan()->setPlan(blocks);
    }

    Launcher* launcher() { return craft.findComponent<Launcher>(); }
    cp::Plan* plan() { return craft.findComponent<cp::Plan>(); }
    cp::ControlUnit* unit() { return craft.findComponent<cp::ControlUnit>(); }

    test::PlayerAndPirates game;
    test::FakeScene scene;
    Entity craft;
    ChangeLog log;
};

TEST(TorpedoLauncherTest, ANewLauncherHasTenDisabledShaftsAndItsGoldenForm)
{
    const Launcher launcher(nullptr);
    EXPECT_EQ(launcher.getShafts(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int32_t number : launcher.getShafts())
    {
        EXPECT_FALSE(launcher.getShaft(number)->enabled);
        EXPECT_EQ(launcher.getShaft(number)->index, number);
    }
    EXPECT_EQ(launcher.getMaxSpace(), 0.0f);
    EXPECT_GE(launcher.getLaunchCooldown(), 10.0f);
    EXPECT_LE(launcher.getLaunchCooldown(), 20.0f);

    DataStream stream;
    launcher.serialize(stream);
    ASSERT_EQ(stream.size(), 257u);
    std::vector<uint8_t> expected = {0xff, 0xff, 0xff, 0xff, 1, 10, 0, 0, 0};
    for (uint8_t shaft = 0; shaft < 10; ++shaft)
    {
        const std::vector<uint8_t> record = {shaft, 0, 0, 0, shaft, 0, 0, 0, 0,    0,    0,    0,
                                             15,    0, 0, 0, 0,     0, 0, 0, 0xff, 0xff, 0xff, 0xff};
        expected.insert(expected.end(), record.begin(), record.end());
    }
    expected.insert(expected.end(), {15, 0, 0, 0, 0, 0, 0, 0});
    const auto* bytes = static_cast<const uint8_t*>(stream.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + stream.size()), expected);
}

TEST(TorpedoLauncherTest, ContainersTakeByCountBySpaceOrAlways)
{
    Launcher::TorpedoStorage storage;
    EXPECT_TRUE(storage.canTake(torpedo(0.0f)));
    EXPECT_FALSE(storage.canTake(torpedo(0.5f)));
    storage.maxSpace = 7.0f;
    ASSERT_TRUE(storage.add(torpedo(2.0f)));
    EXPECT_EQ(storage.getFreeSpace(), 5.0f);
    EXPECT_TRUE(storage.canTake(torpedo(5.0f)));
    EXPECT_FALSE(storage.canTake(torpedo(5.5f)));
    storage.maxSpace = 1.0f;
    EXPECT_EQ(storage.getFreeSpace(), 0.0f);

    storage.limitMode = Launcher::TorpedoStorage::ByCount;
    storage.maxCount = 1;
    EXPECT_FALSE(storage.canTake(torpedo(0.0f)));
    storage.limitMode = 7;
    EXPECT_TRUE(storage.canTake(torpedo(100.0f)));
}

TEST(TorpedoLauncherTest, ChangesAreToldAndSentAndABadRemovalIsStillTold)
{
    test::MarkRecorder recorder;
    Launcher launcher(nullptr);
    ChangeLog log;
    launcher.addChangeReceiver(&log);
    EXPECT_FALSE(launcher.addTorpedo(3, torpedo(0.0f))); // a disabled shaft takes nothing
    EXPECT_FALSE(launcher.addTorpedo(12, torpedo(0.0f)));
    for (double drain : {1.0, 2.0, 4.0})
        EXPECT_TRUE(launcher.addTorpedo(Launcher::Storage, torpedo(0.0f, 1, drain)));
    EXPECT_EQ(launcher.getRequiredEnergy(), 7.0);

    launcher.removeTorpedo(Launcher::Storage, 7);
    launcher.removeTorpedo(Launcher::Storage, 0);
    launcher.removeTorpedo(11, 0); // no such shaft: nothing at all
    EXPECT_EQ(launcher.getNumTorpedoes(Launcher::Storage), 2);
    EXPECT_EQ(launcher.getRequiredEnergy(), 6.0);
    EXPECT_EQ(launcher.getTorpedo(0, Launcher::Storage)->storageEnergyDrain, 2.0);
    EXPECT_FALSE(launcher.getTorpedo(2, Launcher::Storage).has_value());

    launcher.setShaftWeaponGroup(4, 3);
    launcher.setShaftWeaponGroup(4, 3);
    launcher.setShaftWeaponGroup(4, 10);
    launcher.setShaftWeaponGroup(4, -1);
    launcher.setShaftAutomaticLoadingType(4, 2);
    EXPECT_EQ(launcher.getShaft(4)->weaponGroup, 3);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"added -1 0", "added -1 1", "added -1 2", "remove -1 7", "removed -1 7",
                                        "remove -1 0", "removed -1 0", "group 4 3", "type 4 2"}));
    EXPECT_EQ(eventKinds(recorder), (std::vector<int32_t>{3, 3, 3, 5, 5, 6, 7}));

    launcher.clear();
    EXPECT_EQ(launcher.getNumTorpedoes(), 0u);
    EXPECT_EQ(launcher.getRequiredEnergy(), 0.0);
    EXPECT_EQ(eventKinds(recorder).back(), 0);
    EXPECT_EQ(recorder.events.back().payload.size(), 4u + 257u);
}

TEST_F(LauncherOnCraft, ShaftsFollowTheFirstTenFreeLauncherBlocks)
{
    BlockPlan blocks;
    addBlock(blocks, 0, glm::vec3(0.0f), 1);
    addBlock(blocks, 1, glm::vec3(0.0f, 0.0f, -2.0f), 18);          // blocked on +X
    addBlock(blocks, 2, glm::vec3(0.0f, 0.0f, -4.0f), 18, true);    // blocked on -X
    addBlock(blocks, 3, glm::vec3(0.0f, 0.0f, -6.0f), 18, true, 2); // free on -X
    for (int k = 1; k <= 10; ++k)
        addBlock(blocks, 3 + k, glm::vec3(0.0f, 0.0f, 2.0f * float(k)), 18); // free on +X
    addBlock(blocks, 100, glm::vec3(5.0f, 0.0f, -2.0f), 1);
    addBlock(blocks, 101, glm::vec3(-5.0f, 0.0f, -4.0f), 1);
    make(blocks);

    const Launcher::Shaft* first = launcher()->getShaft(0);
    ASSERT_TRUE(first->enabled);
    EXPECT_EQ(first->geometry.centre, glm::vec3(0.0f, 0.0f, -6.0f));
    EXPECT_NEAR(first->geometry.ejectDirection.x, -1.0f, 1e-6f);
    EXPECT_EQ(first->storage.maxCount, 11u); // material 2
    for (int32_t number = 1; number < 10; ++number)
    {
        const Launcher::Shaft* shaft = launcher()->getShaft(number);
        ASSERT_TRUE(shaft->enabled) << number;
        EXPECT_EQ(shaft->geometry.centre, glm::vec3(0.0f, 0.0f, 2.0f * float(number))) << number;
        EXPECT_EQ(shaft->storage.maxCount, 5u);
    }
}

TEST_F(LauncherOnCraft, ABlockedLauncherLeavesItsShaftDisabledWithoutGroup)
{
    BlockPlan blocks;
    addBlock(blocks, 0, glm::vec3(0.0f), 1);
    addBlock(blocks, 1, glm::vec3(0.0f, 0.0f, -4.0f), 18, true);
    addBlock(blocks, 2, glm::vec3(0.0f, 0.0f, 2.0f), 18);
    addBlock(blocks, 3, glm::vec3(0.0f, 0.0f, 4.0f), 18);
    addBlock(blocks, 4, glm::vec3(-5.0f, 0.0f, -4.0f), 1);
    make(BlockPlan());
    launcher()->setShaftWeaponGroup(1, 2);
    launcher()->setShaftWeaponGroup(2, 5);
    log.lines.clear();
    plan()->setPlan(blocks);

    EXPECT_EQ(launcher()->getShaft(0)->geometry.centre, glm::vec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(launcher()->getShaft(1)->geometry.centre, glm::vec3(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(launcher()->getShaft(1)->weaponGroup, 2);
    for (int32_t number = 2; number < 10; ++number)
        EXPECT_FALSE(launcher()->getShaft(number)->enabled);
    EXPECT_EQ(launcher()->getShaft(2)->weaponGroup, Launcher::NoWeaponGroup);
    EXPECT_EQ(log.lines, std::vector<std::string>{"group 2 0"});
}

TEST_F(LauncherOnCraft, AShaftOfMaterialZeroKeepsFiveAndStoresWhatFits)
{
    make(BlockPlan());
    // Eight torpedoes of size 4 in shaft 0, from a stream (which keeps them all).
    std::vector<TorpedoTemplate> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(torpedo(4.0f, i));
    DataStream stream = launcherStream(0, 0, eight);
    launcher()->deserialize(stream);
    ASSERT_EQ(launcher()->getNumTorpedoes(0), 8);

    BlockPlan blocks;
    addBlock(blocks, 0, glm::vec3(0.0f), 1);
    addBlock(blocks, 1, glm::vec3(0.0f, 0.0f, 2.0f), 18);
    addBlock(blocks, 2, glm::vec3(0.0f, 0.0f, -3.0f), 19, false, 0, 2.0f); // about 9.4 of storage
    log.lines.clear();
    plan()->setPlan(blocks);
    EXPECT_NEAR(launcher()->getMaxSpace(), 9.378f, 1e-3f);
    EXPECT_EQ(launcher()->getNumTorpedoes(0), 5);
    EXPECT_EQ(launcher()->getNumTorpedoes(Launcher::Storage), 2);
    EXPECT_EQ(launcher()->getTorpedo(0, Launcher::Storage)->type, 5);
    EXPECT_EQ(launcher()->getTorpedo(1, Launcher::Storage)->type, 6);
    EXPECT_EQ(launcher()->getTorpedo(4, 0)->type, 4);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"remove 0 5", "removed 0 5", "added -1 0", "remove 0 5",
                                                   "removed 0 5", "added -1 1"}));
}

TEST_F(LauncherOnCraft, LoadingTypesFillOneTorpedoPerShaftAndUpdate)
{
    BlockPlan blocks;
    addBlock(blocks, 0, glm::vec3(0.0f), 1);
    addBlock(blocks, 1, glm::vec3(0.0f, 0.0f, 2.0f), 18);
    addBlock(blocks, 2, glm::vec3(0.0f, 0.0f, 4.0f), 18);
    make(blocks, 2); // pirates: room for everything
    EXPECT_EQ(launcher()->getMaxSpace(), 100000.0f);
    for (int type : {1, 3, 3, 3})
        launcher()->addTorpedo(Launcher::Storage, torpedo(1.0f, type));
    launcher()->setShaftAutomaticLoadingType(0, 3);
    launcher()->setShaftAutomaticLoadingType(1, 3);
    launcher()->update(0.05f);
    EXPECT_EQ(launcher()->getNumTorpedoes(0), 1);
    EXPECT_EQ(launcher()->getNumTorpedoes(1), 1);
    EXPECT_EQ(launcher()->getNumTorpedoes(Launcher::Storage), 2);
    launcher()->update(0.05f);
    EXPECT_EQ(launcher()->getNumTorpedoes(0), 2);
    EXPECT_EQ(launcher()->getNumTorpedoes(1), 1);
    EXPECT_EQ(launcher()->getTorpedo(0, Launcher::Storage)->type, 1);
}

TEST(TorpedoLauncherTest, HostileStreamsChangeNothingAndOnlyTenShaftsAreKept)
{
    Launcher launcher(nullptr);
    launcher.addTorpedo(Launcher::Storage, torpedo(0.0f));
    const auto refused = [&](DataStream stream)
    {
        EXPECT_ANY_THROW(launcher.deserialize(stream));
        EXPECT_EQ(launcher.getShafts().size(), 10u);
        EXPECT_EQ(launcher.getNumTorpedoes(Launcher::Storage), 1);
    };
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        DataStream shafts;
        shafts << int32_t(-1) << true << count;
        refused(shafts);
        DataStream torpedoes = launcherStream(0, 0, {});
        std::memcpy(static_cast<uint8_t*>(torpedoes.data()) + 5 + 4 + 16, &count, 4);
        refused(torpedoes);
    }
    DataStream cut = launcherStream(0, 0, {torpedo()});
    DataStream shortened;
    shortened.write(cut.data(), unsigned(cut.size() - 1));
    refused(shortened);

    DataStream farShaft = launcherStream(11, 3, {torpedo()});
    launcher.deserialize(farShaft);
    EXPECT_TRUE(launcher.getShafts().empty());
    EXPECT_EQ(launcher.getNumTorpedoes(), 0u);

    DataStream badGroup = launcherStream(4, 12, {torpedo(1.0f, -1, 3.0)});
    launcher.deserialize(badGroup);
    ASSERT_EQ(launcher.getShafts(), std::vector<int32_t>{4});
    EXPECT_EQ(launcher.getShaft(4)->weaponGroup, Launcher::NoWeaponGroup);
    EXPECT_EQ(launcher.getRequiredEnergy(), 3.0);
}

TEST_F(LauncherOnCraft, ClientsMayOnlyRearrangeExistingTorpedoesOfTheirCraft)
{
    BlockPlan blocks;
    addBlock(blocks, 0, glm::vec3(0.0f), 1);
    addBlock(blocks, 1, glm::vec3(0.0f, 0.0f, 2.0f), 18);
    addBlock(blocks, 2, glm::vec3(0.0f, 0.0f, -3.0f), 19, false, 0, 2.0f);
    make(blocks);
    launcher()->addTorpedo(Launcher::Storage, torpedo(1.0f, 8));
    log.lines.clear();

    const auto send = [&](int player, std::initializer_list<int32_t> fields, const TorpedoTemplate* made = nullptr)
    {
        DataStream update;
        for (int32_t field : fields)
            update << field;
        if (made)
            made->serialize(update);
        launcher()->readClientUpdate(update, player);
    };
    const TorpedoTemplate forged = torpedo(0.0f, 9);
    send(1, {3, -1}, &forged); // a torpedo of the client's making
    send(1, {0});              // a whole launcher
    send(5, {4, -1, 0, 0});    // neither owner nor pilot
    send(1, {4, -1, 3, 0});    // no such torpedo
    send(1, {4, -1, 0, 11});   // no such shaft
    send(1, {5, 11, 0});
    send(1, {5, -1, 7});
    send(1, {6, 0, 10}); // no such group
    send(1, {6, 0, -1});
    send(1, {6, 12, 1});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(launcher()->getNumTorpedoes(Launcher::Storage), 1);

    send(1, {4, -1, 0, 0});
    send(1, {6, 0, 9});
    unit()->enterSeat(5);
    send(5, {7, 0, 8});
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"remove -1 0", "removed -1 0", "added 0 0", "group 0 9", "type 0 8"}));
    send(5, {5, 0, 0});
    EXPECT_EQ(launcher()->getNumTorpedoes(), 0u);
}

TEST(TorpedoLauncherTest, EventsFromTheServerReplayOnTheClientCopy)
{
    Launcher server(nullptr), client(nullptr);
    test::MarkRecorder recorder;
    server.addTorpedo(Launcher::Storage, torpedo(0.0f, 2));
    server.addTorpedo(Launcher::Storage, torpedo(0.0f, 3));
    server.setShaftWeaponGroup(1, 4);
    server.setShaftAutomaticLoadingType(1, 2);
    server.removeTorpedo(Launcher::Storage, 0);
    server.removeTorpedo(Launcher::Storage, 9);
    for (const auto& event : std::vector<test::MarkRecorder::Event>(recorder.events))
    {
        DataStream payload = event.payload;
        client.readUpdate(payload);
    }
    EXPECT_EQ(client.getNumTorpedoes(Launcher::Storage), 1);
    EXPECT_EQ(client.getTorpedo(0, Launcher::Storage)->type, 3);
    EXPECT_EQ(client.getShaft(1)->weaponGroup, 4);
    EXPECT_EQ(client.getShaft(1)->automaticLoadingType, 2);

    server.clear();
    DataStream full = recorder.events.back().payload;
    client.readUpdate(full);
    EXPECT_EQ(client.getNumTorpedoes(), 0u);

    DataStream energy;
    server.writeUpdate(energy);
    EXPECT_EQ(energy.size(), 9u);
    DataStream unknown;
    unknown << int32_t(42);
    EXPECT_NO_THROW(client.readUpdate(unknown));
}

TEST(TorpedoLauncherTest, TablesKeepEveryShaftAndTheTorpedoesWhereTheyWere)
{
    DataBase database;
    DataTable& entities = *database.createTable("entities");
    const DataRow row = entities.newRow();
    Launcher launcher(nullptr);
    launcher.setShaftWeaponGroup(3, 6);
    launcher.setShaftAutomaticLoadingType(3, 4);
    launcher.addTorpedo(Launcher::Storage, torpedo(0.0f, 5, 1.0));
    const ut::uuid id(1, 2);
    launcher.toDataTable(entities, row, id);

    DataTable* shafts = database.findTable("508_" + id.toString() + "_TorpedoLauncher_Shafts");
    ASSERT_NE(shafts, nullptr);
    EXPECT_EQ(shafts->getNumRows(), 10u);
    ASSERT_NE(database.findTable("508_" + id.toString() + "_TorpedoLauncher_Torpedoes"), nullptr);

    Launcher loaded(nullptr);
    loaded.fromDataTable(entities, row, id);
    EXPECT_EQ(loaded.getShaft(3)->weaponGroup, 6);
    EXPECT_EQ(loaded.getShaft(3)->automaticLoadingType, 4);
    EXPECT_EQ(loaded.getShaft(3)->storage.maxCount, 15u);
    EXPECT_EQ(loaded.getNumTorpedoes(Launcher::Storage), 1);
    EXPECT_EQ(loaded.getRequiredEnergy(), 1.0);

    // Rows of unknown shafts and groups beyond 9 are not taken.
    std::string reason;
    shafts->newRow<int32_t>(12, reason).set<int>("weapon_group", 3);
    shafts->getRow<int32_t>(5).set<int>("weapon_group", 11);
    row.set<float>("max_space", std::nanf(""));
    loaded.fromDataTable(entities, row, id);
    EXPECT_EQ(loaded.getShafts().size(), 10u);
    EXPECT_EQ(loaded.getShaft(5)->weaponGroup, Launcher::NoWeaponGroup);
    EXPECT_EQ(loaded.getMaxSpace(), 0.0f);
}

} // namespace
