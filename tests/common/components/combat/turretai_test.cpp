#include "common/components/combat/turretai.h"

#include "common/components/combat/torpedoai.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/parententity.h"
#include "common/components/spatial/velocity.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/components/systems/shield.h"
#include "common/data/datastream.h"
#include "common/entity/plan/blockplan.h"
#include "tests/common/components/turretfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using Mode = cp::TurretController::AutoFire;
using test::Thing;
using test::TurretCraft;

// An automatic armed turret (reach 100, shots at 100 m/s) on mount 1 of a
// player's craft, up axis +y, and things around it.
class AutomaticTurret : public testing::Test
{
protected:
    AutomaticTurret()
    {
        turret = craft.mount(test::turretTemplate(test::turretGun()), 1);
        ai = craft.aiOf(turret);
        origin = turret->getEntity()->getTranslation();
    }

    Entity& thing(const glm::vec3& offset, int faction = 2, int entityType = 1)
    {
        things.push_back(std::make_unique<Thing>(craft.scene, origin + offset, faction, entityType));
        things.back()->enter();
        return things.back()->entity;
    }

    Entity& enemy(const glm::vec3& offset, int entityType = 1)
    {
        Entity& entity = thing(offset, 2, entityType);
        craft.scene.enemies[1].insert(&entity);
        return entity;
    }

    void order(Mode mode, const ut::uuid& target = ut::uuid())
    {
        craft.controller->setGroupFireMode(turret->getGroup() >= 0 && turret->getGroup() <= 9 ? turret->getGroup() : 0,
                                           mode, target);
    }

    TurretCraft craft;
    cp::Turret* turret = nullptr;
    cp::TurretAI* ai = nullptr;
    glm::vec3 origin;
    std::vector<std::unique_ptr<Thing>> things;
};

TEST_F(AutomaticTurret, FireModesDecideWhoIsInControlAtTheNextEvaluation)
{
    struct Case
    {
        Mode mode;
        bool before;
        bool after;
    };
    const Case cases[] = {{Mode::PlayerControlled, true, false}, {Mode::Autofire, false, true},
                          {Mode::AttackTarget, false, true},      {Mode::Defensive, false, true},
                          {Mode::Locked, true, true},             {Mode::Locked, false, false}};
    for (const Case& c : cases)
    {
        order(c.before ? Mode::Autofire : Mode::PlayerControlled);
        ai->update(0.5f);
        ASSERT_EQ(ai->isAutonomous(), c.before);
        order(c.mode);
        ai->update(0.3f);
        EXPECT_EQ(ai->isAutonomous(), c.before) << int(c.mode);
        ai->update(0.3f);
        EXPECT_EQ(ai->isAutonomous(), c.after) << int(c.mode);
    }
}

TEST_F(AutomaticTurret, SemiautomaticTakesOverWhenThePilotAimsBelowTheBase)
{
    order(Mode::Semiautomatic);
    craft.unit->setAimedPosition(origin + glm::vec3(30.0f, 1.0f, 0.0f), 0);
    ai->update(0.5f);
    EXPECT_FALSE(ai->isAutonomous());
    craft.unit->setAimedPosition(origin + glm::vec3(30.0f, -1.0f, 0.0f), 0);
    ai->update(0.5f);
    EXPECT_TRUE(ai->isAutonomous());
}

TEST_F(AutomaticTurret, ANonAutomaticTurretNeverChoosesATarget)
{
    enemy({0.0f, 50.0f, 0.0f});
    turret->setAutomatic(false);
    order(Mode::Autofire);
    ai->update(2.0f);
    EXPECT_FALSE(ai->isAutonomousFlagSet());
    EXPECT_TRUE(ai->getTargetId().isNil());
}

TEST_F(AutomaticTurret, ChoosesTheEnemyBestAlignedWithItsUpAxisThenTheNearest)
{
    enemy({30.0f, 20.0f, 0.0f});
    Entity& above = enemy({0.0f, 80.0f, 0.0f});
    enemy({0.0f, 120.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    EXPECT_EQ(ai->getTargetId(), above.getIndex());
    EXPECT_EQ(ai->getCachedTargetId(), above.getIndex());
    EXPECT_TRUE(ai->isLineFree());
}

TEST_F(AutomaticTurret, AimsAtTheTargetWithLead)
{
    Entity& target = enemy({0.0f, 50.0f, 0.0f});
    target.addComponent(cp::Velocity::Type);
    target.getComponent<cp::Velocity>()->setVelocity(glm::dvec3(10.0, 0.0, 0.0));
    order(Mode::Autofire);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    // Moved on for the elapsed time, then led for the shot's half second.
    const glm::vec3 aim = ai->getAimPoint() - origin;
    EXPECT_NEAR(aim.y, 50.0f, 1e-3f);
    EXPECT_GT(aim.x, 5.0f);
}

TEST_F(AutomaticTurret, KeepsALiveTargetUntilItChangesItsFaction)
{
    Entity& first = enemy({0.0f, 80.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &first);
    enemy({0.0f, 40.0f, 0.0f});
    ai->update(1.5f);
    EXPECT_EQ(ai->getTarget(), &first);

    first.getComponent<cp::Owner>()->setFactionIndex(5);
    ai->update(0.1f);
    EXPECT_NE(ai->getTarget(), &first);
}

TEST_F(AutomaticTurret, InLockedModeNothingChangesHoweverLong)
{
    enemy({0.0f, 40.0f, 0.0f});
    order(Mode::Locked);
    for (int i = 0; i < 20; ++i)
        ai->update(1.5f);
    EXPECT_TRUE(ai->getTargetId().isNil());
}

TEST_F(AutomaticTurret, AttacksTheGroupsTargetEvenWhenAnotherIsNearer)
{
    enemy({0.0f, 20.0f, 0.0f});
    Entity& ordered = enemy({0.0f, 90.0f, 0.0f});
    order(Mode::AttackTarget, ordered.getIndex());
    ai->update(0.5f);
    EXPECT_EQ(ai->getTarget(), &ordered);
}

TEST_F(AutomaticTurret, PointDefencePrefersTheTorpedoFewerSiblingsHold)
{
    const auto torpedo = [&](float height)
    {
        Entity& entity = thing({0.0f, height, 0.0f}, 2, 11);
        cp::TorpedoAI torpedoAI(nullptr);
        torpedoAI.target = craft.craft.getIndex();
        entity.addComponent(torpedoAI);
        return &entity;
    };
    Entity* held = torpedo(20.0f);
    Entity* beyondReach = torpedo(500.0f);
    enemy({0.0f, 10.0f, 0.0f});
    for (int part = 2; part <= 3; ++part)
        craft.aiOf(craft.mount(test::turretTemplate(test::turretGun()), part))->setCachedTargetId(held->getIndex());
    order(Mode::Defensive);
    ai->update(1.0f);
    EXPECT_EQ(ai->getTarget(), beyondReach);
}

TEST_F(AutomaticTurret, APointDefenceTurretTrackingATorpedoUpdatesEveryHundredthSecond)
{
    struct Counting : cp::TurretAI
    {
        using TurretAI::TurretAI;
        void update(float elapsed) override
        {
            ++updates;
            TurretAI::update(elapsed);
        }
        Counting* clone() const override { return new Counting(nullptr); }
        int updates = 0;
    };
    // A second turret whose AI counts its updates.
    TurretTemplate model = test::turretTemplate(test::turretGun());
    TurretDescriptor descriptor = model.makeDescriptor();
    descriptor.removeComponent(cp::TurretAI::Type);
    descriptor.addComponent(Counting(nullptr));
    descriptor.getComponent<cp::Owner>()->setFactionIndex(1);
    descriptor.getComponent<cp::ParentEntity>()->setParentId(craft.craft.getIndex());
    descriptor.getComponent<cp::LocalPositioner>()->localMatrix = test::at(glm::vec3(-1.0f, 6.0f, 0.0f));
    Entity* entity = craft.scene.createEntity(descriptor);
    auto* counting = static_cast<Counting*>(entity->getComponent<cp::TurretAI>());
    entity->getComponent<cp::LocalPositioner>()->updatePlacement();

    // Told of its scene twice: still one chain of about two updates a second.
    entity->setScene(&craft.scene);
    const auto run = [&](double seconds, double step)
    {
        for (double passed = 0.0; passed < seconds - 1e-9; passed += step)
            craft.scene.advance(step);
    };
    run(10.0, 0.05);
    EXPECT_GE(counting->updates, 17);
    EXPECT_LE(counting->updates, 24);

    Entity* torpedo = &thing({0.0f, 30.0f, 0.0f}, 2, 11);
    cp::TorpedoAI torpedoAI(nullptr);
    torpedoAI.target = craft.craft.getIndex();
    torpedo->addComponent(torpedoAI);
    order(Mode::Defensive);
    run(2.0, 0.05);
    ASSERT_EQ(counting->getTarget(), torpedo);
    const int before = counting->updates;
    run(1.0, 0.005);
    EXPECT_GE(counting->updates - before, 90);
}

TEST_F(AutomaticTurret, HugeAimBlocksAndGroupsOutsideTheTenPassEveryUpdate)
{
    Entity& target = enemy({0.0f, 50.0f, 0.0f});
    auto* plan = static_cast<cp::Plan*>(target.addComponent(cp::Plan::Type));
    plan->addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    plan->addBlock(glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(1.0f), 0, 1, Color(), Material(0), Matrix(), 1);
    plan->addBlock(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(1.0f), 0, 2, Color(), Material(0), Matrix(), 1);
    for (const int group : {10, -5, 0})
    {
        for (const uint32_t block : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu})
        {
            turret->setGroup(group);
            ai->setAimBlock(block);
            order(Mode::Autofire);
            EXPECT_NO_THROW(ai->update(0.5f)) << group << " " << block;
            EXPECT_NO_THROW(turret->update(0.05f));
            EXPECT_NO_THROW(turret->getTarget());
        }
    }
    // A group outside the ten is no group: never autonomous, so no target of its own.
    turret->setGroup(10);
    ai->update(0.5f);
    EXPECT_FALSE(ai->isAutonomous());
}

TEST_F(AutomaticTurret, HolographicPlansAreAimedAtTheirPositionAfterTenTries)
{
    Entity& target = enemy({0.0f, 50.0f, 0.0f});
    auto* plan = static_cast<cp::Plan*>(target.addComponent(cp::Plan::Type));
    const int hologram = [] {
        for (int type = 0; type < 1000; ++type)
            if (BlockTypeRegistry::instance().get(type).registered &&
                BlockTypeRegistry::instance().get(type).matter == 2)
                return type;
        return -1;
    }();
    ASSERT_GE(hologram, 0);
    plan->addBlock(glm::vec3(5.0f, 0.0f, 0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), hologram);
    order(Mode::Autofire);
    ai->setAimBlock(0xFFFFFFFBu);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    EXPECT_EQ(ai->getAimBlock(), 5u);
    EXPECT_NEAR(glm::length(ai->getAimPoint() - target.getTranslation()), 0.0f, 1e-3f);
}

TEST_F(AutomaticTurret, ATargetBeyondTheShortenedReachStaysWhileItsSphereReachesBack)
{
    Entity& target = enemy({0.0f, 80.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    target.getComponent<cp::Position>()->setPosition(origin + glm::vec3(0.0f, 110.0f, 0.0f));
    target.addComponent(cp::BoundingSphere::Type);
    target.getComponent<cp::BoundingSphere>()->setRadius(20.0f);
    EXPECT_FALSE(ai->isTargetLost());
    target.getComponent<cp::BoundingSphere>()->setRadius(10.0f);
    EXPECT_TRUE(ai->isTargetLost());
}

TEST_F(AutomaticTurret, FriendsAndTargetsBelowTheHorizonAreLost)
{
    Entity& target = enemy({0.0f, 80.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    craft.shipAI->friends.insert(target.getIndex());
    EXPECT_TRUE(ai->isTargetLost());
    craft.shipAI->friends.clear();
    target.getComponent<cp::Position>()->setPosition(origin + glm::vec3(0.0f, -10.0f, 0.0f));
    EXPECT_TRUE(ai->isTargetLost());
}

TEST_F(AutomaticTurret, OnTheClientOnlyTheModeIsDecided)
{
    craft.scene.serverSector = false;
    craft.scene.onClient = true;
    enemy({0.0f, 50.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    EXPECT_TRUE(ai->isAutonomous());
    EXPECT_TRUE(ai->isLineFree());
    EXPECT_FALSE(ai->hasOwnBoarders());
    EXPECT_TRUE(ai->getTargetId().isNil());
}

TEST_F(AutomaticTurret, InControlItHoldsFireWithoutALiveTargetEvenWhenThePilotFires)
{
    Entity& target = enemy({0.0f, 50.0f, 0.0f});
    order(Mode::Autofire);
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    ASSERT_TRUE(craft.unit->enterSeat(5));
    craft.unit->setControlActions(64, 0);
    craft.scene.removeEntity(target);
    EXPECT_FALSE(ai->shouldFire());
}

TEST_F(AutomaticTurret, FollowsThePilotsFireWhileNotInControl)
{
    order(Mode::PlayerControlled);
    ai->update(0.5f);
    turret->setOrientation(0.0f, 0.0f, true);
    EXPECT_FALSE(ai->shouldFire());
    craft.unit->setControlActions(64, 0);
    EXPECT_TRUE(ai->isPilotFiring());
    EXPECT_TRUE(ai->shouldFire());
}

TEST_F(AutomaticTurret, InAutofireItTurnsToTheEnemyItChoseAndShootsAtIt)
{
    Entity& target = enemy({0.0f, 0.5f, 60.0f});
    order(Mode::Autofire);
    craft.turrets->update(0.05f);
    ASSERT_TRUE(turret->isManned());
    ai->update(0.5f);
    ASSERT_EQ(ai->getTarget(), &target);
    for (int frame = 0; frame < 10; ++frame)
    {
        turret->update(0.05f);
        turret->getWeapons()->update(0.05f);
    }
    EXPECT_TRUE(turret->isAligned());
    EXPECT_TRUE(turret->getWeapons()->isFiring());
    ASSERT_FALSE(craft.scene.shots.empty());
    EXPECT_EQ(turret->getTarget(), target.getIndex());
}

TEST_F(AutomaticTurret, ClientOrdersReachOnlyTheGroupsTheSenderCommands)
{
    craft.unit->addSeat();
    ASSERT_TRUE(craft.unit->enterSeat(5));
    ASSERT_TRUE(craft.unit->enterSeat(6));
    craft.unit->addSeatWeaponGroup(1, 3);
    order(Mode::PlayerControlled);
    ai->update(0.5f);

    const auto send = [&](int player, int group)
    {
        cp::TurretController orders(nullptr);
        for (int g = 0; g < cp::TurretController::NumGroups; ++g)
            orders.setGroupFireMode(g, craft.controller->getGroup(g).fireMode, craft.controller->getGroup(g).target);
        orders.setGroupFireMode(group, Mode::Autofire, ut::uuid());
        DataStream stream;
        orders.writeUpdate(stream);
        craft.controller->readClientUpdate(stream, player);
    };
    // Player 6 commands group 3 only; the turret is in group 0.
    send(6, 0);
    ai->update(0.5f);
    EXPECT_FALSE(ai->isAutonomous());
    send(6, 3);
    EXPECT_EQ(craft.controller->getGroup(3).fireMode, Mode::Autofire);
    send(5, 0);
    ai->update(0.5f);
    EXPECT_TRUE(ai->isAutonomous());
}

// Sibling turrets updated at the same time, one type after the other, as a
// server sector's parallel batches run them: their AIs read each other's
// targets, their weapons draw from the craft's one energy store.
TEST_F(AutomaticTurret, SiblingTurretsUpdateInParallelBatches)
{
    TurretTemplate model = test::turretTemplate(test::turretGun());
    model.weapons->setCoolingType(CoolingType::EnergyPerShot);
    model.weapons->setHeatPerShot(1e-6f);
    model.turningSpeed = 4.0f;
    std::vector<cp::Turret*> mounted = {turret};
    for (int part = 2; part <= 4; ++part)
        mounted.push_back(craft.mount(model, part));
    craft.craft.getComponent<cp::EnergySystem>()->setCapacity(1e9);
    craft.craft.getComponent<cp::EnergySystem>()->setEnergy(1e9);
    for (int i = 0; i < 3; ++i)
    {
        Entity& torpedo = thing({float(i), 30.0f + float(i), 20.0f}, 2, 11);
        cp::TorpedoAI torpedoAI(nullptr);
        torpedoAI.target = craft.craft.getIndex();
        torpedo.addComponent(torpedoAI);
        craft.scene.enemies[1].insert(&torpedo);
    }
    order(Mode::Defensive);
    craft.turrets->update(0.05f);

    const auto batch = [&](auto&& work)
    {
        std::vector<std::thread> threads;
        for (cp::Turret* each : mounted)
            threads.emplace_back([&work, each] { work(*each); });
        for (std::thread& thread : threads)
            thread.join();
    };
    for (int frame = 0; frame < 20; ++frame)
    {
        batch([&](cp::Turret& each) { craft.aiOf(&each)->update(0.5f); });
        batch([](cp::Turret& each) { each.update(0.05f); });
        batch([](cp::Turret& each) { each.getWeapons()->update(0.05f); });
    }
    for (cp::Turret* each : mounted)
        EXPECT_FALSE(craft.aiOf(each)->getTargetId().isNil());
    EXPECT_FALSE(craft.scene.shots.empty());
    EXPECT_LT(craft.craft.getComponent<cp::EnergySystem>()->getEnergy(), 1e9);
}

// The searches of unarmed turrets.
class ToolTurret : public AutomaticTurret
{
protected:
    void arm(const Weapon& weapon)
    {
        TurretTemplate model = test::turretTemplate(weapon);
        turret = craft.mount(model, 2);
        ai = craft.aiOf(turret);
        origin = turret->getEntity()->getTranslation();
        order(Mode::Autofire);
    }
    Entity& rock(const glm::vec3& offset, int material, int entityType = 5)
    {
        Entity& entity = thing(offset, 0, entityType);
        entity.addComponent(test::FakeMineable(material));
        craft.scene.spheres[&entity] = Sphere(entity.getTranslation(), 1.0f);
        return entity;
    }
};

TEST_F(ToolTurret, MinesOneMaterialAboveItsOwn)
{
    Weapon laser = test::miningGun();
    laser.material = Material(2);
    arm(laser);
    rock({0.0f, 20.0f, 0.0f}, 4);
    Entity& mineable = rock({0.0f, 60.0f, 0.0f}, 3);
    rock({0.0f, 90.0f, 0.0f}, 1, 6);
    ai->update(0.5f);
    EXPECT_EQ(ai->getTarget(), &mineable);
}

TEST_F(ToolTurret, HealsTheMostDamagedFriendlyCraft)
{
    Weapon healer = test::gun(0.5f, 0.0f);
    Projectile shot;
    shot.setFloatProperty(Shot::HullRepair, 5.0f);
    shot.setFloatProperty(Shot::ShieldRepair, 5.0f);
    healer.shot.setProjectile(shot);
    arm(healer);
    ASSERT_EQ(ai->getCategory(), WeaponCategory::Heal);

    const auto friendly = [&](const glm::vec3& offset, double hull, double shield)
    {
        Entity& entity = thing(offset, 1);
        entity.addComponent(cp::Plan::Type);
        auto* durability = static_cast<cp::Durability*>(entity.addComponent(cp::Durability::Type));
        durability->setMaxDurability(100.0);
        durability->setDurability(hull);
        auto* shields = static_cast<cp::Shield*>(entity.addComponent(cp::Shield::Type));
        shields->setBaseMaxDurability(100.0);
        shields->setDurability(shield);
        return &entity;
    };
    Entity* battered = friendly({0.0f, 50.0f, 0.0f}, 50.0, 20.0);
    friendly({0.0f, 40.0f, 0.0f}, 80.0, 100.0);
    friendly({0.0f, 30.0f, 0.0f}, 99.5, 100.0);
    ai->update(0.5f);
    EXPECT_EQ(ai->getTarget(), battered);
}

} // namespace
