#include "common/components/combat/durability.h"

#include "common/components/combat/damagecontributors.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/data/finitevalues.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/world/rules/gamesettings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

// Seconds between two updates.
constexpr double updateInterval = 1.0;
// A craft attacked this recently keeps no logout protection.
constexpr float recentAttackSeconds = 30.0f;
// The scene's deletion reason for a destroyed entity.
constexpr int destroyedDeletionReason = 2;
// double amount, int32 source, int32 type, 16-byte inflictor.
constexpr uint64_t damageRecordBytes = 8 + 4 + 4 + 16;

template <class T>
T readFinite(IInDataStream& in)
{
    return ut::readFinite<T>(in, "durability stream holds a non-finite value");
}

int32_t toInt(DamageSource source)
{
    return static_cast<int32_t>(source);
}

int32_t toInt(DamageType type)
{
    return static_cast<int32_t>(type);
}

using ut::finiteColumn;

} // namespace

Durability::Durability(Entity* entity) : BaseComponent(entity, Type, Slot), updates(updateInterval)
{
}

Durability::Durability(const Durability& other)
    : BaseComponent(other),
      PlanCombatCallbackReceiver(other),
      maxDurability(other.maxDurability),
      durability(other.durability),
      invincible(other.invincible),
      logoutProtected(other.logoutProtected),
      logoutProtectionValid(other.logoutProtectionValid),
      respawnInvincibilityTime(other.respawnInvincibilityTime),
      malusFactor(other.malusFactor),
      malusReason(other.malusReason),
      lastDamageSource(other.lastDamageSource),
      weakness(other.weakness),
      destroyed(other.destroyed),
      removeEntityOnDestruction(other.removeEntityOnDestruction),
      damageRecords(other.damageRecords),
      updates(updateInterval)
{
}

float Durability::getFraction() const
{
    if (maxDurability == 0.0)
        return 0.0f;
    return float(durability / maxDurability);
}

float Durability::getMalus(int32_t* reason) const
{
    if (reason)
        *reason = malusReason;
    return malusFactor;
}

double Durability::getWeaknessDamage(DamageType type, double damage) const
{
    if (!weakness || weakness->type != type || isInvincible())
        return 0.0;
    return double(weakness->factor) * damage;
}

bool Durability::isInvincible() const
{
    return invincible || respawnInvincibilityTime > 0.0f || isLogoutProtected();
}

bool Durability::isLogoutProtected() const
{
    if (!logoutProtectionValid)
    {
        logoutProtected = computeLogoutProtection();
        logoutProtectionValid = true;
    }
    return logoutProtected;
}

bool Durability::computeLogoutProtection() const
{
    const Entity* entity = getEntity();
    const IScene* scene = getScene();
    if (!entity || !scene || !scene->isServerSector())
        return false;
    const auto settings = GameSettings::current();
    if (!settings->logoutInvincibility)
        return false;
    const Owner* owner = entity->findComponent<Owner>();
    if (!owner || !(owner->isPlayerOwned() || owner->isAllianceOwned()))
        return false;
    const IGameContext* context = scene->getGameContext();
    if (!context || context->isPlayerOnline(owner->getFactionIndex()))
        return false;
    // Alliances have no player object, so their crafts stop here.
    const IPlayer* player = context->getPlayer(owner->getFactionIndex());
    if (!player)
        return false;
    const double offline = context->getSecondsSince(double(player->getLogoutTimeStamp()));
    if (!(offline >= double(settings->logoutInvincibilityDelay)))
        return false;
    if (const DamageContributors* contributors = entity->findComponent<DamageContributors>())
        return contributors->getTimeSinceLastDamage() >= recentAttackSeconds;
    return true;
}

void Durability::inflictDamage(double amount, DamageSource source, DamageType type, const ut::uuid& inflictor)
{
    if (!std::isfinite(amount))
        return;
    // Negative damage would heal past the maximum.
    amount = std::max(amount, 0.0);
    const bool invincibleNow = isInvincible();
    if (invincibleNow)
        amount = 0.0;

    const bool recorded = std::any_of(damageRecords.begin(), damageRecords.end(),
                                      [&](const DamageRecord& record) { return record.inflictor == inflictor; });
    if (!recorded)
        damageRecords.push_back({amount, inflictor, source, type});

    double total = amount;
    if (!invincibleNow && weakness && weakness->type == type)
        total = std::max(amount + double(weakness->factor) * amount, 0.0); // a negative factor never heals

    lastDamageSource = source;
    const double before = durability;
    durability = std::max(durability - total, 0.0);

    damageReceivers.notify([&](DamageCallbackReceiver& receiver)
                           { receiver.onDamaged(*this, total, source, type, inflictor); });

    if (durability == 0.0 && before >= 0.0)
        destroy(source);
    markForSync();
}

void Durability::heal(double amount, const ut::uuid& healer)
{
    if (!std::isfinite(amount))
        return;
    if (isInvincible())
        amount = 0.0;
    const double before = durability;
    durability = std::min(maxDurability * double(malusFactor), durability + amount);
    const double healed = durability - before;
    healReceivers.notify([&](HealCallbackReceiver& receiver) { receiver.onHealed(*this, healed, healer); });
    markForSync();
}

void Durability::setDurability(double value)
{
    if (!std::isfinite(value))
        return;
    const double before = durability;
    double result = std::min(value, maxDurability * double(malusFactor));
    result = std::max(result, 0.0);
    if (isInvincible())
        result = std::max(result, 1.0);
    durability = result;
    if (durability == 0.0 && before >= 0.0)
        destroy(DamageSource::Arbitrary);
    markForSync();
}

void Durability::setMaxDurability(double value)
{
    if (!std::isfinite(value))
        return;
    const double before = durability;
    if (value > maxDurability)
        durability += value - maxDurability;
    maxDurability = std::max(value, 0.0);
    durability = std::min(durability, maxDurability * double(malusFactor));
    if (durability == 0.0 && before >= 0.0 && maxDurability > 0.0)
        destroy(DamageSource::Arbitrary);
    markForSync();
}

void Durability::setMalus(float factor, int32_t reason)
{
    if (std::isnan(factor))
        return;
    // A negative factor would leave negative hull points.
    factor = std::max(factor, 0.0f);
    if (factor >= 1.0f)
        factor = 1.0f;
    else if (factor > malusFactor)
        return;
    malusFactor = factor;
    malusReason = reason;
    durability = std::min(durability, double(factor) * maxDurability);
    markForSync(true);
}

void Durability::resetMalus()
{
    malusFactor = 1.0f;
    malusReason = 0;
    durability = std::min(durability, maxDurability);
    markForSync(true);
}

void Durability::setWeakness(DamageType type, float factor)
{
    if (!std::isfinite(factor))
        return;
    if (weakness && weakness->type == type && weakness->factor == factor)
        return;
    weakness = std::make_shared<const Weakness>(Weakness{type, factor});
    weaknessReceivers.notify([this](WeaknessChangedCallbackReceiver& receiver) { receiver.onWeaknessChanged(*this); });
    markForSync(true);
}

void Durability::removeWeakness()
{
    if (!weakness)
        return;
    weakness.reset();
    weaknessReceivers.notify([this](WeaknessChangedCallbackReceiver& receiver) { receiver.onWeaknessChanged(*this); });
    markForSync(true);
}

void Durability::setRespawnInvincibilityTime(float seconds)
{
    if (std::isnan(seconds))
        return;
    respawnInvincibilityTime = seconds;
}

void Durability::addDamageReceiver(int32_t priority, DamageCallbackReceiver* receiver)
{
    damageReceivers.add(receiver, priority);
}

void Durability::addHealReceiver(int32_t priority, HealCallbackReceiver* receiver)
{
    healReceivers.add(receiver, priority);
}

void Durability::addDestroyedReceiver(int32_t priority, DestroyedCallbackReceiver* receiver)
{
    destroyedReceivers.add(receiver, priority);
}

void Durability::addWeaknessReceiver(int32_t priority, WeaknessChangedCallbackReceiver* receiver)
{
    weaknessReceivers.add(receiver, priority);
}

void Durability::destroy(DamageSource source)
{
    if (destroyed)
        return;
    destroyed = true;
    if (removeEntityOnDestruction)
    {
        const LockedScene locked = getLockedScene();
        if (locked.scene)
        {
            ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
            locked.scene->setForDeletion(getEntity(), destroyedDeletionReason);
        }
    }
    destroyedReceivers.notify([&](DestroyedCallbackReceiver& receiver) { receiver.onDestroyed(*this, source); });
}

void Durability::writeHead(IOutDataStream& out, bool withInvincible) const
{
    out << maxDurability << malusFactor << malusReason;
    out << uint8_t(weakness ? 1 : 0);
    if (weakness)
        out << toInt(weakness->type) << weakness->factor;
    if (withInvincible)
        out << invincible;
    out << uint32_t(damageRecords.size());
    for (const DamageRecord& record : damageRecords)
        out << record.amount << toInt(record.source) << toInt(record.type) << record.inflictor;
}

Durability::Head Durability::readHead(IInDataStream& in, bool withInvincible) const
{
    Head head;
    head.maxDurability = readFinite<double>(in);
    head.malusFactor = readFinite<float>(in);
    in >> head.malusReason;
    uint8_t hasWeakness = 0;
    in >> hasWeakness;
    if (hasWeakness)
    {
        int32_t type = 0;
        in >> type;
        const float factor = readFinite<float>(in);
        // The record may be shared with clones in other scenes: the values
        // received go into a record of their own, never into the held one.
        const Weakness received{static_cast<DamageType>(type), factor};
        if (weakness && weakness->type == received.type && weakness->factor == received.factor)
            head.weakness = weakness;
        else
            head.weakness = std::make_shared<const Weakness>(received);
    }
    head.invincible = invincible;
    if (withInvincible)
        in >> head.invincible;

    uint32_t count = 0;
    in >> count;
    if (count > in.remaining() / damageRecordBytes)
        throw std::runtime_error("durability stream claims more damage records than it holds");
    head.records.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        DamageRecord record;
        record.amount = readFinite<double>(in);
        int32_t source = 0;
        int32_t type = 0;
        in >> source >> type >> record.inflictor;
        record.source = static_cast<DamageSource>(source);
        record.type = static_cast<DamageType>(type);
        head.records.push_back(record);
    }
    return head;
}

void Durability::applyHead(Head&& head)
{
    maxDurability = head.maxDurability;
    malusFactor = head.malusFactor;
    malusReason = head.malusReason;
    weakness = std::move(head.weakness);
    invincible = head.invincible;
    damageRecords = std::move(head.records);
}

void Durability::serialize(IOutDataStream& out) const
{
    writeHead(out, false);
    out << durability;
}

void Durability::deserialize(IInDataStream& in)
{
    Head head = readHead(in, false);
    const double received = readFinite<double>(in);
    applyHead(std::move(head));
    durability = received;
}

void Durability::connect()
{
    Plan* plan = getEntity()->findComponent<Plan>();
    if (!plan)
        return;
    plan->addHealReceiver(0, this);
    plan->addDamageReceiver(0, this);
}

void Durability::onSceneChanged(IScene*, IScene* current)
{
    updates.enter(*this, current);
}

void Durability::update(float timeStep)
{
    updates.next(*this);
    respawnInvincibilityTime = std::max(respawnInvincibilityTime - timeStep, 0.0f);
    logoutProtectionValid = false;
    damageRecords.clear();
}

void Durability::writeUpdate(IOutDataStream& out) const
{
    writeHead(out, true);
    out << durability;
}

void Durability::readUpdate(IInDataStream& in)
{
    const double before = durability;
    const bool hadWeakness = weakness != nullptr;
    Head head = readHead(in, true);
    const double received = readFinite<double>(in);
    applyHead(std::move(head));

    if (!damageRecords.empty() && before > received)
    {
        for (const DamageRecord& record : damageRecords)
            damageReceivers.notify(
                [&](DamageCallbackReceiver& receiver)
                { receiver.onDamaged(*this, record.amount, record.source, record.type, record.inflictor); });
    }
    if (hadWeakness != (weakness != nullptr))
        weaknessReceivers.notify([this](WeaknessChangedCallbackReceiver& receiver)
                                 { receiver.onWeaknessChanged(*this); });
    durability = received;
}

void Durability::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("current", durability);
    row.set("invincible", invincible);
    row.set("respawn_invincibility_time", respawnInvincibilityTime);
    row.set("reconstruction_malus_factor", malusFactor);
    row.set("malus_reason", int(malusReason));
    row.set("max", maxDurability);
    if (weakness)
    {
        row.set("has_weakness", true);
        row.set("weakness_type", int(toInt(weakness->type)));
        row.set("weakness_factor", weakness->factor);
    }
}

void Durability::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    durability = finiteColumn(row, "current", 0.0);
    invincible = row.get("invincible", false);
    respawnInvincibilityTime = finiteColumn(row, "respawn_invincibility_time", 0.0f);
    malusFactor = finiteColumn(row, "reconstruction_malus_factor", 1.0f);
    malusReason = row.get("malus_reason", 0);
    maxDurability = finiteColumn(row, "max", 0.0);
    weakness.reset();
    if (row.get("has_weakness", false))
    {
        const int type = row.get("weakness_type", -1);
        const float factor = finiteColumn(row, "weakness_factor", 0.0f);
        weakness = std::make_shared<const Weakness>(Weakness{static_cast<DamageType>(type), factor});
    }
}

Durability* Durability::clone() const
{
    return new Durability(*this);
}

void Durability::onBlockDamaged(Plan&, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem&,
                                const glm::vec3&, const ut::uuid& inflictor)
{
    inflictDamage(amount, static_cast<DamageSource>(damageSource), static_cast<DamageType>(damageType), inflictor);
}

void Durability::onBlockHealed(Plan&, float amount, BlockPlanItem&, const ut::uuid& healer)
{
    heal(amount, healer);
}

void Durability::onPlanDestroyed(Plan&)
{
}

void Durability::onBlockDestroyed(Plan&, int32_t, BlockPlanItem&)
{
}

} // namespace cp
