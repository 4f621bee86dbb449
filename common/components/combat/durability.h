#pragma once

#include "common/components/combat/damagesource.h"
#include "common/components/combat/damagetype.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/repeatingupdate.h"
#include "common/util/uuid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cp
{

// The hull points of an entity: a current value and a maximum, which the
// current value may exceed only up to maximum × malus factor. The plan hands
// its block damage and healing on to it, so the hull is the entity's total
// health. It decides when the entity is invincible (a flag, a respawn grace
// time, or the logout protection of an offline owner's craft), adds the
// hull's weakness against one damage type, and destroys the entity once when
// the hull reaches 0. The hits of the last second, one per attacker, travel
// with the sync update so that clients can replay them.
class Durability : public BaseComponent, public PlanCombatCallbackReceiver
{
public:
    static constexpr int Type = 203;
    static constexpr int Slot = 20;
    static_assert(Slot == TypeToSlot(Type));

    // The damage type against which the hull takes factor × damage extra.
    // Never changed once made, so clones and askers may share it: a changed
    // or received weakness is a new record.
    struct Weakness
    {
        DamageType type = DamageType::None;
        float factor = 0.0f;
    };

    // A hit taken since the last update, at most one per inflictor. The amount
    // is the one after the invincibility check, without the weakness bonus.
    struct DamageRecord
    {
        double amount = 0.0;
        ut::uuid inflictor;
        DamageSource source = DamageSource::Invalid;
        DamageType type = DamageType::None;
    };

    // Told of damage taken by the hull, after it was taken.
    class DamageCallbackReceiver
    {
    public:
        virtual void onDamaged(Durability& durability, double amount, DamageSource source, DamageType type,
                               const ut::uuid& inflictor) = 0;

    protected:
        ~DamageCallbackReceiver() = default;
    };

    // Told of healing of the hull, with the change of the hull points.
    class HealCallbackReceiver
    {
    public:
        virtual void onHealed(Durability& durability, double amount, const ut::uuid& healer) = 0;

    protected:
        ~HealCallbackReceiver() = default;
    };

    // Told once, when the hull reached 0, after the entity's deletion was asked for.
    class DestroyedCallbackReceiver
    {
    public:
        virtual void onDestroyed(Durability& durability, DamageSource source) = 0;

    protected:
        ~DestroyedCallbackReceiver() = default;
    };

    // Told when a weakness was set, replaced or removed.
    class WeaknessChangedCallbackReceiver
    {
    public:
        virtual void onWeaknessChanged(Durability& durability) = 0;

    protected:
        ~WeaknessChangedCallbackReceiver() = default;
    };

    explicit Durability(Entity* entity);
    // Every value, the damage records and the destroyed state; the unchanging
    // weakness record is shared; no entity and no receivers.
    Durability(const Durability& other);

    double getDurability() const { return durability; }
    double getMaxDurability() const { return maxDurability; }
    // current ÷ maximum; 0 when the maximum is 0.
    float getFraction() const;
    // The malus factor; writes the reason (0 none, 1 reconstruction, 2
    // boarding) when reason is not null.
    float getMalus(int32_t* reason = nullptr) const;
    std::shared_ptr<const Weakness> getWeakness() const { return weakness; }
    // The extra damage a hit of that type would do now; 0 when the weakness is
    // of another type or the entity is invincible.
    double getWeaknessDamage(DamageType type, double damage) const;
    DamageSource getLastDamageSource() const { return lastDamageSource; }
    const std::vector<DamageRecord>& getDamageRecords() const { return damageRecords; }

    // The flag, a running respawn grace time or the logout protection.
    bool isInvincible() const;
    // Worked out at most once between two updates (server sectors only).
    bool isLogoutProtected() const;

    // The damage path; a non-finite amount is ignored and a negative one
    // counts as 0. Reports the total, weakness included, to the damage
    // receivers and destroys the entity when the hull reaches 0.
    void inflictDamage(double amount, DamageSource source, DamageType type, const ut::uuid& inflictor);
    // Up to maximum × malus factor; the receivers get the change. A
    // non-finite amount is ignored.
    void heal(double amount, const ut::uuid& healer);
    // Capped at maximum × malus factor, at least 0, at least 1 while
    // invincible; 0 destroys the entity (source Arbitrary). Non-finite values
    // are ignored, as in setMaxDurability.
    void setDurability(double value);
    // A higher maximum raises the current value by the difference; a negative
    // maximum counts as 0; the current value is then capped.
    void setMaxDurability(double value);
    // A factor below 1 is taken only when it is no better than the current
    // one; 1 or more is taken as 1. Factors below 0 count as 0.
    void setMalus(float factor, int32_t reason);
    void resetMalus();
    // A non-finite factor is ignored.
    void setWeakness(DamageType type, float factor);
    void removeWeakness();
    // Neither marks for synchronisation.
    void setInvincible(bool on) { invincible = on; }
    void setRespawnInvincibilityTime(float seconds);
    void setRemoveEntityOnDestruction(bool on) { removeEntityOnDestruction = on; }

    // Receivers are not owned and must live as long as the component.
    void addDamageReceiver(int32_t priority, DamageCallbackReceiver* receiver);
    void addHealReceiver(int32_t priority, HealCallbackReceiver* receiver);
    void addDestroyedReceiver(int32_t priority, DestroyedCallbackReceiver* receiver);
    void addWeaknessReceiver(int32_t priority, WeaknessChangedCallbackReceiver* receiver);

    // Maximum, malus, weakness, damage records, current. Reading notifies
    // nobody; a stream with a count beyond its bytes or a non-finite value is
    // refused with std::runtime_error, a short one with std::out_of_range,
    // and a refused stream changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Enters the plan's heal and damage receivers.
    void connect() override;
    // Asks for the once-a-second update.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Counts the respawn grace time down and forgets the damage records.
    void update(float timeStep) override;
    // The stream form with the invincible flag after the weakness. Reading
    // replays the records to the damage receivers when the hull went down.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    Durability* clone() const override;

    void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem& block,
                        const glm::vec3& position, const ut::uuid& inflictor) override;
    // Heals by what the plan asked for, not by what the block could take.
    void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) override;
    void onPlanDestroyed(Plan& plan) override;
    void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) override;

private:
    // Deletes the entity (when asked to) and tells the destroyed receivers,
    // the first time only.
    void destroy(DamageSource source);
    bool computeLogoutProtection() const;
    // The fields of the stream form up to the damage records; the update form
    // has the invincible flag after them.
    void writeHead(IOutDataStream& out, bool withInvincible) const;
    // What readHead takes in before anything is applied.
    struct Head
    {
        double maxDurability = 0.0;
        float malusFactor = 1.0f;
        int32_t malusReason = 0;
        std::shared_ptr<const Weakness> weakness;
        bool invincible = false;
        std::vector<DamageRecord> records;
    };
    Head readHead(IInDataStream& in, bool withInvincible) const;
    void applyHead(Head&& head);

    double maxDurability = 0.0;
    double durability = 0.0;
    bool invincible = false;
    mutable bool logoutProtected = false;
    mutable bool logoutProtectionValid = false;
    float respawnInvincibilityTime = 0.0f;
    float malusFactor = 1.0f;
    int32_t malusReason = 0;
    DamageSource lastDamageSource = DamageSource::Invalid;
    std::shared_ptr<const Weakness> weakness;
    bool destroyed = false;
    bool removeEntityOnDestruction = true;
    std::vector<DamageRecord> damageRecords;
    RepeatingUpdate updates;

    ReceiverRegistry<DamageCallbackReceiver> damageReceivers;
    ReceiverRegistry<HealCallbackReceiver> healReceivers;
    ReceiverRegistry<DestroyedCallbackReceiver> destroyedReceivers;
    ReceiverRegistry<WeaknessChangedCallbackReceiver> weaknessReceivers;
};

} // namespace cp
