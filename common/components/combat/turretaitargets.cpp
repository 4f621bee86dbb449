// The target management of the turret AI: when a turret keeps, drops and
// chooses its target, and how it ranks the candidates of each weapons category.
#include "common/components/combat/turretai.h"

#include "common/components/ai/aicomponentview.h"
#include "common/components/combat/durability.h"
#include "common/components/combat/targetcandidates.h"
#include "common/components/combat/turret.h"
#include "common/components/crew/crewviews.h"
#include "common/components/spatial/boundingsphere.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/spatial/position.h"
#include "common/components/systems/scanners.h"
#include "common/components/systems/shield.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/sphere.h"
#include "common/util/random.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace cp
{

namespace
{

constexpr int asteroidEntityType = 5;
constexpr int wreckageEntityType = 6;
constexpr int materialScanStat = 3;
// Fraction of a full hull or shield from which a craft needs no repair.
constexpr float repairedFraction = 0.99f;

struct NearRecord
{
    ut::uuid index;
    float distance;
    bool operator<(const NearRecord& other) const
    {
        return std::tie(distance, index) < std::tie(other.distance, other.index);
    }
};

struct RepairRecord
{
    ut::uuid index;
    float need;
    int32_t angleClass;
    bool operator<(const RepairRecord& other) const
    {
        return std::tie(angleClass, need, index) < std::tie(other.angleClass, other.need, other.index);
    }
};

float squaredDistance(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

// Squared distance from the point to the closed box; 0 inside.
float squaredDistance(const glm::vec3& point, const Box& box)
{
    const glm::vec3 nearest = glm::clamp(point, box.lower, box.upper);
    return squaredDistance(point, nearest);
}

// The scene's components of a type that has no class here, found through
// the entities that hold them.
std::vector<BaseComponent*> componentsOfType(const IScene& scene, int type)
{
    std::vector<BaseComponent*> components;
    for (Entity* entity : scene.getEntitiesByComponent(type))
    {
        if (BaseComponent* component = entity->findComponent(type))
            components.push_back(component);
    }
    return components;
}

int entityTypeOf(const Entity& entity)
{
    const EntityType* type = entity.findComponent<EntityType>();
    return type ? type->getEntityType() : -1;
}

const MineableMaterialView* mineableOf(const Entity& entity)
{
    return dynamic_cast<const MineableMaterialView*>(entity.findComponent(int(cp::Type::MineableMaterial)));
}

} // namespace

void TurretAI::updateTarget(float elapsed)
{
    const float interval = targetAlive() ? 1.5f : 0.5f;
    int mode = fireMode();
    if (mode == TurretController::Locked)
        return;

    if (targetAlive())
    {
        const int32_t faction = target.entity->getFactionIndex();
        if (lastTargetIndex.isNil() || lastTargetIndex != target.index || faction == lastTargetFaction)
        {
            lastTargetIndex = target.index;
            lastTargetFaction = faction;
        }
        else
        {
            // The same target changed its faction, for example when captured.
            lastTargetIndex = ut::uuid();
            lastTargetFaction = 0;
            dropTarget();
        }
    }

    selectionTimer += elapsed;
    if (selectionTimer < (mode == TurretController::Defensive ? 1.0f : interval))
        return;
    selectionTimer = 0.0f;

    bool search = false;
    if (mode == TurretController::AttackTarget)
    {
        const ut::uuid ordered = groupOrder().target;
        if (parent && ordered != parent->getIndex())
            setTargetById(ordered);
        if (!target.entity)
        {
            dropTarget();
            search = true;
        }
        else if (targetAlive())
            return;
        mode = TurretController::Defensive;
    }

    if (!search && targetAlive())
    {
        if (isAimPointOutOfReach())
        {
            const BlockPlanItem* block = getTargetBlock();
            const Plan* plan = block ? target.entity->findComponent<Plan>() : nullptr;
            if (plan && !plan->getItems().empty())
                aimBlock = static_cast<uint32_t>(block - plan->getItems().data());
            else
                aimBlock = static_cast<uint32_t>(ut::random().next());
        }
        if (isTargetLost())
            dropTarget();
    }

    if (!search)
    {
        if (category != WeaponCategory::Heal)
        {
            if (mode != TurretController::Defensive && targetAlive())
                return;
        }
        if (mode == TurretController::Defensive || category == WeaponCategory::Heal)
            dropTarget();
    }

    switch (category)
    {
    case WeaponCategory::Armed:
        findCombatTarget(mode);
        break;
    case WeaponCategory::Mining:
        findMiningTarget();
        break;
    case WeaponCategory::Salvaging:
        findSalvagingTarget();
        break;
    case WeaponCategory::Heal:
        findRepairTarget();
        break;
    default:
        break;
    }
}

bool TurretAI::isTargetLost() const
{
    Entity* victim = getTarget();
    if (!victim)
        return true;
    if (victim == parent)
        return true;
    if (shipAI && shipAI->isRegisteredFriend(*victim))
        return true;
    const Entity* entity = getEntity();
    entity->getComponent<Position>();
    victim->getComponent<Position>();
    if (!aboveHorizon(*victim))
        return true;
    const glm::vec3 position = entity->getTranslation();
    const float distance = squaredDistance(position, victim->getTranslation());
    const float limit = reach * reach * 0.9f;
    if (IScene* scene = getScene(); shipAI && scene && !shipAI->isEnemy(*scene, *victim))
        return true;
    if (distance <= limit)
        return false;
    if (BspTree* tree = victim->findComponent<BspTree>())
    {
        const glm::vec3 local = victim->getInverseWorldMatrix().transformCoord(position);
        const BlockPlanItem* block = victim->getBlock(tree->getClosestBlock(local));
        return !block || squaredDistance(local, block->block.getBox()) > limit;
    }
    if (const BoundingSphere* sphere = victim->findComponent<BoundingSphere>())
        return std::sqrt(distance) - sphere->getRadius() > std::sqrt(limit);
    return false;
}

void TurretAI::findCombatTarget(int mode)
{
    IScene* scene = getScene();
    if (!scene)
        return;
    Entity& entity = *getEntity();
    std::vector<TargetCandidate> candidates;
    const auto& enemies = scene->getEnemies(entity.getFactionIndex());
    const bool defensive = mode == TurretController::Defensive;
    if (defensive)
    {
        collectAttackingFighters(componentsOfType(*scene, int(cp::Type::FighterAI)), entity, candidates);
        collectIncomingTorpedoes(componentsOfType(*scene, int(cp::Type::TorpedoAI)), entity, *scene, candidates);
        collectEnemyFighters(enemies, entity, reach, candidates);
    }
    collectEnemies(enemies, entity, reach, candidates);

    boost::container::flat_set<Entity*> designated;
    if (shipAI)
        shipAI->getEnemies(designated);
    if (defensive)
        collectEnemyFighters(designated, entity, reach, candidates);
    collectEnemies(designated, entity, reach, candidates);

    if (shipAI)
    {
        std::erase_if(candidates, [this](const TargetCandidate& candidate)
                      { return shipAI->isRegisteredFriend(*candidate.entity); });
    }
    if (candidates.empty())
        return;
    const auto best = std::min_element(candidates.begin(), candidates.end());
    setTargetById(best->entity->getIndex());
}

void TurretAI::findMiningTarget()
{
    Entity& entity = *getEntity();
    entity.getComponent<Position>();
    const Material maxMaterial = entity.getComponent<Weapons>()->getSummary().material;
    const StatsBonuses* bonuses = parent ? parent->findComponent<StatsBonuses>() : nullptr;
    const bool deepScan = parent && parent->findComponent<Scanners>() && bonuses &&
                          bonuses->getBonusedValue(materialScanStat, 0.0f) > 0.0f;
    const IScene* scene = getScene();
    if (!scene)
        return;
    const glm::vec3 position = entity.getTranslation();
    std::vector<NearRecord> records;
    for (Entity* candidate : scene->getEntitiesInSphere(Sphere(position, reach)))
    {
        const MineableMaterialView* material = mineableOf(*candidate);
        if (entityTypeOf(*candidate) != asteroidEntityType || !material)
            continue;
        if (!deepScan && !material->isObviouslyMineable())
            continue;
        if (material->getMaterial().value() > maxMaterial.value() + 1 || !aboveHorizon(*candidate))
            continue;
        records.push_back({candidate->getIndex(), squaredDistance(position, candidate->getTranslation())});
    }
    if (!records.empty())
        setTargetById(std::min_element(records.begin(), records.end())->index);
}

void TurretAI::findSalvagingTarget()
{
    Entity& entity = *getEntity();
    entity.getComponent<Position>();
    const IScene* scene = getScene();
    if (!scene)
        return;
    const glm::vec3 position = entity.getTranslation();
    std::vector<NearRecord> records;
    for (Entity* candidate : scene->getEntitiesInSphere(Sphere(position, reach)))
    {
        if (entityTypeOf(*candidate) != wreckageEntityType || !mineableOf(*candidate) || !aboveHorizon(*candidate))
            continue;
        records.push_back({candidate->getIndex(), squaredDistance(position, candidate->getTranslation())});
    }
    if (!records.empty())
        setTargetById(std::min_element(records.begin(), records.end())->index);
}

void TurretAI::findRepairTarget()
{
    Entity& entity = *getEntity();
    if (!entity.findComponent<Owner>())
        return;
    entity.getComponent<Position>();
    const Weapons::Summary& summary = entity.getComponent<Weapons>()->getSummary();
    const IScene* scene = getScene();
    if (!scene)
        return;
    const glm::vec3 position = entity.getTranslation();
    const glm::vec3 up = entity.getUp();
    std::vector<RepairRecord> records;
    for (Entity* candidate : scene->getEntitiesByFaction(entity.getFactionIndex()))
    {
        if (candidate == &entity || !candidate->findComponent<Plan>())
            continue;
        float need = 0.0f;
        const Durability* hull = candidate->findComponent<Durability>();
        const bool hullNeeded = summary.hullRepairRate > 0.0f && hull && hull->getFraction() < repairedFraction;
        if (hullNeeded)
            need += hull->getFraction();
        const Shield* shield = candidate->findComponent<Shield>();
        bool shieldNeeded = false;
        if (summary.shieldRepairRate > 0.0f && shield && shield->getMaxDurability() > 0.0)
        {
            const float fraction = float(shield->getDurability() / shield->getMaxDurability());
            shieldNeeded = fraction < repairedFraction;
            if (shieldNeeded)
                need += fraction;
        }
        if (!hullNeeded && !shieldNeeded)
            continue;
        candidate->getComponent<Position>();
        const glm::vec3 offset = candidate->getTranslation() - position;
        if (!aboveHorizon(*candidate) || glm::dot(offset, offset) > reach * reach)
            continue;
        const float cosine = glm::dot(up, ut::safeNormalize(offset));
        records.push_back({candidate->getIndex(), need, targetcandidates::angleClass(cosine)});
    }
    if (!records.empty())
        setTargetById(std::min_element(records.begin(), records.end())->index);
}

} // namespace cp
