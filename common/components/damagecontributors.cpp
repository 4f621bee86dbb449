#include "common/components/damagecontributors.h"

#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace cp
{

namespace
{

// A faction whose last hit is longer ago than this is forgotten.
constexpr float factionExpirySeconds = 300.0f;
// Seconds between two expiry updates.
constexpr double expiryInterval = 5.0;

} // namespace

DamageContributors::DamageContributors(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

DamageContributors::DamageContributors(const DamageContributors& other)
    : BaseComponent(other),
      Durability::DamageCallbackReceiver(other),
      PlanCombatCallbackReceiver(other),
      contributors(other.contributors),
      factionTimers(other.factionTimers),
      lastAttacker(other.lastAttacker),
      updateScheduled(other.updateScheduled),
      scheduledIn(nullptr)
{
}

void DamageContributors::addDamage(const ut::uuid& inflictor, double amount)
{
    if (!(amount > 0.0))
        return;
    IScene* scene = getScene();
    if (!scene)
        return;
    const Entity* attacker = scene->getEntity(inflictor);
    if (!attacker)
        return;
    lastAttacker = inflictor;
    const Owner* owner = attacker->findComponent<Owner>();
    if (!owner)
        return;
    const int32_t faction = owner->getFactionIndex();
    contributors.insert(faction);
    factionTimers[faction] = 0.0f;
    scheduleExpiry();
}

float DamageContributors::getTimeSinceLastDamage() const
{
    float shortest = std::numeric_limits<float>::infinity();
    for (const auto& [faction, seconds] : factionTimers)
        shortest = std::min(shortest, seconds);
    return shortest;
}

void DamageContributors::connect()
{
    Entity* entity = getEntity();
    if (Plan* plan = entity->findComponent<Plan>())
        plan->addDamageReceiver(0, static_cast<PlanCombatCallbackReceiver*>(this));
    if (Durability* durability = entity->findComponent<Durability>())
        durability->addDamageReceiver(0, this);
}

void DamageContributors::onSceneChanged(IScene*, IScene* current)
{
    // Entity indices belong to the scene that the entity left.
    lastAttacker = ut::uuid();
    // A scene told twice still holds our request.
    if (updateScheduled && current == scheduledIn)
        return;
    updateScheduled = false;
    scheduleExpiry();
}

void DamageContributors::update(float elapsed)
{
    updateScheduled = false;
    std::vector<int32_t> expired;
    for (auto& [faction, seconds] : factionTimers)
    {
        seconds += elapsed;
        if (seconds > factionExpirySeconds)
            expired.push_back(faction);
    }
    for (int32_t faction : expired)
    {
        contributors.erase(faction);
        factionTimers.erase(faction);
    }
    scheduleExpiry();
}

DamageContributors* DamageContributors::clone() const
{
    return new DamageContributors(*this);
}

void DamageContributors::scheduleExpiry()
{
    IScene* scene = getScene();
    if (updateScheduled || factionTimers.empty() || !scene)
        return;
    scheduleUpdate(expiryInterval);
    updateScheduled = true;
    scheduledIn = scene;
}

void DamageContributors::onDamaged(Durability&, double amount, DamageSource, DamageType, const ut::uuid& inflictor)
{
    addDamage(inflictor, amount);
}

void DamageContributors::onPlanDestroyed(Plan&)
{
}

void DamageContributors::onBlockDestroyed(Plan&, int32_t, BlockPlanItem&)
{
}

void DamageContributors::onBlockDamaged(Plan&, float amount, int32_t, int32_t, BlockPlanItem&, const glm::vec3&,
                                        const ut::uuid& inflictor)
{
    addDamage(inflictor, amount);
}

void DamageContributors::onBlockHealed(Plan&, float, BlockPlanItem&, const ut::uuid&)
{
}

} // namespace cp
