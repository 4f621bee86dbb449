#include "common/components/combat/targetcandidates.h"

#include "common/components/ai/aicomponentview.h"
#include "common/components/combat/torpedoviews.h"
#include "common/components/combat/turret.h"
#include "common/components/combat/turretai.h"
#include "common/components/combat/turrets.h"
#include "common/components/spatial/position.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <functional>
#include <map>
#include <tuple>

namespace
{

constexpr int fighterEntityType = 10;
constexpr int torpedoType = int(cp::Type::Torpedo);

using SiblingTargets = std::map<ut::uuid, int32_t>;

bool inFront(const glm::vec3& up, const glm::vec3& difference)
{
    // A NaN product is not below 0 either.
    return !(glm::dot(up, difference) < 0.0f);
}

// How many of the turret's sibling turrets hold each entity as their target.
SiblingTargets siblingTargets(const Entity& turret)
{
    SiblingTargets counts;
    const Entity* parent = turret.getParent();
    if (!parent)
        return counts;
    const cp::Turret* own = turret.findComponent<cp::Turret>();
    for (const cp::Turret* sibling : parent->getComponent<cp::Turrets>()->getTurrets())
    {
        if (sibling == own)
            continue;
        const cp::TurretAI* ai = sibling->getEntity()->findComponent<cp::TurretAI>();
        if (!ai)
            continue;
        const ut::uuid target = ai->getCachedTargetId();
        if (!target.isNil())
            ++counts[target];
    }
    return counts;
}

int32_t countOf(const SiblingTargets& counts, const ut::uuid& index)
{
    const auto found = counts.find(index);
    return found == counts.end() ? 0 : found->second;
}

// Appends an attacker of kind 0 or 1 when it is in front; no reach test.
void collectAttacker(const targetcandidates::TurretFrame& frame, const Entity& turret, Entity& attacker,
                     const SiblingTargets& siblings, int32_t kind, std::vector<TargetCandidate>& candidates)
{
    const glm::vec3 position = attacker.getTranslation();
    if (!inFront(frame.up, position - frame.position))
        return;
    const glm::vec3 difference = position - turret.getTranslation();
    candidates.push_back({&attacker, glm::dot(difference, difference), countOf(siblings, attacker.getIndex()), kind});
}

} // namespace

bool TargetCandidate::operator<(const TargetCandidate& other) const
{
    return std::tie(kind, rank, distance) < std::tie(other.kind, other.rank, other.distance) ||
           (std::tie(kind, rank, distance) == std::tie(other.kind, other.rank, other.distance) &&
            std::less<const Entity*>()(entity, other.entity));
}

namespace targetcandidates
{

TurretFrame frameOf(const Entity& turret)
{
    turret.getComponent<cp::Position>();
    return {turret.getTranslation(), turret.getUp()};
}

int32_t angleClass(float cosine)
{
    if (cosine > 0.85f)
        return 0;
    if (cosine > 0.7f)
        return 1;
    if (cosine > 0.5f)
        return 2;
    return 3;
}

void collectInRange(const TurretFrame& frame, Entity& candidate, float range, int32_t kind,
                    std::vector<TargetCandidate>& candidates)
{
    candidate.getComponent<cp::Position>();
    const glm::vec3 difference = candidate.getTranslation() - frame.position;
    if (!inFront(frame.up, difference))
        return;
    const float distance = glm::dot(difference, difference);
    if (range * range < distance)
        return;
    const float cosine = glm::dot(ut::safeNormalize(difference), frame.up);
    candidates.push_back({&candidate, distance, angleClass(cosine), kind});
}

} // namespace targetcandidates

bool isFighter(const Entity& entity)
{
    return entity.getEntityType() == fighterEntityType;
}

void collectAttackingFighters(std::span<cp::BaseComponent* const> fighterAIs, const Entity& turret,
                              std::vector<TargetCandidate>& candidates)
{
    const SiblingTargets siblings = siblingTargets(turret);
    const targetcandidates::TurretFrame frame = targetcandidates::frameOf(turret);
    const Entity* parent = turret.getParent();
    const ut::uuid craft = parent ? parent->getIndex() : ut::uuid();
    for (cp::BaseComponent* component : fighterAIs)
    {
        const auto* fighterAI = dynamic_cast<const cp::FighterAIView*>(component);
        if (!fighterAI || fighterAI->getTarget() != craft ||
            fighterAI->getOrders() != cp::FighterAIView::AttackingOrder)
            continue;
        Entity& fighter = *component->getEntity();
        fighter.getComponent<cp::Position>();
        collectAttacker(frame, turret, fighter, siblings, TargetCandidate::AttackingOwnCraft, candidates);
    }
}

void collectIncomingTorpedoes(std::span<cp::BaseComponent* const> torpedoAIs, const Entity& turret,
                              const IScene& scene, std::vector<TargetCandidate>& candidates)
{
    const SiblingTargets siblings = siblingTargets(turret);
    const targetcandidates::TurretFrame frame = targetcandidates::frameOf(turret);
    const Entity* parent = turret.getParent();
    const ut::uuid craft = parent ? parent->getIndex() : ut::uuid();

    bool found = false;
    for (cp::BaseComponent* component : torpedoAIs)
    {
        const auto* torpedoAI = dynamic_cast<const cp::TorpedoAIView*>(component);
        if (!torpedoAI || torpedoAI->getTarget() != craft)
            continue;
        Entity& torpedo = *component->getEntity();
        torpedo.getComponent<cp::Position>();
        const size_t before = candidates.size();
        collectAttacker(frame, turret, torpedo, siblings, TargetCandidate::AttackingOwnCraft, candidates);
        found = found || candidates.size() > before;
    }
    if (found || !parent)
        return;

    const int32_t faction = parent->getFactionIndex();
    const auto& allies = scene.getAllyIds(faction);
    for (cp::BaseComponent* component : torpedoAIs)
    {
        const auto* torpedoAI = dynamic_cast<const cp::TorpedoAIView*>(component);
        if (!torpedoAI)
            continue;
        const ut::uuid target = torpedoAI->getTarget();
        if (!allies.contains(target))
            continue;
        Entity& torpedo = *component->getEntity();
        if (!scene.isEntityOfFaction(faction, target))
        {
            // A friendly armed craft's torpedo at another faction's craft.
            const auto* view = dynamic_cast<const cp::TorpedoView*>(torpedo.findComponent(torpedoType));
            if (view && allies.contains(view->getShootingCraft()))
                continue;
        }
        torpedo.getComponent<cp::Position>();
        collectAttacker(frame, turret, torpedo, siblings, TargetCandidate::AttackingFriend, candidates);
    }
}
