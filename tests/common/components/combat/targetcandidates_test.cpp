#include "common/components/combat/targetcandidates.h"

#include "common/components/combat/torpedo.h"
#include "common/components/combat/torpedoai.h"

#include "tests/common/components/turretfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using test::Thing;
using test::TurretCraft;

// A turret on mount 1 of the craft, up axis +y, and things around it.
class Candidates : public testing::Test
{
protected:
    Candidates()
    {
        turret = craft.mount(test::turretTemplate(test::turretGun()), 1)->getEntity();
        origin = turret->getTranslation();
    }

    Entity& thing(const glm::vec3& offset, int faction = 2, int entityType = 1)
    {
        things.push_back(std::make_unique<Thing>(craft.scene, origin + offset, faction, entityType));
        things.back()->enter();
        return things.back()->entity;
    }

    std::vector<int32_t> kinds(const std::vector<TargetCandidate>& candidates)
    {
        std::vector<int32_t> result;
        for (const TargetCandidate& candidate : candidates)
            result.push_back(candidate.kind);
        return result;
    }

    TurretCraft craft;
    Entity* turret = nullptr;
    glm::vec3 origin;
    std::vector<std::unique_ptr<Thing>> things;
};

TEST_F(Candidates, AngleClassesFollowTheCosineWithStrictBounds)
{
    const float cosines[] = {0.86f, 0.85f, 0.71f, 0.7f, 0.5f, 0.49f};
    const int32_t classes[] = {0, 1, 1, 2, 3, 3};
    for (size_t i = 0; i < std::size(cosines); ++i)
        EXPECT_EQ(targetcandidates::angleClass(cosines[i]), classes[i]) << cosines[i];
}

TEST_F(Candidates, EnemiesInFrontAndWithinRangeOnly)
{
    std::vector<Entity*> enemies = {&thing({0.0f, 100.0f, 0.0f}), &thing({0.0f, 100.01f, 0.0f}),
                                    &thing({0.0f, -1.0f, 0.0f}), &thing({60.0f, 0.0f, 0.0f})};
    std::vector<TargetCandidate> candidates;
    collectEnemies(enemies, *turret, 100.0f, candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].entity, enemies[0]);
    EXPECT_EQ(candidates[0].rank, 0);
    // Exactly on the base plane counts as in front.
    EXPECT_EQ(candidates[1].entity, enemies[3]);
    EXPECT_EQ(candidates[1].rank, 3);
    EXPECT_EQ(candidates[1].distance, 3600.0f);
}

TEST_F(Candidates, AnEnemyWithoutPositionFailsTheSearch)
{
    Entity bare;
    std::vector<Entity*> enemies = {&thing({0.0f, 10.0f, 0.0f}), &bare};
    std::vector<TargetCandidate> candidates;
    EXPECT_THROW(collectEnemies(enemies, *turret, 100.0f, candidates), std::runtime_error);
    EXPECT_EQ(candidates.size(), 1u);
}

TEST_F(Candidates, AFighterAttackingTheCraftIsListedAtAnyDistanceAndAgainAsEnemy)
{
    Entity& fighter = thing({0.0f, 50.0f, 0.0f}, 2, 10);
    test::FakeFighterAI attack;
    attack.orders = cp::FighterAIView::AttackingOrder;
    attack.target = craft.craft.getIndex();
    fighter.addComponent(attack);
    Entity& far = thing({0.0f, 5000.0f, 0.0f}, 2, 10);
    far.addComponent(attack);
    Entity& idle = thing({0.0f, 40.0f, 0.0f}, 2, 10);
    test::FakeFighterAI defend = attack;
    defend.orders = 1;
    idle.addComponent(defend);

    std::vector<TargetCandidate> candidates;
    std::vector<cp::BaseComponent*> ais = {fighter.findComponent(214), far.findComponent(214),
                                           idle.findComponent(214)};
    collectAttackingFighters(ais, *turret, candidates);
    std::vector<Entity*> enemies = {&fighter, &far, &idle};
    collectEnemyFighters(enemies, *turret, 100.0f, candidates);
    collectEnemies(enemies, *turret, 100.0f, candidates);
    EXPECT_EQ(kinds(candidates), (std::vector<int32_t>{0, 0, 2, 2, 3, 3}));
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates.front().entity, &fighter);
}

// Torpedoes with their AI's target and their launching craft.
class Torpedoes : public Candidates
{
protected:
    Entity& torpedo(const glm::vec3& offset, const ut::uuid& target, const ut::uuid& shooter = ut::uuid())
    {
        Entity& entity = thing(offset, 2, 11);
        cp::TorpedoAI ai(nullptr);
        ai.target = target;
        entity.addComponent(ai);
        cp::Torpedo body(nullptr);
        body.setShootingCraft(shooter);
        entity.addComponent(body);
        ais.push_back(entity.findComponent(505));
        return entity;
    }

    std::vector<cp::BaseComponent*> ais;
};

TEST_F(Torpedoes, SiblingsHoldingATorpedoRankItBehind)
{
    Entity& held = torpedo({0.0f, 20.0f, 0.0f}, craft.craft.getIndex());
    Entity& free = torpedo({0.0f, 80.0f, 0.0f}, craft.craft.getIndex());
    for (int part = 2; part <= 3; ++part)
        craft.aiOf(craft.mount(test::turretTemplate(test::turretGun()), part))->setCachedTargetId(held.getIndex());

    std::vector<TargetCandidate> candidates;
    collectIncomingTorpedoes(ais, *turret, craft.scene, candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].rank, 2);
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates.front().entity, &free);
}

TEST_F(Torpedoes, TorpedoesAtFriendsCountOnlyWhileNoneFliesAtTheCraft)
{
    Thing ally(craft.scene, glm::vec3(500.0f), 3);
    ally.enter();
    Thing own(craft.scene, glm::vec3(-500.0f), 1);
    own.enter();
    craft.scene.allyIds[1] = {ally.entity.getIndex(), own.entity.getIndex(), craft.craft.getIndex()};

    torpedo({0.0f, 30.0f, 0.0f}, ally.entity.getIndex());
    torpedo({0.0f, 30.0f, 0.0f}, ally.entity.getIndex(), craft.craft.getIndex());
    torpedo({0.0f, 30.0f, 0.0f}, own.entity.getIndex(), craft.craft.getIndex());
    std::vector<TargetCandidate> candidates;
    collectIncomingTorpedoes(ais, *turret, craft.scene, candidates);
    // The torpedo of a friendly craft at another faction's craft is left out.
    EXPECT_EQ(kinds(candidates), (std::vector<int32_t>{1, 1}));

    torpedo({0.0f, 30.0f, 0.0f}, craft.craft.getIndex());
    candidates.clear();
    collectIncomingTorpedoes(ais, *turret, craft.scene, candidates);
    EXPECT_EQ(kinds(candidates), (std::vector<int32_t>{0}));
}

TEST_F(Torpedoes, AFreeStandingTurretTakesTheNilIdForItsCraftAndSkipsFriendsTorpedoes)
{
    Thing loose(craft.scene, glm::vec3(0.0f), 1);
    loose.enter();
    craft.scene.allyIds[1] = {craft.craft.getIndex()};
    torpedo({0.0f, 30.0f, 0.0f}, craft.craft.getIndex());
    Entity& unaimed = torpedo({0.0f, 40.0f, 0.0f}, ut::uuid());
    std::vector<TargetCandidate> candidates;
    collectIncomingTorpedoes(ais, loose.entity, craft.scene, candidates);
    ASSERT_EQ(kinds(candidates), (std::vector<int32_t>{0}));
    EXPECT_EQ(candidates[0].entity, &unaimed);
    EXPECT_EQ(candidates[0].rank, 0);
}

} // namespace
