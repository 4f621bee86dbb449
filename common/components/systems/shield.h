#pragma once

#include "common/components/combat/damagesource.h"
#include "common/components/combat/damagetype.h"
#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/bsptree.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Ray;
enum class DescriptorKind : uint8_t;

namespace cp
{

class ShieldShapeWorkPacket;

// The energy shield of a craft: a pool of shield points in front of the hull.
// Its maximum comes from the plan's shield generators, scaled by a factor and
// the craft's bonuses; it recharges some seconds after the last hit as far as
// the energy system supplies it, and drains while the supply is below half.
// Overloads switch it off for a while. Its shape, a set of boxes around the
// plan computed in the background, answers the hit tests of shots and
// torpedoes. No lock: used on the thread that owns the entity's scene.
class Shield : public EnergyConsumer, public PlanChangeCallbackReceiver, public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 301;
    static constexpr int Slot = 50;
    static_assert(Slot == TypeToSlot(Type));

    // The damage type against which the shield takes (1 - factor) × damage.
    // Never changed once made, so clones and askers may share it: a changed
    // or received resistance is a new record.
    struct ShieldResistance
    {
        DamageType type = DamageType::None;
        float factor = 0.0f;
    };

    // A hit since the last update, at most one per inflictor.
    struct ShieldHitRecord
    {
        glm::vec3 location{0.0f};
        ut::uuid inflictor;
        DamageType type = DamageType::None;
    };

    // Told of damage (also of fully resisted hits, with 0) and of healing.
    // A receiver that wants both registers in both lists.
    class CallbackReceiver
    {
    public:
        virtual void onShieldDamaged(Shield& shield, float amount, DamageType type, const glm::vec3& location,
                                     const ut::uuid& inflictor) = 0;
        virtual void onShieldHealed(Shield& shield, float amount) = 0;

    protected:
        ~CallbackReceiver() = default;
    };

    // Told when the shield comes up: from 0 points, or at the end of a deactivation.
    class ActivationCallbackReceiver
    {
    public:
        virtual void onShieldActivate(Shield& shield) = 0;

    protected:
        ~ActivationCallbackReceiver() = default;
    };

    // Told when the shield goes down to 0 points or is deactivated.
    class DeactivationCallbackReceiver
    {
    public:
        virtual void onShieldDeactivate(Shield& shield) = 0;

    protected:
        ~DeactivationCallbackReceiver() = default;
    };

    // Told when a new shape was taken over.
    class FormChangedCallbackReceiver
    {
    public:
        virtual void onShieldFormChanged(Shield& shield) = 0;

    protected:
        ~FormChangedCallbackReceiver() = default;
    };

    explicit Shield(Entity* entity);
    // Every value, the hits, the bounds and the sphere of the shape (not its
    // boxes, its tree nor the shape work in flight); the unchanging
    // resistance record is shared; no entity and no receivers.
    Shield(const Shield& other);
    // Cancels the shape work in flight.
    ~Shield() override;

    double getDurability() const { return durability; }
    double getMaxDurability() const { return maxDurability; }
    double getMaxDurabilityFactor() const { return maxDurabilityFactor; }
    // The plan's value; with bonus, the shield-maximum bonus applied (not
    // below 0) when the base is above 0 and the entity has bonuses.
    double getBaseMaxDurability(bool withBonus = false) const;
    // Points and maximum above 0 and no deactivation running.
    bool isActive() const;
    // durability ÷ maximum while active, else 0.
    float getActiveFraction() const;
    std::shared_ptr<const ShieldResistance> getResistance() const { return resistance; }
    bool isImmuneToDeactivation() const { return immuneToDeactivation; }
    bool isImpenetrable() const { return impenetrable; }
    bool isInvincible() const { return invincible; }
    bool getStartFull() const { return startFull; }
    float getTimeSinceLastHit() const { return timeSinceLastHit; }
    float getDeactivationTime() const { return deactivationTime; }
    float getDeactivationCharge() const { return deactivationCharge; }
    float getRechargeTime() const { return rechargeTime; }
    float getRechargeDelayAfterHit() const { return rechargeDelayAfterHit; }
    float getRechargeDelayWhenDown() const { return rechargeDelayWhenDown; }
    const std::vector<ShieldHitRecord>& getHits() const { return hits; }

    // Damage from a shot, torpedo or script; a non-finite amount is ignored,
    // and the amount after the resistance counts at least 0 (never heals).
    // Only weapon and torpedo damage is reported to the damage receivers.
    void inflictDamage(double amount, DamageSource source, DamageType type, const glm::vec3& location,
                       const ut::uuid& inflictor);
    // Clamped into 0 .. maximum; tells activation, deactivation and healing.
    // A non-finite value is ignored.
    void setDurability(double value);
    // Adds the amount (negative lowers the shield); nothing while invincible.
    void heal(double amount);
    void changeDurability(double amount);
    // Adds the overload; above 1, or while a deactivation runs, the shield is
    // off for duration seconds. Nothing while immune; non-finite values are ignored.
    void deactivate(float amount, float duration);
    // Non-finite values are ignored.
    void setBaseMaxDurability(double value);
    void setMaxDurabilityFactor(double factor);
    void setImmuneToDeactivation(bool on);
    void setImpenetrable(bool on);
    void setInvincible(bool on);
    // Fills the shield to its maximum at the end of the entity's initialisation.
    void setStartFull(bool on) { startFull = on; }
    // Ships, stations and fighters start with a full shield.
    void prepareForKind(DescriptorKind kind);
    // Always a new record; a non-finite factor is ignored.
    void setResistance(DamageType type, float factor);
    void removeResistance();
    // Applies the maximum factor and the bonuses to the base maximum, keeping
    // the shield's fraction.
    void recomputeMaximum();

    // Receivers are not owned and must live as long as the component.
    void addDamageReceiver(int32_t priority, CallbackReceiver* receiver);
    void addHealReceiver(int32_t priority, CallbackReceiver* receiver);
    void addActivationReceiver(int32_t priority, ActivationCallbackReceiver* receiver);
    void addDeactivationReceiver(int32_t priority, DeactivationCallbackReceiver* receiver);
    void addFormChangedReceiver(int32_t priority, FormChangedCallbackReceiver* receiver);

    // Shape. Cancels and drops the computation in flight, then starts the
    // background computation of the boxes around the plan's tree (may be
    // null); a shield without maximum loses its boxes and tree instead.
    void startShapeWork(std::shared_ptr<const ::BspTree<int>> tree);
    const std::shared_ptr<ShieldShapeWorkPacket>& getPendingShapeWork() const { return pendingWork; }
    const std::vector<ShapedBox>& getShapeBoxes() const { return boxes; }
    const ShapedBox& getShapeBounds() const { return bounds; }
    const Sphere& getBoundingSphere() const { return boundingSphere; }
    bool hasShape() const { return shapeTree != nullptr; }

    // Hit tests against the shape; false without shape, whatever the points.
    // The segment runs from the ray's origin to origin + direction; the hit
    // is the nearest point. The world forms throw std::runtime_error
    // "Component Position not found" without position component.
    bool intersectRay(const Ray& segment, glm::vec3& hit) const;
    bool intersectLocalRay(const Ray& segment, glm::vec3& hit) const;
    bool intersectsSphere(const Sphere& sphere) const;
    bool intersectsLocalSphere(const Sphere& sphere) const;
    // Strictly inside one of the boxes (local coordinates).
    bool containsPoint(const glm::vec3& point) const;

    // Energy consumer part, points, hit timer, flags, factor, resistance. A
    // short stream throws std::out_of_range, a non-finite value
    // std::runtime_error; nothing of the shield's own part is applied then.
    // Reading tells nobody.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Adds the hits, the deactivation and the base maximum. Reading takes the
    // base maximum and then the points exactly as received (within the new
    // maximum), and replays the received hits and changes to the receivers;
    // refused as above, also when it claims more hits than it holds.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Enters the plan's change receivers and the bonuses' receivers.
    void connect() override;
    // Fills the shield when it starts full.
    void finishInitialization() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Takes over a finished shape; true when no shape work is pending.
    bool isAsyncWorkFinished() override;
    // Hit timer, overload decay, deactivation and recharge or drain; seconds.
    void update(float timeStep) override;
    Shield* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    double getRequiredEnergy() const override { return requiredEnergy; }
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // New base maximum, requirement and shape from the plan's statistics.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

private:
    // Into 0 .. maximum without telling anyone.
    void clampDurability();
    // The maximum from the base, the factor and the bonuses; the points stay.
    void applyMaximum();
    // Tells the receivers and marks what setDurability tells and marks for a
    // change from old to the present points.
    void announceDurabilityChange(double old);
    void notifyActivate();
    void notifyDeactivate();
    void notifyDamaged(float amount, DamageType type, const glm::vec3& location, const ut::uuid& inflictor);
    void writeTail(IOutDataStream& out) const;

    double durability = 0.0;
    double baseMaxDurability = 0.0;
    double maxDurability = 0.0;
    double maxDurabilityFactor = 1.0;
    bool startFull = false;
    float timeSinceLastHit = 60.0f;
    double requiredEnergy = 0.0;
    bool immuneToDeactivation = false;
    float deactivationTime = 0.0f;
    float deactivationCharge = 0.0f;
    std::shared_ptr<const ShieldResistance> resistance;
    bool impenetrable = false;
    bool invincible = false;
    float rechargeTime = 180.0f;
    float rechargeDelayAfterHit = 30.0f;
    float rechargeDelayWhenDown = 40.0f;
    std::vector<ShieldHitRecord> hits;

    std::shared_ptr<::BspTree<int>> shapeTree;
    std::vector<ShapedBox> boxes;
    ShapedBox bounds;
    Sphere boundingSphere;
    std::shared_ptr<ShieldShapeWorkPacket> pendingWork;

    ReceiverRegistry<CallbackReceiver> damageReceivers;
    ReceiverRegistry<CallbackReceiver> healReceivers;
    ReceiverRegistry<ActivationCallbackReceiver> activationReceivers;
    ReceiverRegistry<DeactivationCallbackReceiver> deactivationReceivers;
    ReceiverRegistry<FormChangedCallbackReceiver> formChangedReceivers;
};

} // namespace cp
