#include "common/components/combat/turrets.h"

#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/world/items/turretdesign.h"
#include "tests/common/components/turretfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{

using test::TurretCraft;
using test::turretTemplate;

class TurretsOfACraft : public testing::Test
{
protected:
    TurretTemplate armed(int slots = 1) { return turretTemplate(test::turretGun(), slots); }
    TurretTemplate unarmed() { return turretTemplate(test::miningGun()); }
    TurretTemplate unknownKind() { return TurretTemplate(); }

    std::vector<bool> manned()
    {
        craft.turrets->update(0.05f);
        std::vector<bool> result;
        for (const cp::Turret* turret : craft.turrets->getTurrets())
            result.push_back(turret->isManned());
        return result;
    }

    TurretCraft craft;
};

TEST_F(TurretsOfACraft, AFreshCraftHasOneSlotOfEachKind)
{
    EXPECT_EQ(craft.turrets->getAllowedArmedTurrets(), 1);
    EXPECT_EQ(craft.turrets->getAllowedUnarmedTurrets(), 1);
    EXPECT_EQ(craft.turrets->getAllowedArbitraryTurrets(), 1);

    craft.mount(armed(), 1);
    craft.mount(unarmed(), 2);
    EXPECT_EQ(manned(), (std::vector<bool>{true, true}));
    craft.mount(armed(), 3);
    EXPECT_EQ(manned(), (std::vector<bool>{true, true, true}));
    craft.mount(armed(), 4);
    const std::vector<bool> four = manned();
    EXPECT_EQ(std::count(four.begin(), four.end(), false), 1);
    EXPECT_EQ(craft.turrets->getNumArmedTurrets(), 3);
    EXPECT_EQ(craft.turrets->countUnarmedTurrets(), 1);
}

TEST_F(TurretsOfACraft, AWideArmedTurretUsesItsOwnAndTheArbitrarySlot)
{
    craft.mount(armed(2), 1);
    EXPECT_EQ(manned(), (std::vector<bool>{true}));
    EXPECT_EQ(craft.turrets->getFreeArmedTurrets(), 0);
    EXPECT_EQ(craft.turrets->getFreeArbitraryTurrets(), 0);
    EXPECT_EQ(craft.turrets->getFreeUnarmedTurrets(), 1);
    EXPECT_FALSE(craft.turrets->isTurretAllowed(armed()));
    EXPECT_TRUE(craft.turrets->isTurretAllowed(unarmed()));
    EXPECT_TRUE(craft.turrets->canReplaceTurret(armed(2), armed(2)));
}

TEST_F(TurretsOfACraft, FreeSlotsForAGivenUse)
{
    struct Case
    {
        int usedArmed, usedUnarmed, freeArmed, freeUnarmed;
    };
    const Case cases[] = {{3, 0, 0, 1}, {0, 0, 2, 2}, {1, 1, 1, 1}, {0, 3, 1, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(craft.turrets->getFreeArmedTurrets(c.usedArmed, c.usedUnarmed), c.freeArmed) << c.usedArmed;
        EXPECT_EQ(craft.turrets->getFreeUnarmedTurrets(c.usedArmed, c.usedUnarmed), c.freeUnarmed) << c.usedArmed;
    }
    EXPECT_EQ(craft.turrets->getFreeArbitraryTurrets(false), 1);
}

TEST_F(TurretsOfACraft, HugeSlotCountsNeitherOverflowNorFitEverything)
{
    craft.craft.getComponent<cp::StatsBonuses>()->addAbsoluteBias(17, nullptr, 1e30f);
    craft.mount(armed(std::numeric_limits<int32_t>::max()), 1);
    craft.mount(armed(std::numeric_limits<int32_t>::max()), 2);
    EXPECT_EQ(craft.turrets->getNumArmedTurrets(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(craft.turrets->getFreeArmedTurrets(), 0);
    EXPECT_EQ(craft.turrets->getFreeArmedTurrets(std::numeric_limits<int32_t>::min(), 0),
              std::numeric_limits<int32_t>::max());
    const std::vector<bool> flags = manned();
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 1);
}

TEST_F(TurretsOfACraft, ATurretOfNoKindServesOnlyAnAIFaction)
{
    EXPECT_FALSE(craft.turrets->isTurretAllowed(unknownKind()));
    craft.mount(unknownKind(), 1);
    EXPECT_EQ(manned(), (std::vector<bool>{false}));

    craft.craft.getComponent<cp::Owner>()->setFactionIndex(2);
    for (int part = 2; part <= 4; ++part)
        craft.mount(armed(), part);
    EXPECT_EQ(manned(), (std::vector<bool>(4, true)));
}

TEST_F(TurretsOfACraft, BonusesMakeTheAllowancesTruncatedAndNeverNegative)
{
    auto* bonuses = craft.craft.getComponent<cp::StatsBonuses>();
    bonuses->addAbsoluteBias(17, nullptr, -1.5f);
    bonuses->addAbsoluteBias(19, nullptr, 1.9f);
    bonuses->addAbsoluteBias(18, nullptr, 1e30f);
    EXPECT_EQ(craft.turrets->getAllowedArbitraryTurrets(), 0);
    EXPECT_EQ(craft.turrets->getAllowedArmedTurrets(), 2);
    EXPECT_EQ(craft.turrets->getAllowedUnarmedTurrets(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(craft.turrets->getAllowedArmedTurrets(false), 1);
}

TEST_F(TurretsOfACraft, TurretsWithoutTheirCrewStayUnmanned)
{
    TurretTemplate gunnerTurret = armed();
    gunnerTurret.crew->add(1, cp::Crew::CrewMan(CrewProfession::Gunner));
    craft.mount(gunnerTurret, 1);
    EXPECT_EQ(manned(), (std::vector<bool>{false}));

    craft.craft.getComponent<cp::Crew>()->add(1, cp::Crew::CrewMan(CrewProfession::Gunner));
    EXPECT_EQ(manned(), (std::vector<bool>{true}));
    // A second gunner turret finds no gunner left for it.
    craft.mount(gunnerTurret, 2);
    EXPECT_EQ(manned(), (std::vector<bool>{true, false}));
}

TEST_F(TurretsOfACraft, GroupZeroIsAlwaysSelectedAndGroupsOutsideTheTenNever)
{
    struct Case
    {
        int group;
        bool selected;
    };
    const Case cases[] = {{0, true}, {3, false}, {4, true}, {10, false}, {-1, false}, {-5, false}};
    int part = 1;
    std::vector<cp::Turret*> mounted;
    for (const Case& c : cases)
    {
        mounted.push_back(craft.mount(armed(), part));
        mounted.back()->setGroup(c.group);
        part = part % 4 + 1;
    }
    craft.unit->activeWeaponGroups.reset();
    craft.unit->activeWeaponGroups.set(4);
    craft.turrets->update(0.05f);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mounted[i]->isSelected(), cases[i].selected) << cases[i].group;
}

struct ListLog : cp::Turrets::AddedCallbackReceiver,
                 cp::Turrets::RemovedCallbackReceiver,
                 cp::Turrets::DestroyedCallbackReceiver
{
    void onTurretAdded(cp::Turrets*, cp::Turret*) override { events.push_back("added"); }
    void onTurretLeft(cp::Turrets*, cp::Turret*) override { events.push_back("left"); }
    void onTurretDetached(cp::Turrets*, cp::Turret*) override { events.push_back("detached"); }
    void onCraftTurretDestroyed(cp::Turrets*, cp::Turret*) override { events.push_back("destroyed"); }
    std::vector<std::string> events;
};

TEST_F(TurretsOfACraft, RegistersAChildOnceAndAlwaysTellsOfLeaving)
{
    ListLog log;
    craft.turrets->addAddedReceiver(&log);
    craft.turrets->addRemovedReceiver(&log);
    cp::Turret* turret = craft.mount(armed(), 1);
    craft.turrets->registerTurret(*turret->getEntity());
    EXPECT_EQ(craft.turrets->getTurrets().size(), 1u);
    craft.turrets->unregisterTurret(*turret->getEntity());
    craft.turrets->unregisterTurret(*turret->getEntity());
    EXPECT_TRUE(craft.turrets->getTurrets().empty());
    EXPECT_EQ(log.events, (std::vector<std::string>{"added", "left", "left"}));
}

TEST_F(TurretsOfACraft, ListIsSortedByEntityIndex)
{
    for (int part = 1; part <= 4; ++part)
        craft.mount(armed(), part);
    const auto& listed = craft.turrets->getTurrets();
    for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_LT(listed[i - 1]->getEntity()->getIndex(), listed[i]->getEntity()->getIndex());
}

TEST_F(TurretsOfACraft, ALostMountDestroysAfterDamageAndDetachesAfterBuilding)
{
    ListLog log;
    craft.turrets->addRemovedReceiver(&log);
    craft.turrets->addDestroyedReceiver(&log);
    cp::Turret* kept = craft.mount(armed(), 1);
    cp::Turret* lost = craft.mount(armed(), 2);
    lost->setPart(99);

    craft.turrets->onPlanStatisticsReady(*craft.plan, cp::PlanStatsWorkPacket(craft.plan->getPlan(), false, false));
    EXPECT_EQ(log.events, (std::vector<std::string>{"destroyed"}));
    ASSERT_EQ(craft.scene.deletions.size(), 1u);
    EXPECT_EQ(craft.scene.deletions[0].first, lost->getEntity());

    // Already set for deletion: not looked at again.
    craft.turrets->onPlanStatisticsReady(*craft.plan, cp::PlanStatsWorkPacket(craft.plan->getPlan(), false, true));
    EXPECT_EQ(log.events.size(), 1u);

    kept->setPart(98);
    craft.turrets->onPlanStatisticsReady(*craft.plan, cp::PlanStatsWorkPacket(craft.plan->getPlan(), false, true));
    EXPECT_EQ(log.events, (std::vector<std::string>{"destroyed", "detached"}));
}

TEST_F(TurretsOfACraft, AWeakerMountThanTheWeaponsIsInvalid)
{
    TurretTemplate avorion = armed();
    avorion.weapons->getWeapon(0)->material = Material(6);
    avorion.weapons->updateSummary();
    cp::Turret* turret = craft.mount(avorion, 1);
    craft.plan->setBlockMaterial(1, Material(2));
    craft.turrets->onPlanStatisticsReady(*craft.plan, cp::PlanStatsWorkPacket(craft.plan->getPlan(), false, false));
    ASSERT_EQ(craft.scene.deletions.size(), 1u);
    EXPECT_EQ(craft.scene.deletions[0].first, turret->getEntity());
}

TEST_F(TurretsOfACraft, TheCraftsDestructionTakesEveryTurret)
{
    const Entity* first = craft.mount(armed(), 1)->getEntity();
    const Entity* second = craft.mount(armed(), 2)->getEntity();
    auto* hull = craft.craft.getComponent<cp::Durability>();
    hull->setMaxDurability(10.0);
    hull->setDurability(10.0);
    hull->inflictDamage(20.0, DamageSource(), DamageType(), ut::uuid());
    EXPECT_TRUE(craft.scene.isSetForDeletion(first));
    EXPECT_TRUE(craft.scene.isSetForDeletion(second));
}

TEST_F(TurretsOfACraft, NewTurretsTakeTheCraftsValuesAndFollowItsOwner)
{
    TurretTemplate model = armed();
    model.turningSpeed = 2.5f;
    cp::Turret* turret = craft.mount(model, 3);
    Entity* entity = turret->getEntity();
    EXPECT_EQ(entity->getParent(), &craft.craft);
    EXPECT_EQ(turret->getPart(), 3);
    EXPECT_EQ(turret->getTurningSpeed(), 2.5f);
    EXPECT_EQ(entity->getFactionIndex(), 1);
    EXPECT_EQ(craft.scene.created.size(), 1u);

    craft.craft.getComponent<cp::Owner>()->setFactionIndex(2);
    EXPECT_EQ(entity->getFactionIndex(), 2);
    EXPECT_TRUE(craft.scene.getEntitiesByFaction(2).contains(entity));
}

TEST_F(TurretsOfACraft, OutsideAnySceneNoTurretIsMade)
{
    Entity loose;
    for (const int type : {cp::Plan::Type, cp::Durability::Type, cp::Children::Type, cp::Owner::Type,
                           cp::Turrets::Type})
        loose.addComponent(type);
    loose.initialize();
    EXPECT_EQ(loose.getComponent<cp::Turrets>()->addTurret(armed(), Matrix(), 1), nullptr);
}

TEST_F(TurretsOfACraft, ADesignByTurretIndexGoesToTheTurretsBase)
{
    cp::Turret* turret = craft.mount(armed(), 2);
    TurretDesign design;
    design.size = 3.0f;
    design.base.plan->addBlock(glm::vec3(0.0f), glm::vec3(0.2f), -1, 0, Color(), Material(0), Matrix(), 1);
    auto* bases = craft.craft.getComponent<cp::TurretBases>();
    bases->setDesign(ut::uuid::random(), design);
    EXPECT_TRUE(bases->getDesign(2)->empty());
    bases->setDesign(turret->getEntity()->getIndex(), design);
    EXPECT_EQ(bases->getDesign(2)->size, 3.0f);
    EXPECT_EQ(turret->getEffectiveSize(), 3.0f);
    bases->setDesign(turret->getEntity()->getIndex(), TurretDesign());
    EXPECT_TRUE(bases->getDesign(2)->empty());
}

TEST_F(TurretsOfACraft, ADesignByTurretIndexNeedsTheCraftsTurrets)
{
    cp::TurretBases record(nullptr);
    EXPECT_THROW(record.setDesign(ut::uuid::random(), TurretDesign()), std::runtime_error);
    Entity craftWithoutTurrets;
    auto* bases = static_cast<cp::TurretBases*>(craftWithoutTurrets.addComponent(cp::TurretBases::Type));
    EXPECT_THROW(bases->setDesign(ut::uuid::random(), TurretDesign()), std::runtime_error);
}

TEST_F(TurretsOfACraft, MaxTurretReachIsTheLargestWeaponsReach)
{
    EXPECT_EQ(craft.craft.getMaxTurretReach(), 0.0f);
    craft.mount(armed(), 1);
    TurretTemplate longer = armed();
    longer.weapons->getWeapon(0)->reach = 300.0f;
    longer.weapons->updateSummary();
    craft.mount(longer, 2);
    EXPECT_EQ(craft.craft.getMaxTurretReach(), 300.0f);
}

} // namespace
