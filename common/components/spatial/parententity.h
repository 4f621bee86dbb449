#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/uuid.h"

namespace cp
{

// Names the entity that this one is mounted on (a turret's craft) by its id,
// the persistent part of the link, and caches that entity once it is in the
// same scene. Attaching registers the entity at the parent's Children.
//
// The cached pointer is trusted only while the entity's scene still holds the
// parent under its id. An entity can never become its own ancestor.
class ParentEntity : public BaseComponent
{
public:
    static constexpr int Type = 503;
    static constexpr int Slot = 72;
    static_assert(Slot == TypeToSlot(Type));

    // Longest chain of ancestors that is followed.
    static constexpr int maxDepth = 64;

    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        // The cached parent changed; null when the entity was detached.
        virtual void onParentChanged(ParentEntity& component, Entity* parent) = 0;
        // Attaching to that entity was refused.
        virtual void onParentRejected(ParentEntity& component, Entity* rejected, const ut::uuid& rejectedId) = 0;
    };

    explicit ParentEntity(Entity* entity);
    // The parent id only: no cached parent, no receivers.
    ParentEntity(const ParentEntity& other);

    // Attaches to the entity, or detaches with null (the parent id stays).
    // Refuses, logs and tells the receivers when the entity already has
    // another parent, when the new parent has no Children, is this entity or
    // one of its descendants, or lives in another scene.
    void setParentEntity(Entity* parent);
    // The cached parent, else the parent id resolved in the scene; may be null.
    Entity* getParent();
    const ut::uuid& getParentId() const { return parentId; }
    // Stores the id and attaches to the entity of that id in the scene (or detaches).
    void setParentId(const ut::uuid& id);
    void resolveParent();
    // Leaves the parent and forgets its id.
    void clearParent();
    // Number of ancestors reachable through cached parents, at most maxDepth.
    int getDepth() const;

    // Parent id as 16 raw bytes.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Column "parent"; a bad cell reads as no parent (with a warning).
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void onAddedToScene() override;
    // Leaves the parent's registry.
    void onRemoveFromScene() override;
    // Forgets the cached parent (it belongs to the old scene).
    void onSceneChanged(IScene* previous, IScene* current) override;
    void onEntityAdded(Entity& entity) override;
    BaseComponent* clone() const override;

    ReceiverRegistry<CallbackReceiver> receivers;

private:
    // The cached parent while it is still valid; forgets a stale one.
    Entity* liveParent();
    Entity* liveParent() const;
    // Attaches to parent (or detaches with null) given the valid old parent;
    // false when refused.
    bool attach(Entity* parent, Entity* old);
    // Refuses (logs, tells, leaves the component unattached) a parent that is
    // this entity, one of its descendants or in another scene.
    bool refuse(Entity& parent);
    void reject(Entity& rejected);
    void leaveRegistry(Entity* old);
    Entity* findInScene(const ut::uuid& id) const;

    ut::uuid parentId;
    Entity* parent = nullptr;
};

} // namespace cp
