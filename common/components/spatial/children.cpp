#include "common/components/spatial/children.h"

#include "common/components/spatial/parententity.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/util/diagnostics/timedlockguard.h"

namespace cp
{

Children::Children(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Children::Children(const Children& other) : BaseComponent(other)
{
    for (const auto& [child, id] : other.children)
        pendingChildIds.insert(id);
}

void Children::addChild(Entity& child)
{
    children[&child] = child.getIndex();
    pendingChildIds.erase(child.getIndex());
    notifyRegistered(child);
}

void Children::removeChild(Entity& child)
{
    pendingChildIds.erase(child.getIndex());
    if (children.erase(&child) == 0)
        return;
    receivers.notify([&](ChildRegistrationReceiver& receiver) { receiver.onChildUnregistered(*this, child); });
}

void Children::addChild(const ut::uuid& id)
{
    IScene* scene = getScene();
    if (Entity* child = scene ? scene->getEntity(id) : nullptr)
        addChild(*child);
    else
        pendingChildIds.insert(id);
}

void Children::removeChild(const ut::uuid& id)
{
    for (auto it = children.begin(); it != children.end(); ++it)
    {
        if (it->second != id)
            continue;
        Entity* child = it->first;
        // Only the scene still holding the pointer proves that it is alive.
        IScene* scene = getScene();
        if (scene && scene->getEntity(id) == child)
        {
            removeChild(*child);
            return;
        }
        children.erase(it);
        break;
    }
    pendingChildIds.erase(id);
}

std::vector<Entity*> Children::getChildren() const
{
    const Entity* own = getEntity();
    return own ? attachedChildren(own->getIndex()) : std::vector<Entity*>();
}

std::vector<Entity*> Children::attachedChildren(const ut::uuid& parentId) const
{
    std::vector<Entity*> attached;
    IScene* scene = getScene();
    if (!scene)
        return attached;
    for (const auto& [child, id] : children)
    {
        if (scene->getEntity(id) != child)
            continue;
        const auto* link = child->findComponent<ParentEntity>();
        if (link && link->getParentId() == parentId)
            attached.push_back(child);
    }
    return attached;
}

void Children::notifyRegistered(Entity& child)
{
    receivers.notify([&](ChildRegistrationReceiver& receiver) { receiver.onChildRegistered(*this, child); });
}

void Children::onAddedToScene()
{
    IScene* scene = getScene();
    if (!scene)
        return;
    const std::set<ut::uuid> pending = pendingChildIds;
    for (const ut::uuid& id : pending)
    {
        if (Entity* child = scene->getEntity(id))
            addChild(*child);
    }
}

void Children::onRemoveFromScene()
{
    Entity* own = getEntity();
    IScene* scene = getScene();
    if (!own || !scene)
        return;
    for (Entity* child : attachedChildren(own->getIndex()))
    {
        child->findComponent<ParentEntity>()->setParentEntity(nullptr);
        scene->setForDeletion(child, 0);
    }
}

void Children::onSceneChanged(IScene*, IScene* current)
{
    if (!current)
        return;
    ut::TimedLockGuard<std::recursive_mutex> guard(current->getMutex(), UT_LOCK_SITE, "scene mutex");
    current->addEntityAddedListener(this);
    current->addEntityRemovedListener(this);
}

void Children::onIndexChanged(const ut::uuid& previous, const ut::uuid&)
{
    Entity* own = getEntity();
    if (!own)
        return;
    for (Entity* child : attachedChildren(previous))
        child->findComponent<ParentEntity>()->setParentEntity(own);
}

void Children::onEntityAdded(Entity& entity)
{
    if (pendingChildIds.erase(entity.getIndex()) == 0)
        return;
    children[&entity] = entity.getIndex();
    notifyRegistered(entity);
}

BaseComponent* Children::clone() const
{
    return new Children(*this);
}

} // namespace cp
