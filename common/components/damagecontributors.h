#pragma once

#include "common/components/durability.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plancallbacks.h"

#include <cstdint>
#include <map>
#include <set>

namespace cp
{

// Who has been damaging the entity: the factions whose entities hit it, with
// the time since each one's last hit, and the entity that hit it last. Hits
// come from the hull and the plan; a faction is forgotten once more than
// 300 s have passed since its last hit, as seen by the expiry update that
// runs every 5 s while there is something to expire. Nothing of it is saved
// or sent; each program keeps its own.
class DamageContributors : public BaseComponent,
                           public Durability::DamageCallbackReceiver,
                           public PlanCombatCallbackReceiver
{
public:
    static constexpr int Type = 21000;
    static constexpr int Slot = 39;
    static_assert(Slot == TypeToSlot(Type));

    explicit DamageContributors(Entity* entity);
    // The factions, timers and last attacker; no entity and no registrations.
    DamageContributors(const DamageContributors& other);

    // Records a hit by the entity of that index in this entity's scene.
    // Amounts that are not above 0, inflictors outside the scene and
    // inflictors without owner (beyond the last attacker) are ignored.
    void addDamage(const ut::uuid& inflictor, double amount);

    // Faction indices, ascending.
    const std::set<int32_t>& getDamageContributors() const { return contributors; }
    // Nil when nobody has hit the entity since it entered its scene.
    const ut::uuid& getLastAttacker() const { return lastAttacker; }
    // Seconds since the most recent hit of any listed faction, advanced by the
    // expiry updates; infinite when no faction is listed.
    float getTimeSinceLastDamage() const;

    // Enters the plan's damage receivers and the hull's.
    void connect() override;
    // Forgets the last attacker; the factions go on expiring in the new scene.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // The expiry update, with the seconds since it was asked for.
    void update(float elapsed) override;
    bool updatesInWeakUpdate() const override { return true; }
    DamageContributors* clone() const override;

    void onDamaged(Durability& durability, double amount, DamageSource source, DamageType type,
                   const ut::uuid& inflictor) override;
    void onPlanDestroyed(Plan& plan) override;
    void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) override;
    void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem& block,
                        const glm::vec3& position, const ut::uuid& inflictor) override;
    void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) override;

private:
    void scheduleExpiry();

    std::set<int32_t> contributors;
    std::map<int32_t, float> factionTimers;
    ut::uuid lastAttacker;
    bool updateScheduled = false;
    // The scene that holds the pending expiry request.
    IScene* scheduledIn = nullptr;
};

} // namespace cp
