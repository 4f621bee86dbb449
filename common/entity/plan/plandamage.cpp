// Damage, healing and destruction of the blocks of cp::Plan.
#include "common/entity/plan/plan.h"

#include "common/components/combat/durability.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/systems/structuralintegrity.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"
#include "common/util/random.h"
#include "common/world/rules/gamesettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cp
{

namespace
{

constexpr int32_t collisionSource = int32_t(DamageSource::Collision);
constexpr int32_t healingSource = int32_t(DamageSource::Arbitrary);
constexpr int32_t noDamageType = int32_t(DamageType::None);

template <class T>
T* findSibling(const Plan& plan)
{
    Entity* entity = plan.getEntity();
    return entity ? entity->findComponent<T>() : nullptr;
}

// The current difficulty; levels outside -3..3 count as Veteran.
int32_t difficultyLevel()
{
    const int32_t difficulty = GameSettings::current()->difficulty;
    return difficulty >= -3 && difficulty <= 3 ? difficulty : 0;
}

glm::vec3 centerOf(const BlockPlanItem& item)
{
    const Box& box = item.block.getBox();
    return (box.lower + box.upper) * 0.5f;
}

} // namespace

float Plan::getPlayerBlockDestructionThreshold(int difficulty)
{
    switch (difficulty)
    {
    case -3:
        return 0.0f;
    case -2:
        return 0.2f;
    case -1:
        return 0.4f;
    case 0:
        return 0.8f;
    default:
        return 1.1f;
    }
}

void Plan::inflictDamage(float amount, int32_t damageSource, int32_t damageType, int32_t index,
                         const glm::vec3& position, const ut::uuid& inflictor)
{
    if (!std::isfinite(amount))
        return;
    BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;

    // Negative damage would heal past the maximum.
    float applied = std::max(amount, 0.0f);
    float reported = applied;
    bool allowed = true;

    if (const Durability* hull = findSibling<Durability>(*this))
    {
        if (hull->isInvincible())
            applied = reported = 0.0f;
        if (getEntity()->isAIOwned())
            allowed = hull->getFraction() <= 1.0f;
        else if (preventPlayerBlockDestruction && damageSource != collisionSource)
            allowed = getPlayerBlockDestructionThreshold(difficultyLevel()) > hull->getFraction();
    }
    if (const StructuralIntegrity* integrity = findSibling<StructuralIntegrity>(*this))
    {
        if (integrity->isBlockProtected(index))
        {
            applied *= 0.05f;
            reported *= 0.5f;
        }
    }

    if (singleBlockDestruction && allowed)
        block->damage(applied);
    const float durability = block->durability;

    sendDurabilityEvent(index, durability, damageSource, damageType, inflictor, position);
    notifyDamaged(reported, damageSource, damageType, *block, position, inflictor);

    if (durability <= 0.0f && singleBlockDestruction)
        markBlockDestroyed(index, damageSource);
}

void Plan::inflictDamage(float amount, int32_t damageSource, int32_t damageType, int32_t index,
                         const ut::uuid& inflictor)
{
    inflictDamage(amount, damageSource, damageType, index, glm::vec3(0.0f), inflictor);
}

void Plan::inflictCollisionDamage(float amount, int32_t index, const RaySegment& ray, const ut::uuid& inflictor)
{
    if (!std::isfinite(amount))
        return;
    if (const Durability* hull = findSibling<Durability>(*this); hull && hull->isInvincible())
        return;

    std::set<int> hit = {index};
    if (BspTree* tree = findSibling<BspTree>(*this))
    {
        const float length = ray.length;
        const std::set<int> alongRay = tree->getBlocksByRay(ray, 0.0f, length);
        hit.insert(alongRay.begin(), alongRay.end());
        const std::set<int> nearOrigin = tree->getBlocksBySphere(Sphere(ray.origin, 1.5f));
        hit.insert(nearOrigin.begin(), nearOrigin.end());
        for (int i = 0; i < 4; ++i)
        {
            const glm::vec3 spread = ut::random().getDirection();
            const glm::vec3 end = ray.origin + ray.direction * length + spread * (0.2f * length);
            const std::set<int> scattered = tree->getBlocksByRay(Ray(ray.origin, end - ray.origin), 0.0f, 1.0f);
            hit.insert(scattered.begin(), scattered.end());
        }
    }

    std::vector<std::pair<float, int32_t>> order;
    for (int blockIndex : hit)
    {
        if (const BlockPlanItem* block = plan->getBlock(blockIndex))
        {
            const glm::vec3 d = centerOf(*block) - ray.origin;
            order.emplace_back(d.x * d.x + d.y * d.y + d.z * d.z, blockIndex);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const StructuralIntegrity* integrity = findSibling<StructuralIntegrity>(*this);
    double remaining = amount;
    for (const auto& [distance, blockIndex] : order)
    {
        BlockPlanItem* block = plan->getBlock(blockIndex);
        if (!block)
            continue;
        const double own = block->block.getDurability();
        float applied = float(std::min(double(block->maxDurability) * 1.01, remaining));
        float reported = float(std::min(own * 1.5, remaining));
        remaining -= reported;
        if (integrity && integrity->isBlockProtected(blockIndex))
        {
            applied *= 0.05f;
            reported *= 0.5f;
        }
        const double reduction = block->block.getBlockType().collisionDamageReduction * own;
        applied = float(std::max(double(applied) - reduction, 0.0));
        reported = float(std::max(double(reported) - reduction, 0.0));

        block->damage(applied);
        const float durability = block->durability;
        const glm::vec3 center = centerOf(*block);
        sendDurabilityEvent(blockIndex, durability, collisionSource, noDamageType, inflictor, center);
        notifyDamaged(reported, collisionSource, noDamageType, *block, center, inflictor);
        if (durability <= 0.0f)
            markBlockDestroyed(blockIndex, collisionSource);
        if (remaining <= 0.0)
            break;
    }
}

void Plan::healBlock(float amount, int32_t index, const glm::vec3& position, const ut::uuid& healer)
{
    if (!std::isfinite(amount))
        return;
    BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;
    const Durability* hull = findSibling<Durability>(*this);
    const float factor = hull ? hull->getMalus() : 1.0f;
    const float healed = std::min(factor * block->maxDurability - block->durability, amount);
    if (healed > 0.0f)
        block->heal(healed);

    sendDurabilityEvent(index, block->durability, healingSource, noDamageType, healer, position);
    healReceivers.notifyInPlace([&](auto& r) { r.onBlockHealed(*this, amount, *block, healer); });
}

void Plan::limitDurability(float fraction)
{
    if (!std::isfinite(fraction))
        return;
    for (const BlockPlanItem& item : plan->getItems())
    {
        BlockPlanItem* block = plan->getBlock(item.index);
        const float limit = block->maxDurability * fraction;
        if (block->durability > limit)
            block->durability = limit;
    }
    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(DurabilityLimited) << fraction;
        sendEvent(event, 1);
    }
}

void Plan::setDurabilityRatios(const std::map<int, float>& ratios)
{
    plan->setDurabilityRatios(ratios);
    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(DurabilityRatios) << uint64_t(plan->numBlocks());
        for (const BlockPlanItem& item : plan->getItems())
        {
            const float ratio = item.maxDurability > 0.0f ? item.durability / item.maxDurability : 1.0f;
            event << item.index << ratio;
        }
        sendEvent(event, 1);
    }
}

void Plan::markBlockDestroyed(int32_t index, int32_t damageSource)
{
    const bool registered = !pendingDestruction.empty();
    pendingDestruction[index] = damageSource;
    if (registered)
        return;
    const LockedScene locked = getLockedScene();
    if (locked.scene)
    {
        ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
        locked.scene->registerFrameEnd(this);
    }
    else
    {
        frameEndUpdate();
    }
}

void Plan::frameEndUpdate()
{
    if (!pendingDestruction.empty())
    {
        // Swapped out first: blocks that die in this destruction (chain
        // reactions) mark themselves anew and stay registered.
        std::map<int32_t, int32_t> marked;
        marked.swap(pendingDestruction);
        destroyBlocks(std::vector<std::pair<int32_t, int32_t>>(marked.begin(), marked.end()), false);
    }
    if (!pendingDestruction.empty())
        return;
    const LockedScene locked = getLockedScene();
    if (locked.scene)
    {
        ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
        locked.scene->unregisterFrameEnd(this);
    }
}

void Plan::destroyBlocks(const std::vector<std::pair<int32_t, int32_t>>& blocks, bool sendEvents)
{
    if (const Durability* hull = findSibling<Durability>(*this); hull && hull->isInvincible())
        return;

    std::set<int> destroyed;
    for (const auto& entry : blocks)
    {
        const int32_t index = entry.first;
        const int32_t source = entry.second;
        BlockPlanItem* block = plan->getBlock(index);
        if (!block)
            continue;
        if (sendEvents && writesEvents())
        {
            DataStream event;
            event << uint8_t(BlockDestroyed) << index << source;
            sendEvent(event, 1);
        }
        destructionReceivers.notifyInPlace([&](auto& r) { r.onBlockDestroyed(*this, source, *block); });
        destroyed.insert(index);
    }

    if (!breakReceivers.empty() || !partsRemovedReceivers.empty())
    {
        std::vector<BlockPlan> parts;
        plan->removeBlocks(destroyed, &parts);
        breakReceivers.notifyInPlace([&](auto& r) { r.onBreak(*this, parts); });
        if (!parts.empty())
        {
            partsRemovedReceivers.notifyInPlace([&](auto& r) { r.onPartsRemoved(*this, parts); });
        }
    }
    else
    {
        plan->removeBlocks(destroyed, nullptr);
    }
    planChanged(false, false, true);
}

void Plan::notifyDamaged(float amount, int32_t source, int32_t type, BlockPlanItem& block, const glm::vec3& position,
                         const ut::uuid& inflictor)
{
    damageReceivers.notifyInPlace([&](auto& r)
                                  { r.onBlockDamaged(*this, amount, source, type, block, position, inflictor); });
}

void Plan::sendDurabilityEvent(int32_t index, float durability, int32_t source, int32_t type, const ut::uuid& id,
                               const glm::vec3& position)
{
    if (!writesEvents())
        return;
    DataStream event;
    event << uint8_t(BlockDurability) << index << durability << source << type << id << position;
    // A lethal value travels reliably: a lost one would leave a ghost block.
    sendEvent(event, durability <= 0.0f ? 1 : 0);
}

} // namespace cp
