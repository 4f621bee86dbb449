#include "common/components/spatial/intersection.h"
#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/position.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/box.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{


// Unit blocks at the given lower corners; block i hangs on block i - 1.
BlockPlan blocksAt(const std::vector<glm::vec3>& corners)
{
    BlockPlan plan;
    for (int i = 0; i < int(corners.size()); ++i)
        plan.addBlock(corners[i] + glm::vec3(0.5f), glm::vec3(1.0f), i - 1, i, Color(), Material(0), Matrix(), 1);
    return plan;
}

enum Volume
{
    None = 0,
    Tree = 1,
    BoxOnly = 2,
    SphereOnly = 4,
};

class IntersectionTest : public testing::Test
{
protected:
    // An initialised entity at the translation with the blocks and volumes.
    cp::Intersection& make(const BlockPlan& blocks, int volumes, const glm::vec3& at, const Matrix& turn = Matrix(),
                           bool withPosition = true)
    {
        scene.asyncEnabled = false;
        auto entity = std::make_unique<Entity>();
        if (withPosition)
            entity->addComponent(cp::Position::Type);
        auto* plan = static_cast<cp::Plan*>(entity->addComponent(cp::Plan::Type));
        plan->setPlan(blocks);
        if (volumes & Tree)
            entity->addComponent(cp::BspTree::Type);
        if (volumes & BoxOnly)
            entity->addComponent(cp::BoundingBox::Type);
        if (volumes & SphereOnly)
            entity->addComponent(cp::BoundingSphere::Type);
        auto* intersection = static_cast<cp::Intersection*>(entity->addComponent(cp::Intersection::Type));
        scene.addEntity(*entity);
        entity->initialize();
        if (withPosition)
        {
            auto* position = entity->findComponent<cp::Position>();
            position->setOrientation(turn);
            position->setPosition(at);
        }
        entities.push_back(std::move(entity));
        return *intersection;
    }

    test::FakeScene scene;
    std::vector<std::unique_ptr<Entity>> entities;
};

// Two diagonal blocks: the plan's bounds cover the empty corners too.
const std::vector<glm::vec3> diagonal = {{0, 0, 0}, {1, 1, 0}};

TEST_F(IntersectionTest, TreesWhoseBoundsOverlapButNotTheirBlocksDoNotIntersect)
{
    cp::Intersection& a = make(blocksAt(diagonal), Tree, glm::vec3(0.0f));
    // Mirror image: blocks at (1,0,0) and (0,1,0) in world space.
    cp::Intersection& b = make(blocksAt({{1, 0, 0}, {0, 1, 0}}), Tree, glm::vec3(0.0f, 0.0f, 0.5f));
    EXPECT_FALSE(a.intersects(b));
    glm::vec3 point, normal;
    float depth = 0.0f;
    int32_t own = 7, other = 7;
    EXPECT_FALSE(a.intersect(b, point, normal, depth, own, other));
    EXPECT_EQ(own, 7);
}

TEST_F(IntersectionTest, TreeContactNamesEachEntitysOwnBlockWhicheverSideIsIterated)
{
    // Own: three blocks in a row; other: one block over own block 2 only (world
    // x 2.5 to 3.5). Own has more candidates, then fewer, then equally many.
    struct Case
    {
        std::vector<glm::vec3> own, other;
        glm::vec3 otherAt;
        int32_t ownBlock, otherBlock;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}}, {2.5f, 0.2f, 0.0f}, 2, 0},
        {{{2, 0, 0}}, {{-2, 0, 0}, {-1, 0, 0}, {2.5f, 0, 0}}, {0.0f, 0.2f, 0.0f}, 0, 2},
        {{{5, 0, 0}, {2, 0, 0}}, {{2.5f, 0, 0}, {9, 0, 0}}, {0.0f, 0.2f, 0.0f}, 1, 0},
    };
    for (const Case& c : cases)
    {
        cp::Intersection& own = make(blocksAt(c.own), Tree, glm::vec3(0.0f));
        cp::Intersection& other = make(blocksAt(c.other), Tree, c.otherAt);
        EXPECT_TRUE(own.intersects(other));
        glm::vec3 point, normal;
        float depth = 0.0f;
        int32_t ownBlock = -5, otherBlock = -5;
        ASSERT_TRUE(own.intersect(other, point, normal, depth, ownBlock, otherBlock));
        EXPECT_EQ(ownBlock, c.ownBlock);
        EXPECT_EQ(otherBlock, c.otherBlock);
        EXPECT_GT(depth, 0.0f);
        // The contact lies where the two blocks overlap, in world space.
        EXPECT_GE(point.x, 2.5f - 1e-4f);
        EXPECT_LE(point.x, 3.0f + 1e-4f);
    }
}

TEST_F(IntersectionTest, TreeAgainstBoundingBoxGivesTheBoxSideItsRootBlock)
{
    cp::Intersection& tree = make(blocksAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Tree, glm::vec3(0.0f));
    cp::Intersection& box = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(2.5f, 0.0f, 0.0f));
    cp::Intersection& far = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(0.0f, 3.0f, 0.0f));
    glm::vec3 point, normal;
    float depth = 0.0f;
    int32_t own = -5, other = -5;
    ASSERT_TRUE(tree.intersect(box, point, normal, depth, own, other));
    EXPECT_EQ(own, 2);
    EXPECT_EQ(other, 0);
    own = other = -5;
    ASSERT_TRUE(box.intersect(tree, point, normal, depth, own, other));
    EXPECT_EQ(own, 0);
    EXPECT_EQ(other, 2);
    EXPECT_TRUE(box.intersects(tree));
    EXPECT_FALSE(tree.intersects(far));
    EXPECT_FALSE(far.intersects(tree));

    cp::Intersection& overlapping = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(3.0f, 0.5f, 0.0f));
    ASSERT_TRUE(box.intersect(overlapping, point, normal, depth, own, other));
    EXPECT_EQ(own, 0);
    EXPECT_EQ(other, 0);
    // The contact lies in the overlap of x 3 to 3.5, y 0.5 to 1, in world space.
    EXPECT_GE(point.x, 3.0f - 1e-4f);
    EXPECT_LE(point.x, 3.5f + 1e-4f);
    EXPECT_GE(point.y, 0.5f - 1e-4f);
    EXPECT_FALSE(box.intersects(far));
}

TEST_F(IntersectionTest, EntitiesWithoutVolumesCannotBePaired)
{
    cp::Intersection& bare = make(blocksAt({{0, 0, 0}}), SphereOnly, glm::vec3(0.0f));
    cp::Intersection& tree = make(blocksAt({{0, 0, 0}}), Tree, glm::vec3(0.0f));
    for (auto [a, b] : {std::pair{&bare, &tree}, std::pair{&tree, &bare}, std::pair{&bare, &bare}})
    {
        try
        {
            a->intersects(*b);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "intersection could not find any bounding volumes to intersect");
        }
        glm::vec3 point(9.0f), normal(9.0f);
        float depth = 9.0f;
        int32_t own = 9, other = 9;
        EXPECT_FALSE(a->intersect(*b, point, normal, depth, own, other));
        EXPECT_EQ(point, glm::vec3(9.0f));
        EXPECT_EQ(depth, 9.0f);
        EXPECT_EQ(own, 9);
    }
}

TEST_F(IntersectionTest, RaySegmentsHitOnlyWithinTheirLength)
{
    // The entity sits at x 10 to 11.
    cp::Intersection& tree = make(blocksAt({{0, 0, 0}}), Tree, glm::vec3(10.0f, 0.0f, 0.0f));
    cp::Intersection& box = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(10.0f, 0.0f, 0.0f));
    const Ray shortRay(glm::vec3(0.0f, 0.5f, 0.5f), glm::vec3(9.0f, 0.0f, 0.0f));
    const Ray longRay(glm::vec3(0.0f, 0.5f, 0.5f), glm::vec3(20.0f, 0.0f, 0.0f));
    for (cp::Intersection* target : {&tree, &box})
    {
        int32_t block = 5;
        glm::vec3 point(1.0f);
        EXPECT_FALSE(target->intersectRay(shortRay, block, point));
        EXPECT_EQ(block, -1);
        EXPECT_EQ(point, glm::vec3(0.0f));
        EXPECT_FALSE(target->intersectsRay(shortRay));

        ASSERT_TRUE(target->intersectRay(longRay, block, point));
        EXPECT_EQ(block, 0);
        EXPECT_NEAR(point.x, 10.0f, 1e-4f);
        EXPECT_TRUE(target->intersectsRay(longRay));
    }
    // The local forms take the ray as given; a box miss keeps the caller's block.
    int32_t block = 5;
    glm::vec3 point(1.0f);
    EXPECT_FALSE(box.intersectLocalRay(Ray(glm::vec3(2.0f, 0.5f, 0.5f), glm::vec3(1.0f, 0.0f, 0.0f)), block, point));
    EXPECT_EQ(block, 5);
    EXPECT_TRUE(box.intersectsLocalRay(Ray(glm::vec3(-1.0f, 0.5f, 0.5f), glm::vec3(2.0f, 0.0f, 0.0f))));
}

TEST_F(IntersectionTest, BoxHitOnAnEmptyPlanHasNoBlock)
{
    BlockPlan empty;
    cp::Intersection& box = make(empty, BoxOnly, glm::vec3(0.0f));
    int32_t block = 5;
    glm::vec3 point;
    // The empty plan's box is a point at the origin; a ray through it hits.
    EXPECT_TRUE(box.intersectRay(Ray(glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 0.0f, 0.0f)), block, point));
    EXPECT_EQ(block, -1);
}

TEST_F(IntersectionTest, SphereTestsUseTheBestVolumeInTheRightFrame)
{
    cp::Intersection& tree = make(blocksAt(diagonal), Tree, glm::vec3(10.0f, 0.0f, 0.0f));
    cp::Intersection& box = make(blocksAt(diagonal), BoxOnly, glm::vec3(10.0f, 0.0f, 0.0f));
    // The plan's sphere: centre (1, 1, 0.5) in the plan, radius about 1.5.
    cp::Intersection& sphere = make(blocksAt(diagonal), SphereOnly, glm::vec3(10.0f, 0.0f, 0.0f));
    cp::Intersection& none = make(blocksAt(diagonal), None, glm::vec3(10.0f, 0.0f, 0.0f));
    // An empty corner of the bounds: only the box counts it.
    const Sphere corner(glm::vec3(10.5f, 1.5f, 0.5f), 0.1f);
    EXPECT_FALSE(tree.intersectsSphere(corner));
    EXPECT_TRUE(box.intersectsSphere(corner));
    EXPECT_TRUE(sphere.intersectsSphere(corner));
    EXPECT_FALSE(none.intersectsSphere(corner));

    const Sphere& planSphere = entities[2]->findComponent<cp::Plan>()->getBoundingSphere();
    glm::vec3 centre = planSphere.center + glm::vec3(10.0f, 0.0f, 0.0f);
    float gap = planSphere.radius + 1.0f;
    EXPECT_FALSE(sphere.intersectsSphere(Sphere(centre + glm::vec3(0.0f, 0.0f, gap), 1.0f)));
    EXPECT_TRUE(sphere.intersectsSphere(Sphere(centre + glm::vec3(0.0f, 0.0f, gap - 0.01f), 1.0f)));
    EXPECT_FALSE(sphere.intersectsRay(Ray(centre - glm::vec3(5.0f, 0.0f, 0.0f), glm::vec3(10.0f, 0.0f, 0.0f))));
}

TEST_F(IntersectionTest, OrientedBoxesAreCarriedIntoTheTurnedEntitysFrame)
{
    // Turned a quarter about z: the plan's +x row points along world +y.
    Matrix turn = rotate(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    cp::Intersection& tree = make(blocksAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), Tree, glm::vec3(0.0f), turn);
    cp::Intersection& box = make(blocksAt({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), BoxOnly, glm::vec3(0.0f), turn);
    const Box probe = Box::fromCorners(glm::vec3(-0.2f), glm::vec3(0.2f));
    for (cp::Intersection* target : {&tree, &box})
    {
        EXPECT_TRUE(target->intersectsOrientedBox(probe, translate(glm::vec3(-0.5f, 2.5f, 0.5f))));
        EXPECT_FALSE(target->intersectsOrientedBox(probe, translate(glm::vec3(2.5f, 0.5f, 0.5f))));
        EXPECT_TRUE(target->intersectsLocalOrientedBox(probe, translate(glm::vec3(2.5f, 0.5f, 0.5f))));
    }
}

TEST_F(IntersectionTest, DistancesNeedBoundingBoxesOrATree)
{
    cp::Intersection& a = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(0.0f));
    cp::Intersection& b = make(blocksAt({{0, 0, 0}}), BoxOnly, glm::vec3(4.0f, 0.0f, 0.0f));
    cp::Intersection& tree = make(blocksAt({{0, 0, 0}}), Tree, glm::vec3(0.0f));
    EXPECT_NEAR(a.getDistance(b), 3.0f, 1e-3f);
    EXPECT_NEAR(a.getDistanceToPoint(glm::vec3(3.0f, 0.5f, 0.5f), 4), 2.0f, 1e-4f);
    EXPECT_NEAR(tree.getDistanceToPoint(glm::vec3(3.0f, 0.5f, 0.5f), 4), 2.0f, 1e-4f);
    try
    {
        a.getDistance(tree);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component BoundingBox not found");
    }
}

TEST_F(IntersectionTest, WorldTestsNeedAPosition)
{
    cp::Intersection& loose = make(blocksAt({{0, 0, 0}}), Tree, glm::vec3(0.0f), Matrix(), false);
    int32_t block = 3;
    glm::vec3 point(1.0f);
    try
    {
        loose.intersectRay(Ray(glm::vec3(-1.0f), glm::vec3(3.0f)), block, point);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component Position not found");
    }
    EXPECT_EQ(block, -1);
    EXPECT_THROW(loose.intersectsSphere(Sphere(glm::vec3(0.0f), 1.0f)), std::runtime_error);
    // The local forms need none.
    EXPECT_TRUE(loose.intersectsLocalRay(Ray(glm::vec3(-1.0f, 0.5f, 0.5f), glm::vec3(3.0f, 0.0f, 0.0f))));
}

TEST_F(IntersectionTest, NotifiesReceiversInKeyOrderAndClonesWithoutThem)
{
    struct Recorder : cp::Intersection::Receiver
    {
        Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
        void onIntersection(Entity*, Entity*, const glm::vec3&, const glm::vec3&, float depth) override
        {
            log.push_back(id * 10 + int(depth));
        }
        std::vector<int>& log;
        int id;
    };
    std::vector<int> log;
    Recorder first(log, 1), second(log, 2);
    cp::Intersection component(nullptr);
    component.addReceiver(5, &first);
    component.addReceiver(-1, &second);
    component.addReceiver(5, &first);
    component.notifyReceivers(nullptr, nullptr, glm::vec3(0.0f), glm::vec3(0.0f), 3.0f);
    EXPECT_EQ(log, (std::vector<int>{23, 13}));

    std::unique_ptr<cp::Intersection> copy(component.clone());
    log.clear();
    copy->notifyReceivers(nullptr, nullptr, glm::vec3(0.0f), glm::vec3(0.0f), 3.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copy->getEntity(), nullptr);
}

} // namespace
