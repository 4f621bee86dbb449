#include "common/components/combat/damagecontributors.h"

#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/iscene.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/util/localization.h"
#include "common/util/namedformat.h"
#include "common/world/rules/coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace cp
{

namespace
{

// A faction whose last hit is longer ago than this is forgotten.
constexpr float factionExpirySeconds = 300.0f;
// Seconds between two expiry updates.
constexpr double expiryInterval = 5.0;
// A damage record is dropped once it is this old.
constexpr float recordExpirySeconds = 60.0f;
// The notification kind of attack warnings.
constexpr NotificationType attackNotification = NotificationType(2);

} // namespace

DamageContributors::DamageContributors(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

DamageContributors::DamageContributors(const DamageContributors& other)
    : BaseComponent(other), Durability::DamageCallbackReceiver(other), Shield::CallbackReceiver(other),
      PlanCombatCallbackReceiver(other), contributors(other.contributors), contributorPlayers(other.contributorPlayers),
      contributorPlayerFactions(other.contributorPlayerFactions), factionTimers(other.factionTimers),
      entityDamages(other.entityDamages), lastAttacker(other.lastAttacker), requestedIn()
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
    if (contributors.empty())
        notifyFaction();

    const int32_t faction = owner->getFactionIndex();
    contributors.insert(faction);
    factionTimers[faction] = 0.0f;

    EntityDamage& damage = entityDamages[inflictor];
    damage.sum += amount;
    if (damage.records.empty() || damage.records.back().age != 0.0f)
        damage.records.push_back({0.0f, amount});
    else
        damage.records.back().amount += amount;

    if (owner->isPlayerOwned())
    {
        contributorPlayers.insert(faction);
        contributorPlayerFactions.insert(faction);
    }
    else if (owner->isAllianceOwned())
    {
        contributorPlayerFactions.insert(faction);
        for (int player : attacker->getPilotIndices())
            contributorPlayers.insert(player);
    }
    scheduleExpiry();
}

double DamageContributors::getDamageBy(const ut::uuid& entity) const
{
    const auto found = entityDamages.find(entity);
    return found == entityDamages.end() ? 0.0 : found->second.sum;
}

bool DamageContributors::hasDamageBy(const ut::uuid& entity) const
{
    return entityDamages.count(entity) != 0;
}

ut::uuid DamageContributors::getMostDamagingEntity() const
{
    ut::uuid most;
    double greatest = 0.0;
    for (const auto& [id, damage] : entityDamages)
    {
        if (damage.sum > greatest)
        {
            greatest = damage.sum;
            most = id;
        }
    }
    return most;
}

bool DamageContributors::getLastDamageBy(const ut::uuid& entity, double& amount, float& age) const
{
    const auto found = entityDamages.find(entity);
    if (found == entityDamages.end() || found->second.records.empty())
    {
        amount = 0.0;
        age = 0.0f;
        return false;
    }
    amount = found->second.records.back().amount;
    age = found->second.records.back().age;
    return true;
}

void DamageContributors::notifyFaction()
{
    const IScene* scene = getScene();
    if (!scene || scene->isOnClient())
        return;
    const Entity* entity = getEntity();
    const Owner* owner = entity->findComponent<Owner>();
    IFaction* faction = owner ? owner->getFaction() : nullptr;
    if (!faction)
        return;

    const Coordinates sector = scene->getSectorCoordinates();
    const std::string x = std::to_string(sector.x);
    const std::string y = std::to_string(sector.y);
    std::string text;
    std::vector<ut::PluralForm> arguments;
    if (const Name* name = entity->findComponent<Name>())
    {
        text = "Your craft %1% in sector \\s(%2%:%3%) is under attack!"_t;
        arguments = {ut::PluralForm(name->getName()), ut::PluralForm(x), ut::PluralForm(y)};
    }
    else
    {
        text = "One of your crafts in sector \\s(%1%:%2%) is under attack!"_t;
        arguments = {ut::PluralForm(x), ut::PluralForm(y)};
    }
    // Players in the attacked sector see the attack themselves.
    const auto elsewhere = [sector](IPlayer& player)
    {
        const Coordinates at = player.getSectorCoordinates();
        return at.x != sector.x || at.y != sector.y;
    };
    faction->notifyIf(ut::Localization::NamedFormat(), elsewhere, attackNotification, text, std::move(arguments));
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
    if (Shield* shield = entity->findComponent<Shield>())
        shield->addDamageReceiver(0, this);
}

void DamageContributors::onSceneChanged(IScene*, IScene*)
{
    // Entity indices belong to the scene that the entity left.
    entityDamages.clear();
    lastAttacker = ut::uuid();
    // A scene told twice, or left and entered again before our request fell
    // due, still holds it: scheduleExpiry asks no second time.
    scheduleExpiry();
}

void DamageContributors::update(float elapsed)
{
    // Requests left in other scenes fell due no later than this one and were dropped there.
    requestedIn.clear();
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
        contributorPlayers.erase(faction);
        contributorPlayerFactions.erase(faction);
        factionTimers.erase(faction);
    }
    for (auto& [id, damage] : entityDamages)
    {
        while (!damage.records.empty() && damage.records.front().age + elapsed >= recordExpirySeconds)
            damage.records.pop_front();
        damage.sum = 0.0;
        for (EntityDamage::Record& record : damage.records)
        {
            record.age += elapsed;
            damage.sum += record.amount;
        }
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
    if ((factionTimers.empty() && entityDamages.empty()) || !scene ||
        std::find(requestedIn.begin(), requestedIn.end(), scene) != requestedIn.end())
        return;
    scheduleUpdate(expiryInterval);
    requestedIn.push_back(scene);
}

void DamageContributors::onDamaged(Durability&, double amount, DamageSource, DamageType, const ut::uuid& inflictor)
{
    addDamage(inflictor, amount);
}

void DamageContributors::onShieldDamaged(Shield&, float amount, DamageType, const glm::vec3&,
                                         const ut::uuid& inflictor)
{
    addDamage(inflictor, amount);
}

void DamageContributors::onShieldHealed(Shield&, float)
{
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
