#include "common/components/combat/shotintersection.h"

#include "common/components/spatial/intersection.h"
#include "common/components/systems/shield.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using cp::ShotIntersection;

// Records the hits it is told of, tagged with its name.
struct HitRecorder : ShotIntersection::HullHitCallbackReceiver,
                     ShotIntersection::ShieldHitCallbackReceiver,
                     ShotIntersection::EntityHitCallbackReceiver
{
    HitRecorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}

    void onHullHit(IShotIntersection& shot, cp::Plan&, BlockPlanItem&, const glm::vec3& point) override
    {
        record("hull", shot, point);
    }
    void onShieldHit(IShotIntersection& shot, cp::Shield&, const glm::vec3& point) override
    {
        record("shield", shot, point);
    }
    void onEntityHit(IShotIntersection& shot, Entity&, const glm::vec3& point) override
    {
        record("entity", shot, point);
    }
    void record(const char* kind, IShotIntersection& shot, const glm::vec3& point)
    {
        log.push_back(name + " " + kind + " " + std::to_string(int(point.x)) +
                      (dynamic_cast<ShotIntersection*>(&shot) ? "" : " foreign"));
    }

    std::vector<std::string>& log;
    std::string name;
};

TEST(ShotIntersectionTest, WithoutHooksItHitsNothingAndFindsNoCandidates)
{
    Entity target;
    auto* hull = static_cast<cp::Intersection*>(target.addComponent(cp::Intersection::Type));
    ShotIntersection shot(nullptr);
    int32_t block = 7;
    glm::vec3 point(1.0f);
    std::vector<Entity*> candidates;
    test::FakeScene scene;
    EXPECT_FALSE(shot.testHullHit(*hull, block, point));
    const cp::Shield shield(nullptr);
    EXPECT_FALSE(shot.testShieldHit(shield, point));
    EXPECT_FALSE(shot.findCandidates(candidates, &scene));
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(block, 7);
    EXPECT_EQ(point, glm::vec3(1.0f));
}

TEST(ShotIntersectionTest, HooksGetTheShotAndTheirAnswersPassThrough)
{
    Entity target;
    auto* hull = static_cast<cp::Intersection*>(target.addComponent(cp::Intersection::Type));
    ShotIntersection shot(nullptr);
    const IShotIntersection* seen = nullptr;
    shot.hullTest = [&](const IShotIntersection& self, const cp::Intersection& tested, int32_t& block, glm::vec3& point)
    {
        seen = &self;
        block = 3;
        point = glm::vec3(4.0f);
        return &tested == hull;
    };
    Entity near;
    shot.candidateSearch = [&](const IShotIntersection&, std::vector<Entity*>& list, IScene*)
    {
        list.push_back(&near);
        return true;
    };
    int32_t block = -1;
    glm::vec3 point(0.0f);
    EXPECT_TRUE(shot.testHullHit(*hull, block, point));
    EXPECT_EQ(seen, static_cast<const IShotIntersection*>(&shot));
    EXPECT_EQ(block, 3);
    EXPECT_EQ(point, glm::vec3(4.0f));
    std::vector<Entity*> candidates;
    EXPECT_TRUE(shot.findCandidates(candidates, nullptr));
    EXPECT_EQ(candidates, std::vector<Entity*>{&near});
}

TEST(ShotIntersectionTest, HitsReachTheReceiversInOrderAndClonesStartFresh)
{
    std::vector<std::string> log;
    HitRecorder low(log, "low"), high(log, "high"), entityOnly(log, "entity");
    ShotIntersection shot(nullptr);
    shot.addHullHitReceiver(&low, -1);
    shot.addHullHitReceiver(&high, 5);
    shot.addHullHitReceiver(&high, 5);
    shot.addShieldHitReceiver(&low);
    shot.addEntityHitReceiver(&entityOnly);

    Entity hitEntity;
    cp::Plan plan(nullptr);
    BlockPlanItem block;
    cp::Shield shield(nullptr);
    shot.onHullHit(plan, block, glm::vec3(1.0f));
    shot.onShieldHit(shield, glm::vec3(2.0f));
    shot.onEntityHit(hitEntity, glm::vec3(3.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"high hull 1", "low hull 1", "low shield 2", "entity entity 3"}));

    shot.areaHit = true;
    shot.active = false;
    shot.shieldPenetration = true;
    shot.sphere = Sphere(glm::vec3(1.0f), 9.0f);
    shot.ignoredEntity = ut::uuid(1, 2);
    shot.shooter = ut::uuid(3, 4);
    shot.factionIndex = 12;
    shot.position = glm::vec3(5.0f);
    shot.hullTest = [](const IShotIntersection&, const cp::Intersection&, int32_t&, glm::vec3&) { return true; };
    const IShotIntersection& asShot = shot;
    EXPECT_TRUE(asShot.isAreaHit());
    EXPECT_FALSE(asShot.isActive());
    EXPECT_TRUE(asShot.penetratesShields());
    EXPECT_EQ(asShot.getSphere().radius, 9.0f);
    EXPECT_EQ(asShot.getIgnoredEntity(), ut::uuid(1, 2));
    EXPECT_EQ(asShot.getShooter(), ut::uuid(3, 4));
    EXPECT_EQ(asShot.getFactionIndex(), 12);
    EXPECT_EQ(asShot.getPosition(), glm::vec3(5.0f));

    std::unique_ptr<ShotIntersection> copy(shot.clone());
    EXPECT_FALSE(copy->isAreaHit());
    EXPECT_TRUE(copy->isActive());
    EXPECT_FALSE(copy->penetratesShields());
    EXPECT_TRUE(copy->getShooter().isNil());
    EXPECT_EQ(copy->getFactionIndex(), 0);
    EXPECT_FALSE(copy->hullTest);
    log.clear();
    copy->onHullHit(plan, block, glm::vec3(1.0f));
    EXPECT_TRUE(log.empty());
}

TEST(ShotIntersectionTest, RegistrationEntersTheInterfaceOnceAndDeletionEndsTakingPart)
{
    test::FakeScene scene;
    Entity torpedo;
    auto* shot = static_cast<ShotIntersection*>(torpedo.addComponent(ShotIntersection::Type));
    shot->registerForShotCollisions(); // no scene yet: nothing
    EXPECT_TRUE(scene.shotIntersections.empty());

    scene.addEntity(torpedo);
    shot->unregisterFromShotCollisions(); // never entered: nothing
    shot->registerForShotCollisions();
    shot->registerForShotCollisions();
    ASSERT_EQ(scene.shotIntersections.size(), 1u);
    EXPECT_EQ(*scene.shotIntersections.begin(), static_cast<IShotIntersection*>(shot));
    shot->unregisterFromShotCollisions();
    EXPECT_TRUE(scene.shotIntersections.empty());

    EXPECT_TRUE(shot->isActive());
    torpedo.markedForDeletion = true;
    EXPECT_FALSE(shot->isActive());
    scene.removeEntity(torpedo);
}

} // namespace
