#include "common/components/combat/recoilapplyer.h"

#include "common/components/spatial/parententity.h"
#include "common/components/spatial/physics.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/plan/plan.h"
#include "tests/common/components/weaponsfixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(RecoilApplyerTest, AShotPushesTheFiringCraftBack)
{
    test::FakeScene scene;
    Entity entity;
    entity.addComponent(cp::Plan::Type);
    entity.addComponent(cp::Position::Type);
    auto* velocity = static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type));
    auto* physics = static_cast<cp::Physics*>(entity.addComponent(cp::Physics::Type));
    auto* weapons = static_cast<cp::Weapons*>(entity.addComponent(cp::Weapons::Type));
    entity.addComponent(cp::RecoilApplyer::Type);
    scene.addEntity(entity);
    entity.initialize();
    test::FakeWeaponsHolder holder;
    weapons->setHolder(&holder);
    BlockStatistics::Entry block;
    block.statistics.mass = 4.0;
    block.size = glm::vec3(1.0f);
    physics->applyPlanStatistics(std::make_shared<const BlockStatistics>(std::vector<BlockStatistics::Entry>{block}));

    Weapon weapon = test::gun(1.0f);
    weapon.recoil = 2.0f;
    weapons->addWeapon(weapon);
    weapons->setFiring(true);
    weapons->update(0.1f);
    ASSERT_EQ(scene.shots.size(), 1u);
    const glm::dvec3 pushed = velocity->getVelocity();
    // Impulse 2 against the shot (which flies along +z) on a mass of 4.
    EXPECT_DOUBLE_EQ(pushed.z, -0.5);
    EXPECT_EQ(pushed.x, 0.0);
}

TEST(RecoilApplyerTest, ALinkWithoutWeaponsIsRefused)
{
    Entity turret;
    turret.addComponent(cp::ParentEntity::Type);
    turret.addComponent(cp::RecoilApplyer::Type);
    try
    {
        turret.initialize();
        ADD_FAILURE() << "a parent link without weapons must be refused";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component Weapons not found");
    }

    Entity floating;
    floating.addComponent(cp::RecoilApplyer::Type);
    EXPECT_NO_THROW(floating.initialize());
}

} // namespace
