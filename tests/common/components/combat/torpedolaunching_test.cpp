#include "common/components/combat/torpedolauncher.h"

#include "common/components/combat/torpedo.h"
#include "common/components/combat/torpedoai.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "common/world/rules/gamesettings.h"
#include "tests/common/components/markrecorder.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/support/model/fakescene.h"
#include "tests/support/model/modelregistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Launcher = cp::TorpedoLauncher;
using Unit = cp::ControlUnit;

TorpedoTemplate torpedo(int type = -1)
{
    TorpedoTemplate t;
    t.size = 0.0f;
    t.type = type;
    t.maxVelocity = 100.0f;
    t.reach = 5000.0f;
    return t;
}

// Unit launcher blocks along +Z (ejecting +X) beside a hull root.
BlockPlan launchers(int count)
{
    BlockPlan blocks;
    blocks.addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    for (int i = 1; i <= count; ++i)
        blocks.addBlock(glm::vec3(0.0f, 0.0f, 2.0f * float(i)), glm::vec3(1.0f), 0, i, Color(), Material(0), Matrix(),
                        18);
    return blocks;
}

struct LaunchLog : Launcher::LaunchCallbackReceiver
{
    void onTorpedoLaunched(Launcher&, Entity& torpedo) override { launched.push_back(&torpedo); }
    std::vector<Entity*> launched;
};

// A craft with launchers, a target beside it (faction 2) and the whole model
// registered, in a server or client scene.
class Launching : public testing::Test
{
protected:
    void make(const BlockPlan& blocks, int owner = 1, bool client = false)
    {
        scene.gameContext = &game;
        scene.serverSector = !client;
        scene.onClient = client;
        scene.asyncEnabled = false;
        craft.setIndex(ut::uuid(10, 10));
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::Plan::Type, cp::BspTree::Type, cp::Owner::Type,
                         Unit::Type, Launcher::Type})
            craft.addComponent(type);
        scene.addEntity(craft);
        craft.findComponent<cp::Owner>()->setFactionIndex(owner);
        craft.initialize();
        craft.onAddedToScene();
        craft.findComponent<cp::Plan>()->setPlan(blocks);
        launcher()->addLaunchReceiver(&launches);

        target.setIndex(ut::uuid(20, 20));
        target.addComponent(cp::Position::Type);
        target.addComponent(cp::Owner::Type);
        scene.addEntity(target);
        target.findComponent<cp::Owner>()->setFactionIndex(2);
        target.initialize();
    }

    Launcher* launcher() { return craft.findComponent<Launcher>(); }
    Unit* unit() { return craft.findComponent<Unit>(); }
    void select() { unit()->setSelectedObject(target.getIndex(), 0); }

    test::ModelRegistry registry;
    test::PlayerAndPirates game;
    test::FakeScene scene;
    Entity craft;
    Entity target;
    LaunchLog launches;
};

TEST_F(Launching, ThePilotFiresEachLoadedShaftOfItsActiveGroupsOnceEveryFourSeconds)
{
    make(launchers(5));
    for (int shaft = 0; shaft < 5; ++shaft)
        ASSERT_TRUE(launcher()->addTorpedo(shaft, torpedo(shaft)));
    // Shaft 4 loses its block, keeps its torpedo and is given group 1 again.
    craft.findComponent<cp::Plan>()->setPlan(launchers(4));
    launcher()->setShaftWeaponGroup(4, 1);
    const int groups[] = {1, 2, 0, 3};
    for (int shaft = 0; shaft < 4; ++shaft)
        launcher()->setShaftWeaponGroup(shaft, groups[shaft]);
    unit()->enterSeat(1);
    unit()->setControlActions(Unit::FireTorpedoes, 0);
    unit()->activeWeaponGroups.reset().set(1).set(2);

    launcher()->update(0.5f);
    ASSERT_EQ(scene.created.size(), 2u);
    EXPECT_EQ(scene.created[0]->findComponent<cp::Torpedo>()->torpedoTemplate.type, 0);
    EXPECT_EQ(scene.created[1]->findComponent<cp::Torpedo>()->torpedoTemplate.type, 1);
    EXPECT_EQ(launches.launched.size(), 2u);
    for (int shaft : {2, 3, 4})
        EXPECT_EQ(launcher()->getNumTorpedoes(shaft), 1) << shaft;

    launcher()->addTorpedo(0, torpedo(7));
    for (int step = 2; step <= 8; ++step)
        launcher()->update(0.5f);
    EXPECT_EQ(scene.created.size(), 2u);
    launcher()->update(0.5f); // four seconds after the first shot
    ASSERT_EQ(scene.created.size(), 3u);
    EXPECT_EQ(scene.created[2]->findComponent<cp::Torpedo>()->torpedoTemplate.type, 7);
}

TEST_F(Launching, AClientRemovesTheFiredTorpedoButMakesNoEntity)
{
    make(launchers(1), 1, true);
    launcher()->addTorpedo(0, torpedo());
    launcher()->setShaftWeaponGroup(0, 1);
    unit()->setControlActions(Unit::FireTorpedoes, 0);
    unit()->activeWeaponGroups.reset().set(1);
    launcher()->update(0.05f);
    EXPECT_EQ(launcher()->getNumTorpedoes(), 0u);
    EXPECT_TRUE(scene.created.empty());
    EXPECT_TRUE(launches.launched.empty());
}

TEST_F(Launching, TheAILaunchesFromStorageOnlyForAICraftsAndWaitsWithItsSelection)
{
    make(launchers(0), 2);
    launcher()->addTorpedo(Launcher::Storage, torpedo(4));
    const float start = launcher()->getLaunchCooldown();
    EXPECT_EQ(launcher()->getNextLaunchTorpedo(), nullptr);
    launcher()->update(1.0f);
    EXPECT_EQ(launcher()->getLaunchCooldown(), start); // nothing selected
    select();
    launcher()->requestLaunch();
    launcher()->update(1.0f);
    EXPECT_FALSE(launcher()->isLaunchRequested());
    EXPECT_TRUE(scene.created.empty());
    EXPECT_EQ(launcher()->getLaunchCooldown(), start - 1.0f);

    launcher()->setLaunchCooldown(0.0f);
    const GameSettings previous = *GameSettings::current();
    GameSettings beginner = previous;
    beginner.difficulty = -3;
    beginner.apply();
    ASSERT_NE(launcher()->getNextLaunchTorpedo(), nullptr);
    EXPECT_EQ(launcher()->getNextLaunchTorpedo()->type, 4);
    launcher()->requestLaunch();
    launcher()->update(1.0f);
    ASSERT_EQ(scene.created.size(), 1u);
    EXPECT_EQ(launcher()->getLaunchCooldown(), 14.0f);
    EXPECT_EQ(launcher()->getNumTorpedoes(), 0u);
    // Out of the root block towards the craft's -X, pointing along its +Z.
    const Entity& launched = *scene.created[0];
    EXPECT_NEAR(launched.getLook().z, 1.0f, 1e-6f);
    EXPECT_NEAR(launched.getPreciseVelocity().x, -10.0, 1e-5);
    // A pirate torpedo on Beginner flies at 0.4 of its speed.
    EXPECT_FLOAT_EQ(launched.findComponent<cp::DirectFlightPhysics>()->maxVelocity, 40.0f);
    previous.apply();
}

TEST_F(Launching, APlayerCraftLaunchesForTheAIOnlyFromItsShafts)
{
    make(launchers(1), 1);
    launcher()->addTorpedo(Launcher::Storage, torpedo());
    launcher()->setLaunchCooldown(0.0f);
    EXPECT_EQ(launcher()->getNextLaunchTorpedo(), nullptr);
    EXPECT_FALSE(launcher()->launchNext(15.0f));
    launcher()->addTorpedo(0, torpedo(6));
    EXPECT_TRUE(launcher()->launchNext(15.0f));
    EXPECT_EQ(launcher()->getNumTorpedoes(Launcher::Storage), 1);
    EXPECT_EQ(launcher()->getLaunchCooldown(), 15.0f);
    ASSERT_EQ(scene.created.size(), 1u);
    EXPECT_EQ(scene.created[0]->findComponent<cp::Torpedo>()->torpedoTemplate.type, 6);
}

TEST_F(Launching, ATorpedoStartsInItsShaftAndDriftsClearAtTenMetresPerSecond)
{
    test::MarkRecorder recorder;
    make(launchers(1));
    craft.findComponent<cp::Velocity>()->setVelocity(glm::dvec3(0.0, 5.0, 0.0));
    select();
    TorpedoTemplate fired = torpedo(3);
    Entity* launched = launcher()->launchTorpedo(launcher()->getShaft(0)->geometry, fired);
    ASSERT_NE(launched, nullptr);

    EXPECT_EQ(launched->getTranslation(), glm::vec3(0.0f, 0.0f, 2.0f));
    EXPECT_NEAR(launched->getLook().z, 1.0f, 1e-6f);
    EXPECT_NEAR(launched->getUp().x, 1.0f, 1e-6f);
    EXPECT_EQ(launched->getPreciseVelocity(), glm::dvec3(10.0, 5.0, 0.0));
    EXPECT_TRUE(launched->findComponent<cp::DirectFlightPhysics>()->drifting);
    EXPECT_EQ(launched->getFactionIndex(), 1);
    const auto* ai = launched->findComponent<cp::TorpedoAI>();
    EXPECT_FLOAT_EQ(ai->getDriftTime(), 0.4f); // (width 1 + 3) / 10
    EXPECT_EQ(ai->target, target.getIndex());
    const auto* data = launched->findComponent<cp::Torpedo>();
    EXPECT_EQ(data->getShootingCraft(), craft.getIndex());
    EXPECT_EQ(data->intendedTargetFaction, 2);
    EXPECT_TRUE(data->firedByAIControlledPlayerShip);
    EXPECT_EQ(data->torpedoTemplate.type, 3);
    EXPECT_TRUE(scene.shotIntersections.size() == 1u);
    EXPECT_EQ(launches.launched, std::vector<Entity*>{launched});
    ASSERT_FALSE(recorder.events.empty());
    const auto bytes = recorder.events.back().bytes();
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, launched->getIndex().data, 16), 0);

    unit()->setSelectedObject(ut::uuid(), 0);
    unit()->enterSeat(1);
    Entity* blind = launcher()->launchTorpedo(launcher()->getShaft(0)->geometry, fired);
    EXPECT_TRUE(blind->findComponent<cp::TorpedoAI>()->target.isNil());
    EXPECT_EQ(blind->findComponent<cp::Torpedo>()->intendedTargetFaction, 0);
    EXPECT_FALSE(blind->findComponent<cp::Torpedo>()->firedByAIControlledPlayerShip);
}

} // namespace
