#include "common/components/combat/torpedo.h"

#include "common/components/combat/shotintersection.h"
#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/shield.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/rules/gamesettings.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace
{

// A torpedo entity in a scene, looking along +Z from the origin.
struct Rig
{
    void make(int owner = 1, float maxVelocity = 200.0f)
    {
        scene.gameContext = &game;
        torpedo.setIndex(ut::uuid(1, 1));
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::BoundingBox::Type, cp::BoundingSphere::Type,
                         cp::DirectFlightPhysics::Type, cp::Owner::Type, cp::Intersection::Type,
                         cp::ShotIntersection::Type, cp::Torpedo::Type})
            torpedo.addComponent(type);
        component()->torpedoTemplate.maxVelocity = maxVelocity;
        component()->torpedoTemplate.reach = 1000.0f;
        scene.addEntity(torpedo);
        torpedo.findComponent<cp::Owner>()->setFactionIndex(owner);
        torpedo.initialize();
    }

    cp::Torpedo* component() { return torpedo.findComponent<cp::Torpedo>(); }
    cp::ShotIntersection* shot() { return torpedo.findComponent<cp::ShotIntersection>(); }
    void fly(float speed) { torpedo.findComponent<cp::Velocity>()->setVelocity(glm::vec3(0.0f, 0.0f, speed)); }

    // An entity with a 10-m box around the point.
    Entity& target(const glm::vec3& at)
    {
        Entity& entity = others.emplace_back();
        entity.setIndex(ut::uuid::random());
        for (int type : {cp::Position::Type, cp::BoundingBox::Type, cp::Intersection::Type})
            entity.addComponent(type);
        scene.addEntity(entity);
        entity.initialize();
        entity.findComponent<cp::Position>()->setPosition(at);
        auto* box = entity.findComponent<cp::BoundingBox>();
        box->lower = glm::vec3(-5.0f);
        box->upper = glm::vec3(5.0f);
        return entity;
    }

    test::PlayerAndPirates game;
    test::FakeScene scene;
    Entity torpedo;
    std::list<Entity> others;
};

class TorpedoTest : public testing::Test, protected Rig
{
};

TEST_F(TorpedoTest, IsSetForDeletionInTheStepThatPassesItsReachOnlyOnTheServer)
{
    for (bool client : {false, true})
    {
        test::FakeScene otherScene;
        otherScene.onClient = client;
        otherScene.serverSector = !client;
        Entity entity;
        for (int type : {cp::Position::Type, cp::Velocity::Type, cp::DirectFlightPhysics::Type, cp::Torpedo::Type})
            entity.addComponent(type);
        auto* torpedo = entity.findComponent<cp::Torpedo>();
        torpedo->torpedoTemplate.reach = 1000.0f;
        otherScene.addEntity(entity);
        entity.initialize();
        // Without a shot intersection nothing enters the shot set; the updates still run.
        EXPECT_TRUE(otherScene.updated.contains(torpedo));
        EXPECT_TRUE(otherScene.shotIntersections.empty());
        entity.findComponent<cp::Velocity>()->setVelocity(glm::vec3(0.0f, 100.0f, 0.0f));
        int steps = 0;
        while (otherScene.deletions.empty() && steps < 300)
        {
            torpedo->update(0.05f);
            ++steps;
        }
        if (client)
        {
            EXPECT_TRUE(otherScene.deletions.empty());
        }
        else
        {
            EXPECT_EQ(steps, 201);
            ASSERT_EQ(otherScene.deletions.size(), 1u);
            EXPECT_EQ(otherScene.deletions[0], std::make_pair(&entity, 0));
        }
        otherScene.removeEntity(entity);
    }
}

TEST_F(TorpedoTest, AITorpedoesFlySlowerBelowVeteran)
{
    const GameSettings previous = *GameSettings::current();
    struct Case
    {
        int owner;
        int difficulty;
        float maxVelocity;
    };
    const Case cases[] = {{2, -3, 80.0f}, {2, -1, 160.0f}, {2, 0, 200.0f}, {2, 3, 200.0f}, {1, -3, 200.0f}};
    for (const Case& c : cases)
    {
        GameSettings settings = previous;
        settings.difficulty = c.difficulty;
        settings.apply();
        Rig fixture;
        fixture.make(c.owner);
        EXPECT_FLOAT_EQ(fixture.torpedo.findComponent<cp::DirectFlightPhysics>()->maxVelocity, c.maxVelocity)
            << c.owner << " " << c.difficulty;
        fixture.scene.removeEntity(fixture.torpedo);
    }
    previous.apply();
}

TEST_F(TorpedoTest, BodyAndVolumesStretchOverTheLastStep)
{
    for (bool client : {false, true})
    {
        Rig fixture;
        fixture.scene.onClient = client;
        fixture.make();
        cp::Torpedo* torpedo = fixture.component();
        torpedo->torpedoTemplate.size = 4.0f;
        torpedo->postInitialize();
        EXPECT_EQ(torpedo->getBodyScale(), 2.0f);
        fixture.fly(200.0f);
        torpedo->update(0.05f); // a step of 10
        EXPECT_FLOAT_EQ(torpedo->getLastStepDistance(), 10.0f);
        const auto* box = fixture.torpedo.findComponent<cp::BoundingBox>();
        EXPECT_EQ(box->upper - box->lower, glm::vec3(3.6f, 3.6f, 18.0f));
        EXPECT_EQ(box->upper + box->lower, glm::vec3(0.0f));
        // Three client frames in one step widen the margin to 6.
        EXPECT_FLOAT_EQ(fixture.torpedo.findComponent<cp::BoundingSphere>()->getRadius(), client ? 11.0f : 7.0f);
        fixture.scene.removeEntity(fixture.torpedo);
    }
}

TEST_F(TorpedoTest, FeedsItsShotAndIgnoresTheShooterUntilItMayHitIt)
{
    make();
    EXPECT_TRUE(scene.shotIntersections.contains(shot()));
    component()->setShootingCraft(ut::uuid(7, 7));
    component()->torpedoTemplate.shieldPenetration = true;
    torpedo.findComponent<cp::Position>()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    fly(100.0f);
    component()->update(0.1f);
    component()->update(0.1f);
    EXPECT_EQ(shot()->getPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(shot()->getIgnoredEntity(), ut::uuid(7, 7));
    EXPECT_TRUE(shot()->penetratesShields());
    EXPECT_FALSE(shot()->isAreaHit());
    // The sphere is the step before this one.
    EXPECT_FLOAT_EQ(shot()->getSphere().radius, 10.0f);
    EXPECT_FLOAT_EQ(component()->getFlownDistance(), 20.0f);

    component()->setCollisionWithParent(true);
    component()->detonate();
    component()->update(0.1f);
    EXPECT_TRUE(shot()->getIgnoredEntity().isNil());
    EXPECT_FALSE(shot()->penetratesShields());
    EXPECT_TRUE(shot()->isAreaHit());
    EXPECT_EQ(shot()->getSphere().radius, 30.0f);
    scene.removeEntity(torpedo);
}

TEST_F(TorpedoTest, DetonatesOnceHalvingItsDamage)
{
    cp::Torpedo torpedo(nullptr);
    torpedo.torpedoTemplate.hullDamage = 100.0f;
    torpedo.torpedoTemplate.shieldDamage = 60.0f;
    torpedo.torpedoTemplate.shieldPenetration = true;
    torpedo.detonate();
    torpedo.detonate();
    EXPECT_TRUE(torpedo.isDetonated());
    EXPECT_EQ(torpedo.torpedoTemplate.hullDamage, 50.0f);
    EXPECT_EQ(torpedo.torpedoTemplate.shieldDamage, 30.0f);
    EXPECT_FALSE(torpedo.torpedoTemplate.shieldPenetration);
}

TEST_F(TorpedoTest, HullHookTestsTheStepThenTheExplosionAndNeverItsOwnEntity)
{
    make();
    Entity& ahead = target(glm::vec3(0.0f, 0.0f, 12.0f));
    Entity& beside = target(glm::vec3(30.0f, 0.0f, 0.0f));
    fly(100.0f);
    component()->update(0.1f); // a step of 10 reaches the box at z = 7

    int32_t block = 5;
    glm::vec3 point(0.0f);
    const auto* ownHull = torpedo.findComponent<cp::Intersection>();
    EXPECT_FALSE(shot()->testHullHit(*ownHull, block, point));
    EXPECT_TRUE(shot()->testHullHit(*ahead.findComponent<cp::Intersection>(), block, point));
    EXPECT_NEAR(point.z, 7.0f, 1e-4f);
    EXPECT_FALSE(shot()->testHullHit(*beside.findComponent<cp::Intersection>(), block, point));

    component()->detonate(); // an explosion of 30 reaches the box 25 away
    EXPECT_TRUE(shot()->testHullHit(*beside.findComponent<cp::Intersection>(), block, point));
    EXPECT_EQ(block, -1);
    EXPECT_EQ(point, glm::vec3(0.0f));
    EXPECT_FALSE(shot()->testHullHit(*ownHull, block, point));

    std::vector<Entity*> candidates;
    scene.spheres[&ahead] = Sphere(glm::vec3(0.0f, 0.0f, 40.0f), 6.0f);
    component()->update(0.1f); // the area sphere of 30, enlarged by 5
    EXPECT_TRUE(shot()->findCandidates(candidates, &scene));
    EXPECT_EQ(candidates, std::vector<Entity*>{&ahead});
    scene.removeEntity(torpedo);
}

TEST_F(TorpedoTest, ShieldHookTestsTheStepThenTheExplosionAndNeverItsOwnShield)
{
    scene.asyncEnabled = false;
    make();
    // A shielded craft whose shield box begins at z 18 in front of the torpedo.
    Entity& craft = others.emplace_back();
    craft.setIndex(ut::uuid(4, 4));
    craft.addComponent(cp::Position::Type);
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* shield = static_cast<cp::Shield*>(craft.addComponent(cp::Shield::Type));
    BlockPlan blocks;
    for (int i = 0; i < 4; ++i)
        blocks.addBlock(glm::vec3(float(2 * i), 0.0f, 0.0f), glm::vec3(2.0f), i - 1, i, Color(), Material(0), Matrix(),
                        50);
    plan->setPlan(blocks);
    scene.addEntity(craft);
    craft.initialize();
    craft.findComponent<cp::Position>()->setPosition(glm::vec3(0.0f, 0.0f, 20.0f));
    const auto* ownShield = static_cast<cp::Shield*>(torpedo.addComponent(cp::Shield::Type));

    glm::vec3 point(0.0f);
    fly(100.0f);
    component()->update(0.1f); // a step of 10 falls short
    EXPECT_FALSE(shot()->testShieldHit(*shield, point));
    component()->update(0.25f); // a step of 25 reaches it
    ASSERT_TRUE(shot()->testShieldHit(*shield, point));
    EXPECT_NEAR(point.z, 18.0f, 1e-4f);
    EXPECT_FALSE(shot()->testShieldHit(*ownShield, point));

    component()->torpedoTemplate.explosionRadius = 10.0f;
    component()->detonate();
    EXPECT_FALSE(shot()->testShieldHit(*shield, point));
    component()->torpedoTemplate.explosionRadius = 30.0f;
    EXPECT_TRUE(shot()->testShieldHit(*shield, point));
    EXPECT_EQ(point, glm::vec3(0.0f));
    scene.removeEntity(craft);
    scene.removeEntity(torpedo);
}

TEST_F(TorpedoTest, FormsCarryNoDetonationAndTablesTakeTheIdAsText)
{
    cp::Torpedo torpedo(nullptr);
    torpedo.torpedoTemplate.reach = 1500.0f;
    torpedo.setShootingCraft(ut::uuid(3, 9));
    torpedo.setCollisionWithParent(true);
    torpedo.intendedTargetFaction = 4;
    torpedo.firedByAIControlledPlayerShip = true;
    torpedo.detonate();
    DataStream stream;
    torpedo.serialize(stream);
    EXPECT_EQ(stream.size(), 129u + 16 + 4 + 1 + 4 + 1);
    cp::Torpedo read(nullptr);
    read.deserialize(stream);
    EXPECT_FALSE(read.isDetonated());
    EXPECT_EQ(read.torpedoTemplate, torpedo.torpedoTemplate);
    EXPECT_EQ(read.getShootingCraft(), ut::uuid(3, 9));
    EXPECT_TRUE(read.getCollisionWithParent());
    EXPECT_EQ(read.intendedTargetFaction, 4);
    EXPECT_TRUE(read.firedByAIControlledPlayerShip);

    DataStream update;
    torpedo.writeUpdate(update);
    EXPECT_EQ(update.size(), 21u);

    DataBase database;
    DataTable& table = *database.createTable("entities");
    DataRow row = table.newRow();
    torpedo.toDataTable(table, row, ut::uuid());
    cp::Torpedo loaded(nullptr);
    loaded.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(loaded.torpedoTemplate.reach, 1500.0f);
    EXPECT_EQ(loaded.getShootingCraft(), ut::uuid(3, 9));
    EXPECT_TRUE(loaded.firedByAIControlledPlayerShip);

    DataTable& texts = *database.createTable("older entities");
    DataRow text = texts.newRow();
    text.set<std::string>("shooting_craft", ut::uuid(5, 6).toString());
    loaded.fromDataTable(texts, text, ut::uuid());
    EXPECT_EQ(loaded.getShootingCraft(), ut::uuid(5, 6));
    DataRow bad = texts.newRow();
    bad.set<std::string>("shooting_craft", "not an id");
    test::LogCapture errors(test::LogCapture::error);
    loaded.fromDataTable(texts, bad, ut::uuid());
    EXPECT_TRUE(loaded.getShootingCraft().isNil());
    EXPECT_NE(errors.text().find("Warning: Exception while reading shooting_craft"), std::string::npos);
}

} // namespace
