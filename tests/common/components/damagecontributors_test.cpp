#include "common/components/damagecontributors.h"

#include "common/components/durability.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

class DamageContributorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        hull = static_cast<cp::Durability*>(target.addComponent(cp::Durability::Type));
        contributors = static_cast<cp::DamageContributors*>(target.addComponent(cp::DamageContributors::Type));
        pirate.setIndex(ut::uuid(1, 1));
        static_cast<cp::Owner*>(pirate.addComponent(cp::Owner::Type))->setFactionIndex(7);
        stray.setIndex(ut::uuid(2, 2));
        scene.addEntity(target);
        scene.addEntity(pirate);
        scene.addEntity(stray);
        target.initialize();
        hull->setMaxDurability(1000.0);
    }

    test::FakeScene scene;
    Entity target;
    Entity pirate;
    Entity stray;
    cp::Durability* hull = nullptr;
    cp::DamageContributors* contributors = nullptr;
};

TEST_F(DamageContributorsTest, IgnoresHitsThatCannotBeTracedToAFaction)
{
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
    contributors->addDamage(pirate.getIndex(), 0.0);
    contributors->addDamage(pirate.getIndex(), -5.0);
    contributors->addDamage(ut::uuid(8, 8), 5.0);
    EXPECT_TRUE(contributors->getLastAttacker().isNil());
    EXPECT_TRUE(contributors->getDamageContributors().empty());

    // Without owner only the last attacker is kept.
    contributors->addDamage(stray.getIndex(), 5.0);
    EXPECT_EQ(contributors->getLastAttacker(), stray.getIndex());
    EXPECT_TRUE(contributors->getDamageContributors().empty());
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
}

TEST_F(DamageContributorsTest, HullHitsListTheFactionUntilItIsIdleForMoreThanFiveMinutes)
{
    hull->inflictDamage(10.0, DamageSource::Weaponry, DamageType::Physical, pirate.getIndex());
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    EXPECT_EQ(contributors->getLastAttacker(), pirate.getIndex());
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 0.0f);

    scene.advance(5.0);
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 5.0f);
    scene.advance(294.0);
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    scene.advance(10.0);
    EXPECT_TRUE(contributors->getDamageContributors().empty());
    EXPECT_TRUE(std::isinf(contributors->getTimeSinceLastDamage()));
}

TEST_F(DamageContributorsTest, ChangingScenesForgetsTheAttackerButKeepsTheFactions)
{
    contributors->addDamage(pirate.getIndex(), 3.0);
    test::FakeScene next;
    scene.removeEntity(target);
    next.addEntity(target);
    EXPECT_TRUE(contributors->getLastAttacker().isNil());
    EXPECT_EQ(contributors->getDamageContributors(), std::set<int32_t>{7});
    // The timers go on in the new scene.
    next.advance(5.0);
    EXPECT_EQ(contributors->getTimeSinceLastDamage(), 5.0f);
}

} // namespace
