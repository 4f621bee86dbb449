#pragma once

#include "common/components/combat/ishotintersection.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componenttype.h"
#include "common/entity/receiverregistry.h"

#include <functional>

namespace cp
{

// Lets an entity take part in the scene's shot collision tests as if it were a
// shot. The torpedo fills its fields every frame and installs the three test
// hooks; the scene tells it the hits, which it passes to its receivers (on the
// server the torpedo's impact handling). Written only by its own entity's
// update, read by the scene's collision work afterwards.
class ShotIntersection : public BaseComponent, public IShotIntersection
{
public:
    static constexpr int Type = 507;
    static constexpr int Slot = 76;
    static_assert(Slot == TypeToSlot(Type));

    using HullTest = std::function<bool(const IShotIntersection&, const Intersection&, int32_t&, glm::vec3&)>;
    using ShieldTest = std::function<bool(const IShotIntersection&, const Shield&, glm::vec3&)>;
    using CandidateSearch = std::function<bool(const IShotIntersection&, std::vector<Entity*>&, IScene*)>;

    class HullHitCallbackReceiver
    {
    public:
        virtual void onHullHit(IShotIntersection& shot, Plan& plan, BlockPlanItem& block, const glm::vec3& point) = 0;

    protected:
        ~HullHitCallbackReceiver() = default;
    };
    class ShieldHitCallbackReceiver
    {
    public:
        virtual void onShieldHit(IShotIntersection& shot, Shield& shield, const glm::vec3& point) = 0;

    protected:
        ~ShieldHitCallbackReceiver() = default;
    };
    class EntityHitCallbackReceiver
    {
    public:
        virtual void onEntityHit(IShotIntersection& shot, Entity& entity, const glm::vec3& point) = 0;

    protected:
        ~EntityHitCallbackReceiver() = default;
    };

    explicit ShotIntersection(Entity* entity);
    // A fresh component: no field, hook or receiver is taken over.
    ShotIntersection* clone() const override;

    void addHullHitReceiver(HullHitCallbackReceiver* receiver, int32_t order = 0)
    {
        hullHitReceivers.add(receiver, order);
    }
    void addShieldHitReceiver(ShieldHitCallbackReceiver* receiver, int32_t order = 0)
    {
        shieldHitReceivers.add(receiver, order);
    }
    void addEntityHitReceiver(EntityHitCallbackReceiver* receiver, int32_t order = 0)
    {
        entityHitReceivers.add(receiver, order);
    }

    // Enters (takes out) this shot in the set of its entity's scene, under the
    // scene's mutex; nothing without entity or scene. Entering twice keeps one
    // entry.
    void registerForShotCollisions();
    void unregisterFromShotCollisions();

    void onHullHit(Plan& plan, BlockPlanItem& block, const glm::vec3& point) override;
    void onShieldHit(Shield& shield, const glm::vec3& point) override;
    void onEntityHit(Entity& entity, const glm::vec3& point) override;
    bool isAreaHit() const override { return areaHit; }
    // The hooks' answers; false (and no candidate) without a hook.
    bool testHullHit(const Intersection& hull, int32_t& block, glm::vec3& point) const override;
    bool testShieldHit(const Shield& shield, glm::vec3& point) const override;
    bool findCandidates(std::vector<Entity*>& candidates, IScene* scene) const override;
    // The active flag, and false once the entity is set for deletion.
    bool isActive() const override;
    bool penetratesShields() const override { return shieldPenetration; }
    Sphere getSphere() const override { return sphere; }
    ut::uuid getIgnoredEntity() const override { return ignoredEntity; }
    ut::uuid getShooter() const override { return shooter; }
    int32_t getFactionIndex() const override { return factionIndex; }
    glm::vec3 getPosition() const override { return position; }

    bool areaHit = false;
    bool active = true;
    bool shieldPenetration = false;
    Sphere sphere;
    ut::uuid ignoredEntity;
    ut::uuid shooter;
    int32_t factionIndex = 0;
    glm::vec3 position{0.0f};
    HullTest hullTest;
    ShieldTest shieldTest;
    CandidateSearch candidateSearch;

private:
    ReceiverRegistry<HullHitCallbackReceiver> hullHitReceivers;
    ReceiverRegistry<ShieldHitCallbackReceiver> shieldHitReceivers;
    ReceiverRegistry<EntityHitCallbackReceiver> entityHitReceivers;
};

} // namespace cp
