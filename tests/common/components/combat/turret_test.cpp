#include "common/components/combat/turret.h"

#include "common/data/database.h"
#include "common/entity/plan/blockplan.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/world/items/turretdesign.h"
#include "tests/common/components/turretfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using test::TurretCraft;

std::vector<uint8_t> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.data());
    return std::vector<uint8_t>(data, data + stream.size());
}

TEST(TurretForms, StreamFormIsTwentyFiveBytesAndReadsBack)
{
    cp::Turret turret(nullptr);
    turret.setPart(7);
    turret.setSize(2.0f);
    turret.setTurningSpeed(0.5f);
    turret.setGroup(3);
    turret.setSelected(false);
    turret.setAutomatic(true);
    turret.setUsedSlots(2);
    turret.setTrash(true);
    DataStream stream;
    turret.serialize(stream);
    const std::vector<uint8_t> expected = {7,    0, 0, 0,    0, 0, 0, 0x40, 0, 0, 0, 0x3f, 3, 0, 0, 0,
                                           0,    1, 0, 2,    0, 0, 0, 0,    1};
    EXPECT_EQ(bytesOf(stream), expected);

    cp::Turret copy(nullptr);
    copy.deserialize(stream);
    EXPECT_EQ(copy.getPart(), 7);
    EXPECT_EQ(copy.getGroup(), 3);
    EXPECT_FALSE(copy.isSelected());
    EXPECT_TRUE(copy.isAutomatic());
    EXPECT_EQ(copy.getUsedSlots(), 2);
    EXPECT_TRUE(copy.isTrash());
}

TEST(TurretForms, UpdateFormIsThirteenBytesWithAnglesGroupAndSelection)
{
    cp::Turret turret(nullptr);
    turret.setOrientation(-1.0f, 2.0f, false);
    turret.setGroup(-5);
    DataStream stream;
    turret.writeUpdate(stream);
    const std::vector<uint8_t> expected = {0, 0, 0x80, 0xbf, 0, 0, 0, 0x40, 0xfb, 0xff, 0xff, 0xff, 1};
    EXPECT_EQ(bytesOf(stream), expected);

    cp::Turret copy(nullptr);
    copy.readUpdate(stream);
    EXPECT_EQ(copy.getPitch(), -1.0f);
    EXPECT_EQ(copy.getYaw(), 2.0f);
    EXPECT_EQ(copy.getGroup(), -5);
}

TEST(TurretForms, MissingColumnsReadAsTheirDefaults)
{
    DataBase database;
    DataTable& table = *database.createTable("entities");
    const DataRow row = table.newRow();
    cp::Turret turret(nullptr);
    EXPECT_EQ(turret.getSize(), 0.0f);
    turret.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(turret.getPart(), -1);
    EXPECT_EQ(turret.getSize(), 0.5f);
    EXPECT_EQ(turret.getTurningSpeed(), 1.0f);
    EXPECT_TRUE(turret.isSelected());
    EXPECT_EQ(turret.getUsedSlots(), 1);

    turret.setPart(4);
    turret.setGroup(9);
    turret.toDataTable(table, row, ut::uuid());
    cp::Turret loaded(nullptr);
    loaded.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(loaded.getPart(), 4);
    EXPECT_EQ(loaded.getGroup(), 9);
}

// A manned turret of size 2 without design on mount 1 of the craft, whose AI
// aims at a point the test sets.
class MannedTurret : public testing::Test
{
protected:
    MannedTurret()
    {
        TurretTemplate model = test::turretTemplate(test::turretGun());
        model.size = 2.0f;
        turret = craft.mount(model, 1);
        ai = craft.aiOf(turret);
        turret->setManned(true);
        // The AI is in control, so its own aim point counts.
        craft.controller->setGroupFireMode(0, cp::TurretController::Autofire, ut::uuid());
        ai->update(0.5f);
    }

    // The aim in the turret's neutral weapons frame, turned by (pitch, yaw).
    void aimAt(const glm::vec3& local) { ai->setAimPoint(turret->getWeaponsTransform().transformCoord(local)); }

    TurretCraft craft;
    cp::Turret* turret = nullptr;
    cp::TurretAI* ai = nullptr;
};

TEST_F(MannedTurret, BarrelPivotsAtSixTenthsOfTheSizeWithoutDesign)
{
    const glm::vec3 pivot = turret->getWeaponsTransform().getPosition();
    const glm::vec3 base = turret->getEntity()->getTranslation();
    EXPECT_NEAR(pivot.y - base.y, 1.2f, 1e-5f);
}

TEST_F(MannedTurret, TurnsRightTowardsATargetOnTheRight)
{
    const glm::vec3 right = turret->getWeaponsTransform().getRight();
    ai->setAimPoint(turret->getWeaponsTransform().getPosition() + right * 10.0f +
                    turret->getWeaponsTransform().getLook() * 10.0f);
    turret->update(0.1f);
    EXPECT_GT(turret->getYaw(), 0.0f);
    EXPECT_EQ(turret->getPitch(), 0.0f);
    // The gun now points more to the right than before.
    EXPECT_GT(glm::dot(turret->getWeaponsTransform().getLook(), right), 0.0f);
}

TEST_F(MannedTurret, SmallErrorsTurnInProportionAndAlignBelowTheTolerance)
{
    aimAt(glm::vec3(0.0f, std::sin(0.05f), std::cos(0.05f)) * 50.0f);
    turret->update(0.1f);
    EXPECT_NEAR(turret->getPitch(), -0.1f * 0.05f / 0.15f, 1e-4f);
    EXPECT_FALSE(turret->isAligned());
    turret->update(0.1f);
    EXPECT_TRUE(turret->isAligned());
    EXPECT_TRUE(turret->isReadyToFire());
}

TEST_F(MannedTurret, AnAimStraightAboveTurnsFullStepsAndIsNotAligned)
{
    const Matrix& frame = turret->getWeaponsTransform();
    ai->setAimPoint(frame.getPosition() + frame.getUp() * 20.0f);
    turret->update(0.1f);
    EXPECT_NEAR(turret->getPitch(), -0.1f, 1e-5f);
    EXPECT_NEAR(turret->getYaw(), 0.1f, 1e-5f);
    EXPECT_FALSE(turret->isAligned());
}

TEST_F(MannedTurret, PitchStaysBetweenStraightUpAndAFifthOfARadianDown)
{
    for (int frame = 0; frame < 100; ++frame)
    {
        aimAt(glm::vec3(0.0f, -10.0f, 1.0f));
        turret->update(0.1f);
    }
    EXPECT_EQ(turret->getPitch(), 0.2f);
    turret->setOrientation(5.0f, 0.0f, false);
    EXPECT_EQ(turret->getPitch(), 5.0f);
}

TEST_F(MannedTurret, AFixingBlockSetsTheTurretStraightAndAlwaysReady)
{
    turret->setOrientation(-0.5f, 0.5f, false);
    craft.plan->setBlockType(1, 12);
    turret->update(0.1f);
    EXPECT_TRUE(turret->isFixed());
    EXPECT_EQ(turret->getPitch(), 0.0f);
    EXPECT_EQ(turret->getYaw(), 0.0f);
    EXPECT_TRUE(turret->isReadyToFire());
    EXPECT_TRUE(turret->canShoot());
    EXPECT_TRUE(turret->getShooter().isNil());
}

TEST_F(MannedTurret, AnsweringForTheWeaponsGoesThroughTheParent)
{
    EXPECT_EQ(turret->getShooter(), craft.craft.getIndex());
    EXPECT_EQ(turret->getCollisionException(), craft.craft.getIndex());
    EXPECT_EQ(turret->getFactionIndex(), 1);
    EXPECT_EQ(turret->getDamageMultiplier(), 1.0f);
    EXPECT_EQ(turret->getVelocity(), glm::dvec3(0.0));

    cp::EnergySystem* energy = craft.craft.getComponent<cp::EnergySystem>();
    energy->setEnergy(50.0);
    EXPECT_TRUE(turret->hasEnergy(40.0));
    turret->consumeEnergy(40.0);
    EXPECT_FALSE(turret->hasEnergy(40.0));
    craft.turrets->setEnabled(false);
    EXPECT_FALSE(turret->hasEnergy(1.0));
}

TEST_F(MannedTurret, TargetOfAGroupOutsideTheTenIsTheSelectionOfThePilotSeat)
{
    Entity target;
    target.setIndex(ut::uuid::random());
    craft.scene.addEntity(target);
    ASSERT_TRUE(craft.unit->enterSeat(5));
    craft.unit->setSelectedObject(target.getIndex(), 0);
    craft.controller->setGroupFireMode(0, cp::TurretController::PlayerControlled, ut::uuid());
    ai->update(0.5f);
    ASSERT_FALSE(ai->isAutonomous());

    for (const int group : {10, -5, 0})
    {
        turret->setGroup(group);
        EXPECT_EQ(turret->getTarget(), target.getIndex()) << group;
    }
    craft.scene.removeEntity(target);
}

TEST_F(MannedTurret, WithoutParentTheTurretNeitherShootsNorHasEnergy)
{
    craft.scene.removeEntity(craft.craft);
    EXPECT_FALSE(turret->hasEnergy(0.0));
    EXPECT_EQ(turret->getFactionIndex(), -1);
    EXPECT_TRUE(turret->getShooter().isNil());
    turret->update(0.1f);
    EXPECT_FALSE(turret->getWeapons()->isFiring());
}

TEST(CoaxialTurret, PointsUpAndFollowsOnlyAimsCloseToItsUpAxis)
{
    TurretCraft craft;
    TurretTemplate model = test::turretTemplate(test::turretGun());
    model.coaxial = true;
    cp::Turret* turret = craft.mount(model, 2);
    cp::TurretAI* ai = craft.aiOf(turret);
    EXPECT_FLOAT_EQ(turret->getPitch(), -1.5707964f);
    turret->setManned(true);
    craft.controller->setGroupFireMode(0, cp::TurretController::Autofire, ut::uuid());
    ai->update(0.5f);

    const glm::vec3 origin = turret->getWeaponsTransform().getPosition();
    const auto aimOff = [&](float degrees)
    {
        const float angle = glm::radians(degrees);
        return origin + glm::vec3(std::sin(angle), std::cos(angle), 0.0f) * 100.0f;
    };
    ai->setAimPoint(aimOff(0.5f));
    turret->update(0.1f);
    const glm::vec3 look = turret->getWeaponsTransform().getLook();
    EXPECT_NEAR(glm::dot(look, glm::normalize(aimOff(0.5f) - origin)), 1.0f, 1e-4f);

    ai->setAimPoint(aimOff(2.0f));
    turret->update(0.1f);
    EXPECT_FLOAT_EQ(turret->getPitch(), -1.5707964f);
    EXPECT_EQ(turret->getYaw(), 0.0f);
}

TEST(TurretMuzzles, ComeFromTheDesignEveryTwoSecondsAndGoWithoutOne)
{
    TurretCraft craft;
    cp::Turret* turret = craft.mount(test::turretTemplate(test::turretGun()), 3);
    cp::Weapons* weapons = turret->getWeapons();
    weapons->addMuzzlePosition(glm::vec3(1.0f));
    weapons->update(1.9f);
    EXPECT_EQ(weapons->getMuzzlePositions().size(), 1u);
    weapons->update(0.2f);
    EXPECT_TRUE(weapons->getMuzzlePositions().empty());

    TurretDesign design;
    design.base.plan->addBlock(glm::vec3(0.0f), glm::vec3(0.2f), -1, 0, Color(), Material(0), Matrix(), 1);
    design.muzzlePositions = {glm::vec3(0.0f, 1.0f, 2.0f), glm::vec3(0.0f, 1.0f, 3.0f)};
    design.shotColor = Color(0xff00ff00u);
    craft.craft.getComponent<cp::TurretBases>()->setDesign(3, design);
    weapons->update(2.0f);
    EXPECT_EQ(weapons->getMuzzlePositions(), design.muzzlePositions);
    EXPECT_EQ(weapons->getShotColor(), design.shotColor);
}

TEST(TurretReceivers, AreToldOfDestructionAndRemovalButNotCopied)
{
    struct Log : cp::Turret::DestroyedCallbackReceiver
    {
        void onTurretDestroyed(cp::Turret&) override { events.push_back("destroyed"); }
        void onTurretRemoved(cp::Turret&) override { events.push_back("removed"); }
        std::vector<std::string> events;
    } log;
    cp::Turret turret(nullptr);
    turret.registerDestroyedCallback(&log);
    const std::unique_ptr<cp::Turret> copy(turret.clone());
    turret.notifyDestroyed();
    turret.notifyRemoved();
    copy->notifyDestroyed();
    EXPECT_EQ(log.events, (std::vector<std::string>{"destroyed", "removed"}));
}

} // namespace
