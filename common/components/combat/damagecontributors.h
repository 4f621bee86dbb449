#pragma once

#include "common/components/combat/durability.h"
#include "common/components/systems/shield.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

namespace cp
{

// Who has been damaging the entity: the factions whose entities hit it, with
// the time since each one's last hit, the players among them, how much each
// attacking entity did within the last minute, and the entity that hit it
// last. Hits come from the hull, the shield and the plan; a faction is
// forgotten once more than 300 s have passed since its last hit, as seen by
// the expiry update that runs every 5 s while there is something to expire.
// The owner hears once per attack that the entity is under attack. Nothing of
// it is saved or sent; each program keeps its own.
class DamageContributors : public BaseComponent,
                           public Durability::DamageCallbackReceiver,
                           public Shield::CallbackReceiver,
                           public PlanCombatCallbackReceiver
{
public:
    // One attacker's recent damage: its hits, oldest first, those between two
    // expiry updates merged into one record of age 0, and their total.
    struct EntityDamage
    {
        struct Record
        {
            float age = 0.0f;
            double amount = 0.0;
        };
        double sum = 0.0;
        std::list<Record> records;
    };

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
    // Player indices: owners of player crafts and players seated in alliance crafts that hit.
    const std::set<int32_t>& getDamageContributorPlayers() const { return contributorPlayers; }
    // Faction indices of the players and alliances among the contributors.
    const std::set<int32_t>& getDamageContributorPlayerFactions() const { return contributorPlayerFactions; }
    // The damage of that entity within the last minute; 0 without an entry.
    double getDamageBy(const ut::uuid& entity) const;
    // Whether that entity hit since this one entered its scene.
    bool hasDamageBy(const ut::uuid& entity) const;
    // The entity with the greatest positive damage, the smallest id among
    // equals; nil when nobody did damage within the last minute.
    ut::uuid getMostDamagingEntity() const;
    // The newest record of that entity; false (and zeros) without one.
    bool getLastDamageBy(const ut::uuid& entity, double& amount, float& age) const;
    const std::map<ut::uuid, EntityDamage>& getEntityDamages() const { return entityDamages; }
    // Tells the owning faction's players outside this sector that the entity
    // is under attack; only in the server's sectors.
    void notifyFaction();
    // Nil when nobody has hit the entity since it entered its scene.
    const ut::uuid& getLastAttacker() const { return lastAttacker; }
    // Seconds since the most recent hit of any listed faction, advanced by the
    // expiry updates; infinite when no faction is listed.
    float getTimeSinceLastDamage() const;

    // Enters the damage receivers of the plan, the hull and the shield.
    void connect() override;
    // Forgets the attacking entities and the last attacker; the factions go
    // on expiring in the new scene.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // The expiry update, with the seconds since it was asked for.
    void update(float elapsed) override;
    bool updatesInWeakUpdate() const override { return true; }
    DamageContributors* clone() const override;

    void onDamaged(Durability& durability, double amount, DamageSource source, DamageType type,
                   const ut::uuid& inflictor) override;
    void onShieldDamaged(Shield& shield, float amount, DamageType type, const glm::vec3& location,
                         const ut::uuid& inflictor) override;
    void onShieldHealed(Shield& shield, float amount) override;
    void onPlanDestroyed(Plan& plan) override;
    void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) override;
    void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem& block,
                        const glm::vec3& position, const ut::uuid& inflictor) override;
    void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) override;

private:
    void scheduleExpiry();

    std::set<int32_t> contributors;
    std::set<int32_t> contributorPlayers;
    std::set<int32_t> contributorPlayerFactions;
    std::map<int32_t, float> factionTimers;
    std::map<ut::uuid, EntityDamage> entityDamages;
    ut::uuid lastAttacker;
    // The scenes that may still hold an expiry request, so that none holds
    // two; a copy starts without.
    std::vector<IScene*> requestedIn;
};

} // namespace cp
