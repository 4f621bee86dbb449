#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"

#include "common/components/spatial/position.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/box.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/sphere.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

// Two blocks off the origin, so that the plan's sphere centre is not at 0.
BlockPlan offsetPlan()
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(2.5f, 0.5f, 0.5f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    plan.addBlock(glm::vec3(3.5f, 0.5f, 0.5f), glm::vec3(1.0f), 0, 1, Color(), Material(0), Matrix(), 1);
    return plan;
}

void expectVec(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class BoundingVolumesTest : public testing::Test
{
protected:
    void start(bool withPlan)
    {
        scene.asyncEnabled = false;
        position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
        if (withPlan)
        {
            plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
            plan->setPlan(offsetPlan());
        }
        box = static_cast<cp::BoundingBox*>(entity.addComponent(cp::BoundingBox::Type));
        sphere = static_cast<cp::BoundingSphere*>(entity.addComponent(cp::BoundingSphere::Type));
        scene.addEntity(entity);
        entity.initialize();
    }

    // The plan's sphere centre in the world, by the entity's transform.
    glm::vec3 expectedCentre() const
    {
        return entity.getMatrix().transformCoord(plan->getBoundingSphere().center);
    }

    test::FakeScene scene;
    Entity entity;
    cp::Position* position = nullptr;
    cp::Plan* plan = nullptr;
    cp::BoundingBox* box = nullptr;
    cp::BoundingSphere* sphere = nullptr;
};

TEST_F(BoundingVolumesTest, WithoutPlanBoxStaysDefaultAndSphereFollowsPositionWithItsOwnRadius)
{
    start(false);
    expectVec(box->lower, glm::vec3(0.0f));
    expectVec(box->upper, glm::vec3(0.0f));

    position->setPosition(glm::dvec3(10.0, -4.0, 2.5));
    expectVec(sphere->getSphere().center, glm::vec3(10.0f, -4.0f, 2.5f));
    EXPECT_EQ(sphere->getRadius(), 0.0f);

    sphere->setRadius(7.0f);
    position->moveTo(glm::dvec3(1.0, 2.0, 3.0));
    expectVec(sphere->getSphere().center, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(sphere->getRadius(), 7.0f);
}

TEST_F(BoundingVolumesTest, BoxFollowsEveryPlanChange)
{
    start(true);
    expectVec(box->lower, plan->getBoundingBox().lower);
    expectVec(box->upper, plan->getBoundingBox().upper);
    expectVec(box->lower, glm::vec3(2.0f, 0.0f, 0.0f));

    plan->addBlock(1, glm::vec3(1.0f), glm::vec3(-5.5f, 0.5f, 0.5f));
    expectVec(box->lower, glm::vec3(-6.0f, 0.0f, 0.0f));
    expectVec(box->upper, plan->getBoundingBox().upper);
}

TEST_F(BoundingVolumesTest, SphereCentreIsPlanCentreCarriedByTheCurrentTransform)
{
    start(true);
    const float planRadius = plan->getBoundingSphere().radius;
    ASSERT_GT(planRadius, 0.0f);
    expectVec(sphere->getSphere().center, plan->getBoundingSphere().center);

    position->setPosition(glm::dvec3(100.0, 0.0, -50.0));
    expectVec(sphere->getSphere().center, expectedCentre());
    position->rotateTo(MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    expectVec(sphere->getSphere().center, expectedCentre());
    EXPECT_GT(glm::length(sphere->getSphere().center - glm::vec3(100.0f, 0.0f, -50.0f) -
                          plan->getBoundingSphere().center),
              0.1f);
    EXPECT_EQ(sphere->getRadius(), planRadius);

    // A radius set by hand lasts until the next recomputation.
    sphere->setRadius(99.0f);
    EXPECT_EQ(sphere->getRadius(), 99.0f);
    position->moveBy(glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sphere->getRadius(), planRadius);
    expectVec(sphere->getSphere().center, expectedCentre());
}

TEST_F(BoundingVolumesTest, CloneOfBoxIsEmptyAndCloneOfSphereKeepsItsValues)
{
    start(true);
    position->setPosition(glm::dvec3(3.0, 4.0, 5.0));
    std::unique_ptr<cp::BoundingBox> boxCopy(box->clone());
    std::unique_ptr<cp::BoundingSphere> sphereCopy(sphere->clone());
    EXPECT_EQ(boxCopy->getEntity(), nullptr);
    expectVec(boxCopy->lower, glm::vec3(0.0f));
    expectVec(boxCopy->upper, glm::vec3(0.0f));
    EXPECT_EQ(sphereCopy->getEntity(), nullptr);
    expectVec(sphereCopy->getSphere().center, sphere->getSphere().center);
    EXPECT_EQ(sphereCopy->getRadius(), sphere->getRadius());
    EXPECT_NE(&sphereCopy->getSphere(), &sphere->getSphere());
}

TEST_F(BoundingVolumesTest, ConnectingTwiceRegistersOnce)
{
    start(true);
    const size_t translation = position->translationReceivers.size();
    const size_t orientation = position->orientationReceivers.size();
    sphere->connect();
    box->connect();
    EXPECT_EQ(position->translationReceivers.size(), translation);
    EXPECT_EQ(position->orientationReceivers.size(), orientation);
}

TEST(BoundingSphereTest, RefusesEntityWithoutPosition)
{
    Entity entity;
    entity.addComponent(cp::BoundingSphere::Type);
    try
    {
        entity.initialize();
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Component Position not found");
    }
}

} // namespace
