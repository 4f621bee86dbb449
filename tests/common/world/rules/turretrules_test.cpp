#include "common/world/rules/turretrules.h"

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/matrix.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(TurretPlacement, ForbiddenCarriersNameTheirReason)
{
    struct Case
    {
        int blockType;
        CartesianDirection::Type face;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {1, CartesianDirection::PosY, 0, ""},
        {3, CartesianDirection::NegZ, 1, "You cannot build a turret onto an engine."},
        {3, CartesianDirection::PosY, 0, ""},
        {7, CartesianDirection::PosX, 1, "You cannot build a turret onto a thruster."},
        // A plain hangar opens along its x axis.
        {10, CartesianDirection::NegX, 1, "You cannot build a turret onto hangar openings."},
        {10, CartesianDirection::PosY, 0, ""},
    };
    const Entity craft;
    for (const Case& c : cases)
    {
        BlockPlanItem carrier(nullptr, c.blockType);
        std::string message;
        EXPECT_EQ(gut::checkTurretPlacement(craft, Matrix(), 1.0f, CartesianDirection(c.face), carrier, message, true),
                  c.result)
            << c.blockType;
        EXPECT_EQ(message, c.message);
    }
}

// A shooter, a target 100 ahead and a small owned box between them.
class LineOfFire : public testing::Test
{
protected:
    static void SetUpTestSuite() { registerSpatialComponents(); }

    LineOfFire()
    {
        place(shooter, glm::vec3(0.0f), 1);
        place(target, glm::vec3(0.0f, 0.0f, 100.0f), 2);
        place(blocker, glm::vec3(0.0f, 0.0f, 50.0f), 3);
        auto* box = static_cast<cp::BoundingBox*>(blocker.addComponent(cp::BoundingBox::Type));
        box->lower = glm::vec3(-2.0f);
        box->upper = glm::vec3(2.0f);
        scene.spheres[&blocker] = Sphere(glm::vec3(0.0f, 0.0f, 50.0f), 4.0f);
    }

    void place(Entity& entity, const glm::vec3& position, int faction)
    {
        entity.addComponent(cp::Position::Type);
        entity.addComponent(cp::Owner::Type);
        entity.getComponent<cp::Owner>()->setFactionIndex(faction);
        entity.getComponent<cp::Position>()->setPosition(position);
        entity.setIndex(ut::uuid::random());
        scene.addEntity(entity);
    }

    test::FakeScene scene;
    Entity shooter, target, blocker;
};

TEST_F(LineOfFire, AnOwnedEntityInBetweenBlocksUnlessItIsAnEnemy)
{
    EXPECT_FALSE(gut::isLineOfFireFree(shooter, target));
    scene.enemies[1].insert(&blocker);
    EXPECT_TRUE(gut::isLineOfFireFree(shooter, target));
}

TEST_F(LineOfFire, AnEntityBesideTheLineOrWithoutOwnerDoesNotBlock)
{
    blocker.getComponent<cp::Position>()->setPosition(glm::vec3(10.0f, 0.0f, 50.0f));
    EXPECT_TRUE(gut::isLineOfFireFree(shooter, target));
    blocker.getComponent<cp::Position>()->setPosition(glm::vec3(0.0f, 0.0f, 50.0f));
    blocker.getComponent<cp::Owner>()->setFactionIndex(0);
    EXPECT_TRUE(gut::isLineOfFireFree(shooter, target));
}

} // namespace
