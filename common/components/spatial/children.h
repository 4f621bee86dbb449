#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/uuid.h"

#include <map>
#include <set>
#include <vector>

namespace cp
{

// The registry of the entities attached to this one (a craft's turrets and
// whatever else is mounted on it). Rebuilt at run time from the children that
// register themselves; children known only by id wait until an entity of that
// id enters the scene. Deleting the entity detaches its children and sets
// them for deletion.
//
// The registry keeps plain pointers but trusts none of them: a child counts
// only while the entity's scene still holds it under its id and its
// ParentEntity names this entity.
class Children : public BaseComponent
{
public:
    static constexpr int Type = 12;
    static constexpr int Slot = 11;
    static_assert(Slot == TypeToSlot(Type));

    // Told of children added to and removed from the registry.
    class ChildRegistrationReceiver
    {
    public:
        virtual ~ChildRegistrationReceiver() = default;
        virtual void onChildRegistered(Children& children, Entity& child) = 0;
        virtual void onChildUnregistered(Children& children, Entity& child) = 0;
    };

    explicit Children(Entity* entity);
    // No receivers; the resolved children become pending ids.
    Children(const Children& other);

    // Enters the child (again) and tells every receiver, also for a child
    // that was registered already.
    void addChild(Entity& child);
    // Takes the child out and tells the receivers; a non-child tells nobody.
    void removeChild(Entity& child);
    // The entity of that id in the scene, else a pending id.
    void addChild(const ut::uuid& id);
    void removeChild(const ut::uuid& id);

    // The children that are still attached, in registry order.
    std::vector<Entity*> getChildren() const;
    const std::set<ut::uuid>& getPendingChildIds() const { return pendingChildIds; }

    void onAddedToScene() override;
    // Detaches every child and sets it for deletion.
    void onRemoveFromScene() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Refreshes the parent id that each child holds.
    void onIndexChanged(const ut::uuid& previous, const ut::uuid& current) override;
    void onEntityAdded(Entity& entity) override;
    BaseComponent* clone() const override;

    ReceiverRegistry<ChildRegistrationReceiver> receivers;

private:
    // The registered children that the scene still holds and whose
    // ParentEntity names parentId.
    std::vector<Entity*> attachedChildren(const ut::uuid& parentId) const;
    void notifyRegistered(Entity& child);

    // Child pointer → the id under which the scene held it when it registered.
    std::map<Entity*, ut::uuid> children;
    std::set<ut::uuid> pendingChildIds;
};

} // namespace cp
