#include "common/components/crew/lootphysics.h"

#include "common/components/crew/cargobay.h"
#include "common/components/crew/loot.h"
#include "common/components/crew/lootattractor.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/owner.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

struct Collected : cp::LootPhysics::CallbackReceiver
{
    void onCollected(cp::LootPhysics&, Entity& collector) override { collectors.push_back(&collector); }
    std::vector<Entity*> collectors;
};

// A server sector with a cargo loot entity at the origin and a craft of
// faction 4 with a loot attractor at a distance along z.
struct LootScene
{
    explicit LootScene(float distance)
    {
        scene.serverSector = true;
        loot.addComponent(cp::EntityType(cp::EntityType::Loot, nullptr));
        loot.addComponent(cp::Position::Type);
        velocity = static_cast<cp::Velocity*>(loot.addComponent(cp::Velocity::Type));
        physics = static_cast<cp::LootPhysics*>(loot.addComponent(cp::LootPhysics::Type));
        cargo = static_cast<cp::CargoLoot*>(loot.addComponent(cp::CargoLoot::Type));
        cargo->good = TradingGood("Tea", "Teas", "", "", 1.0f, 1.0f);
        cargo->amount = 3;
        loot.setIndex(ut::uuid(1, 1));
        scene.addEntity(loot);
        loot.initialize();
        physics->registerCollectedReceiver(&collected);

        craft.addComponent(cp::EntityType(cp::EntityType::Ship, nullptr));
        static_cast<cp::Position*>(craft.addComponent(cp::Position::Type))->moveTo(glm::dvec3(0.0, 0.0, distance));
        owner = static_cast<cp::Owner*>(craft.addComponent(cp::Owner::Type));
        owner->setFactionIndex(4);
        static_cast<cp::BoundingSphere*>(craft.addComponent(cp::BoundingSphere::Type))->setRadius(5.0f);
        craft.addComponent(cp::Intersection::Type);
        bay = static_cast<cp::CargoBay*>(craft.addComponent(cp::CargoBay::Type));
        bay->setSpace(100.0f);
        craft.addComponent(cp::LootAttractor::Type);
        craft.setIndex(ut::uuid(2, 2));
        scene.addEntity(craft);
        craft.initialize();
        scene.spheres[&craft] = Sphere(glm::vec3(0.0f, 0.0f, distance), 5.0f);
    }

    void run(int frames, float step = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            scene.runUpdatePass(step);
    }

    test::FakeScene scene;
    Entity loot;
    Entity craft;
    cp::Velocity* velocity = nullptr;
    cp::LootPhysics* physics = nullptr;
    cp::CargoLoot* cargo = nullptr;
    cp::Owner* owner = nullptr;
    cp::CargoBay* bay = nullptr;
    Collected collected;
};

} // namespace

TEST(LootPhysics, PullsAtFiftyAfterOneSecondAndNeverAboveAHundred)
{
    LootScene s(1000.0f);
    s.physics->setTarget(s.craft);
    s.run(60);
    EXPECT_NEAR(s.physics->pullSpeed, 50.0f, 0.01f);
    s.run(120);
    EXPECT_EQ(s.physics->pullSpeed, 100.0f);
    EXPECT_LT(s.loot.getTranslation().z, 1000.0f);
    EXPECT_TRUE(s.scene.deletions.empty());
}

TEST(LootPhysics, TheServerFindsAnAttractorInRangeAndTheLootIsCollected)
{
    LootScene s(30.0f);
    EXPECT_EQ(s.scene.maxLootAttractorRange(), 35.0f);
    s.run(59);
    EXPECT_TRUE(s.physics->target.isNil()) << "one search a second";
    s.run(2);
    EXPECT_EQ(s.physics->target, s.craft.getIndex());
    s.run(120);
    ASSERT_EQ(s.scene.deletions.size(), 1u);
    EXPECT_EQ(s.scene.deletions[0].first, &s.loot) << "set for deletion, never freed";
    EXPECT_EQ(s.collected.collectors, std::vector<Entity*>{&s.craft});
}

TEST(LootPhysics, AnUnattendedSceneSearchesAsFarAsItsAttractorsReach)
{
    LootScene far(60.0f);
    far.run(70);
    EXPECT_TRUE(far.physics->target.isNil()) << "35 does not reach 60";

    LootScene unattended(60.0f);
    unattended.scene.unattended = true;
    unattended.run(70);
    EXPECT_EQ(unattended.physics->target, unattended.craft.getIndex());
}

TEST(LootPhysics, ReservationExclusionAndCargoRulesDecideWhoCollects)
{
    LootScene s(30.0f);
    EXPECT_TRUE(s.physics->isCollectable(s.craft));
    s.physics->reservedPlayer = 5;
    EXPECT_FALSE(s.physics->isCollectable(s.craft));
    s.physics->reservedPlayer = 4;
    EXPECT_TRUE(s.physics->isCollectable(s.craft));
    s.physics->excludedPlayer = 4;
    EXPECT_FALSE(s.physics->isCollectable(s.craft)) << "reserved for and excluded: only while piloting";

    s.physics->reservedPlayer = -1;
    s.physics->excludedPlayer = -1;
    s.physics->reservedTime = 10.0f;
    s.physics->reservedPlayer = 7;
    s.run(599, 1.0f / 60.0f);
    EXPECT_EQ(s.physics->reservedPlayer, 7);
    s.run(2, 1.0f / 60.0f);
    EXPECT_EQ(s.physics->reservedPlayer, -1);

    s.cargo->good.size = 5.0f;
    s.bay->setSpace(4.9f);
    EXPECT_FALSE(s.physics->isCollectable(s.craft));
    s.bay->setSpace(5.0f);
    EXPECT_TRUE(s.physics->isCollectable(s.craft));
    s.cargo->owner = 9;
    EXPECT_FALSE(s.physics->isCollectable(s.craft)) << "another faction's cargo counts as stolen";
    s.bay->setRule(cp::CargoBay::PickUpStolen, true);
    EXPECT_TRUE(s.physics->isCollectable(s.craft));
    s.cargo->owner = 0;
    s.cargo->good.name = "Iron Ore";
    s.bay->setRule(cp::CargoBay::PickUpOre, false);
    EXPECT_FALSE(s.physics->isCollectable(s.craft));
}

TEST(LootPhysics, RestsExpiresAndKeepsItsForms)
{
    LootScene s(1000.0f);
    s.velocity->setVelocity(glm::dvec3(0.0005, 0.0, 0.0));
    s.run(1);
    EXPECT_EQ(s.velocity->getVelocity(), glm::dvec3(0.0));

    s.velocity->setVelocity(glm::dvec3(10.0, 0.0, 0.0));
    s.run(1, 0.1f);
    EXPECT_NEAR(s.loot.getTranslation().x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.velocity->getVelocity().x, 9.5, 1e-6) << "damped by half the time step";

    s.physics->timeAliveThreshold = 1.0f;
    s.run(20, 0.1f);
    EXPECT_EQ(s.scene.deletions.size(), 1u);

    s.physics->reservedPlayer = 3;
    s.physics->exclusionTime = 15.0f;
    DataStream stream;
    s.physics->serialize(stream);
    cp::LootPhysics copy;
    copy.deserialize(stream);
    EXPECT_EQ(copy.reservedPlayer, 3);
    EXPECT_EQ(copy.exclusionTime, 15.0f);
    EXPECT_EQ(copy.timeAliveThreshold, 1.0f);
    EXPECT_EQ(stream.size(), 20u);
}

TEST(LootAttractor, TheScenesMaximumFollowsTheAttractorsThatStay)
{
    test::FakeScene scene;
    auto attractorAt = [&](Entity& entity, float range) {
        auto* attractor = static_cast<cp::LootAttractor*>(entity.addComponent(cp::LootAttractor::Type));
        auto* bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
        scene.addEntity(entity);
        entity.initialize();
        bonuses->addAbsoluteBias(21, nullptr, range - 35.0f);
        return attractor;
    };
    Entity small;
    Entity large;
    attractorAt(small, 50.0f);
    const auto* big = attractorAt(large, 80.0f);
    EXPECT_EQ(big->getRange(), 80.0f);
    EXPECT_EQ(scene.maxLootAttractorRange(), 80.0f);
    scene.removeEntity(large);
    EXPECT_EQ(scene.maxLootAttractorRange(), 50.0f);
    scene.removeEntity(small);
    EXPECT_EQ(scene.maxLootAttractorRange(), 0.0f);
}
