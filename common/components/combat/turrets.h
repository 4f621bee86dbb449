#pragma once

#include "common/components/combat/durability.h"
#include "common/components/combat/turretbases.h"
#include "common/components/spatial/children.h"
#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/statsbonuses.h"

#include <cstdint>
#include <map>
#include <vector>

class Matrix;
class TurretTemplate;

namespace cp
{

class Turret;

// The turrets mounted on a craft: the list of its turret entities (filled and
// emptied by the craft's child registration), the craft's three turret slot
// allowances and the slot questions, who mans which turret, one energy
// consumer for all turret weapons, the making of turrets from templates and
// their removal when their mount became invalid. Updated in the scene's
// update of the craft; the queries read without a lock.
class Turrets : public EnergyConsumer,
                public PlanChangeCallbackReceiver,
                public Durability::DestroyedCallbackReceiver,
                public Children::ChildRegistrationReceiver,
                public StatsBonuses::ChangeReceiver,
                public TurretBases::CallbackReceiver
{
public:
    static constexpr int Type = 206;
    static constexpr int Slot = 23;
    static_assert(Slot == TypeToSlot(Type));

    class AddedCallbackReceiver
    {
    public:
        virtual void onTurretAdded(Turrets* turrets, Turret* turret) = 0;

    protected:
        ~AddedCallbackReceiver() = default;
    };
    class RemovedCallbackReceiver
    {
    public:
        // The turret left the list.
        virtual void onTurretLeft(Turrets* turrets, Turret* turret) = 0;
        // The turret is taken off because building invalidated its mount.
        virtual void onTurretDetached(Turrets* turrets, Turret* turret) = 0;

    protected:
        ~RemovedCallbackReceiver() = default;
    };
    class DestroyedCallbackReceiver
    {
    public:
        virtual void onCraftTurretDestroyed(Turrets* turrets, Turret* turret) = 0;

    protected:
        ~DestroyedCallbackReceiver() = default;
    };

    // Crew amounts by profession.
    using CrewAmounts = std::map<int32_t, float>;

    explicit Turrets(Entity* entity);
    // The energy consumer's values; no receivers, no turrets, allowances 0.
    Turrets(const Turrets& other);

    void addAddedReceiver(AddedCallbackReceiver* receiver, int32_t order = 0) { addedReceivers.add(receiver, order); }
    void addRemovedReceiver(RemovedCallbackReceiver* receiver, int32_t order = 0)
    {
        removedReceivers.add(receiver, order);
    }
    void addDestroyedReceiver(DestroyedCallbackReceiver* receiver, int32_t order = 0)
    {
        destroyedReceivers.add(receiver, order);
    }

    // Needs the craft's Plan, Durability and Children (missing-component
    // error otherwise) and registers with them, then with the stat bonuses
    // and turret bases when the craft has them.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Mans the turrets and selects them by the active weapon groups.
    void update(float timeStep) override;
    void frameEndUpdate() override;
    Turrets* clone() const override { return new Turrets(*this); }
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // Also passes the factor to every turret's weapons.
    void setEnergyFactor(float factor) override;
    // The turrets' weapons together, manned or not.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override { return "data/textures/icons/turret.png"; }
    int getDefaultPriority() const override { return 1; }

    // The craft was destroyed: every turret with it.
    void onDestroyed(Durability& durability, DamageSource source) override;
    void onPlanChanged(Plan&, bool) override {}
    // Detaches (building) or destroys (damage) the turrets whose mount
    // became invalid.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onChildRegistered(Children&, Entity& child) override { registerTurret(child); }
    void onChildUnregistered(Children&, Entity& child) override { unregisterTurret(child); }
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;
    void onTurretDesignChanged(TurretBases*, int, TurretDesign*) override
    {
        basesChanged = true;
    }

    // A turret of the template on the block at the transform (in the craft's
    // plan space); null without scene. The new entity joins the list when
    // the scene registers it as the craft's child. Throws the
    // missing-component error when the craft has no Owner.
    Entity* addTurret(const TurretTemplate& turret, const Matrix& localTransform, int32_t part);
    // Tells the turret and the receivers, then sets the turret entity for
    // deletion; without scene only the notifications. The turret stays
    // listed until the scene unregisters it.
    void destroyTurret(Turret* turret);
    void detachTurret(Turret* turret);
    // Lists a child with a Turret once (sorted by entity index) and tells the
    // added receivers; takes one out and tells the removed receivers (also
    // for a child that was not listed). Children without Turret are ignored.
    void registerTurret(Entity& child);
    void unregisterTurret(Entity& child);

    // Slots used by the listed armed (unarmed) turrets; a turret with both
    // kinds of weapons counts in both.
    int getNumArmedTurrets() const;
    int getNumUnarmedTurrets() const;
    int countArmedTurrets() const;
    int countUnarmedTurrets() const;
    int getAllowedArmedTurrets() const { return allowedArmed; }
    int getAllowedUnarmedTurrets() const { return allowedUnarmed; }
    int getAllowedArbitraryTurrets() const { return allowedArbitrary; }
    // Without bonuses every allowance is 1.
    int getAllowedArmedTurrets(bool withBonuses) const { return withBonuses ? allowedArmed : 1; }
    int getAllowedUnarmedTurrets(bool withBonuses) const { return withBonuses ? allowedUnarmed : 1; }
    int getFreeArmedTurrets() const;
    int getFreeUnarmedTurrets() const;
    int getFreeArbitraryTurrets() const;
    int getFreeArbitraryTurrets(bool withBonuses) const;
    int getFreeArmedTurrets(int usedArmed, int usedUnarmed) const;
    int getFreeUnarmedTurrets(int usedArmed, int usedUnarmed) const;
    bool isTurretAllowed(const TurretTemplate& turret) const;
    bool canReplaceTurret(const TurretTemplate& old, const TurretTemplate& replacement) const;
    const std::vector<Turret*>& getTurrets() const { return turrets; }

    // A turret's crew requirement: the workforce of its own crew by
    // profession, the per-turret stat bonuses of the craft applied.
    CrewAmounts getCrewRequirement(const Turret& turret) const;
    // The crews of all turrets, summed by profession.
    CrewAmounts getRequiredCrew() const;
    // The largest weapons reach over the turrets; 0 without.
    float getMaxReach() const;

private:
    struct FreeSlots
    {
        int armed;
        int unarmed;
        int arbitrary;
    };
    FreeSlots freeSlots(int64_t usedArmed, int64_t usedUnarmed, int armed, int unarmed, int arbitrary) const;
    bool fits(bool armed, bool unarmed, int requested, int64_t usedArmed, int64_t usedUnarmed) const;
    // The used slots of the listed armed (unarmed) turrets, unclamped.
    int64_t usedSlots(bool armed) const;
    void refreshAllowances();
    void updateOperability();
    void updateSelection();
    void markTurretsForNewAngles();
    void deleteTurret(Turret* turret);

    ReceiverRegistry<DestroyedCallbackReceiver> destroyedReceivers;
    ReceiverRegistry<AddedCallbackReceiver> addedReceivers;
    ReceiverRegistry<RemovedCallbackReceiver> removedReceivers;
    std::vector<Turret*> turrets;
    int32_t allowedUnarmed = 0;
    int32_t allowedArmed = 0;
    int32_t allowedArbitrary = 0;
    bool basesChanged = false;
};

} // namespace cp
