#include "common/world/items/turrettemplate.h"

#include "common/components/combat/turret.h"
#include "common/components/combat/weapons.h"
#include "common/components/crew/crew.h"
#include "common/components/spatial/spatialcomponents.h"
#include "common/components/systems/shipsystemcomponents.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "tests/support/model/scriptcallbackstandin.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

class TurretTemplates : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerSpatialComponents();
        registerShipSystemComponents();
        test::registerScriptCallbackStandIn();
    }

    static TurretTemplate withOneGun()
    {
        TurretTemplate turret;
        Weapon weapon;
        weapon.reach = 250.0f;
        turret.weapons->addWeapon(weapon);
        turret.crew->add(2, cp::Crew::CrewMan(CrewProfession::Gunner));
        turret.size = 1.5f;
        turret.turningSpeed = 2.0f;
        turret.coaxial = true;
        turret.slots = 3;
        turret.favorite = true;
        return turret;
    }
};

TEST_F(TurretTemplates, ADefaultTemplateIsASmallEmptyOneSlotTurret)
{
    const TurretTemplate turret;
    EXPECT_EQ(turret.size, 0.5f);
    EXPECT_EQ(turret.turningSpeed, 1.0f);
    EXPECT_FALSE(turret.automatic);
    EXPECT_FALSE(turret.coaxial);
    EXPECT_EQ(turret.slots, 1);
    ASSERT_TRUE(turret.weapons && turret.crew);
    EXPECT_EQ(turret.weapons->getNumWeapons(), 0u);
    EXPECT_EQ(turret.crew->getSize(), 0);
}

TEST_F(TurretTemplates, CopiesOwnTheirWeaponsAndCrew)
{
    const TurretTemplate original = withOneGun();
    TurretTemplate copy(original);
    EXPECT_NE(copy.weapons, original.weapons);
    EXPECT_NE(copy.crew, original.crew);
    copy.weapons->addWeapon(Weapon());
    EXPECT_EQ(original.weapons->getNumWeapons(), 1u);

    TurretTemplate assigned;
    assigned = original;
    EXPECT_EQ(assigned.slots, 3);
    EXPECT_TRUE(assigned.favorite);
    EXPECT_NE(assigned.weapons, original.weapons);

    TurretTemplate moved(std::move(copy));
    EXPECT_EQ(moved.weapons->getNumWeapons(), 2u);
    EXPECT_FALSE(copy.weapons);
}

TEST_F(TurretTemplates, MoveAssignmentExchangesTheComponentsAndKeepsTheItemFlags)
{
    TurretTemplate target;
    target.trash = true;
    const auto oldWeapons = target.weapons;
    TurretTemplate source = withOneGun();
    const auto sourceWeapons = source.weapons;
    target = std::move(source);
    EXPECT_EQ(target.weapons, sourceWeapons);
    EXPECT_EQ(source.weapons, oldWeapons);
    EXPECT_TRUE(target.trash);
    EXPECT_FALSE(target.favorite);
    EXPECT_EQ(target.slots, 3);
}

TEST_F(TurretTemplates, DescribeATurretEntityAndComeBackFromIt)
{
    const TurretTemplate turret = withOneGun();
    const TurretDescriptor descriptor = turret.makeDescriptor();
    EXPECT_EQ(descriptor.getComponents().size(), 11u);
    const auto* weapons = descriptor.getComponent<cp::Weapons>();
    EXPECT_NE(weapons, turret.weapons.get());
    EXPECT_EQ(weapons->getSummary().reach, 250.0f);
    EXPECT_EQ(descriptor.getComponent<cp::Crew>()->getSize(), 2);
    const auto* component = descriptor.getComponent<cp::Turret>();
    EXPECT_EQ(component->getSize(), 1.5f);
    EXPECT_EQ(component->getTurningSpeed(), 2.0f);
    EXPECT_TRUE(component->isCoaxial());
    EXPECT_EQ(component->getUsedSlots(), 3);
    EXPECT_TRUE(component->isFavorite());

    Entity entity;
    entity.assignFromDescriptor(descriptor);
    const TurretTemplate back(entity);
    EXPECT_EQ(back.size, 1.5f);
    EXPECT_EQ(back.slots, 3);
    EXPECT_TRUE(back.coaxial);
    EXPECT_TRUE(back.favorite);
    EXPECT_EQ(back.weapons->getNumWeapons(), 1u);
    EXPECT_EQ(back.crew->getNumMembers(cp::Crew::CrewMan(CrewProfession::Gunner)), 2);
    EXPECT_NE(back.weapons.get(), entity.getComponent<cp::Weapons>());
}

TEST_F(TurretTemplates, AnEntityWithoutTurretMakesNoTemplate)
{
    Entity entity;
    entity.addComponent(cp::Weapons::Type);
    EXPECT_THROW(TurretTemplate{entity}, std::runtime_error);
}

} // namespace
