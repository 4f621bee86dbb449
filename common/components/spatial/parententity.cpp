#include "common/components/spatial/parententity.h"

#include "common/components/spatial/children.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/iscene.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/work/format.h"

#include <exception>
#include <string>
#include <utility>

namespace cp
{

namespace
{

// The entity's translated type name for a report; never throws.
std::string reportTypeName(const Entity& entity)
{
    const auto* type = entity.findComponent<EntityType>();
    if (!type)
        return "Unknown";
    try
    {
        return type->getTypeName();
    }
    catch (const std::exception&)
    {
        return "Unknown " + std::to_string(type->getEntityType());
    }
}

// "Entity <id> (<type>) tried to register at parent <id> (<type>), <reason>"
void logRefusedRegistration(const Entity& child, const Entity& parent, const char* reason)
{
    ut::err << ut::format("Entity %s (%s) tried to register at parent %s (%s), %s", child.getIndex().toString(),
                          reportTypeName(child), parent.getIndex().toString(), reportTypeName(parent), reason)
            << std::endl;
}

} // namespace

ParentEntity::ParentEntity(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

ParentEntity::ParentEntity(const ParentEntity& other) : BaseComponent(other), parentId(other.parentId)
{
}

Entity* ParentEntity::findInScene(const ut::uuid& id) const
{
    IScene* scene = getScene();
    return scene ? scene->getEntity(id) : nullptr;
}

Entity* ParentEntity::liveParent() const
{
    if (!parent)
        return nullptr;
    // Outside a scene nothing deletes entities behind the component's back.
    IScene* scene = getScene();
    if (!scene)
        return parent;
    return scene->getEntity(parentId) == parent ? parent : nullptr;
}

Entity* ParentEntity::liveParent()
{
    Entity* live = std::as_const(*this).liveParent();
    if (!live)
        parent = nullptr;
    return live;
}

void ParentEntity::setParentEntity(Entity* newParent)
{
    Entity* old = liveParent();
    attach(newParent, old);
}

bool ParentEntity::attach(Entity* newParent, Entity* old)
{
    if (!newParent)
    {
        parent = nullptr;
        leaveRegistry(old);
    }
    else if (!old)
    {
        if (refuse(*newParent))
            return false;
        if (Entity* own = getEntity())
        {
            auto* registry = newParent->findComponent<Children>();
            if (!registry)
            {
                logRefusedRegistration(*own, *newParent, "but parent has no cp::Children.");
                reject(*newParent);
                parent = nullptr;
                parentId = ut::uuid();
                return false;
            }
            registry->addChild(*own);
        }
        parent = newParent;
        parentId = newParent->getIndex();
    }
    else if (old == newParent)
    {
        parentId = newParent->getIndex();
    }
    else
    {
        ut::err << "Component already has a different parent entity assigned" << std::endl;
        reject(*newParent);
        return false;
    }

    if (parent != old)
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onParentChanged(*this, parent); });
    return true;
}

bool ParentEntity::refuse(Entity& newParent)
{
    Entity* own = getEntity();
    if (!own)
        return false;
    const char* reason = nullptr;
    if (own->getScene() && newParent.getScene() != own->getScene())
        reason = "but parent is in another scene.";
    else
    {
        // Walking up from the new parent must not lead back here.
        const Entity* ancestor = &newParent;
        for (int depth = 0; ancestor && depth <= maxDepth; ++depth)
        {
            if (ancestor == own)
            {
                reason = "but parent is the entity itself or one of its descendants.";
                break;
            }
            const auto* link = ancestor->findComponent<ParentEntity>();
            ancestor = link ? link->liveParent() : nullptr;
        }
    }
    if (!reason)
        return false;
    logRefusedRegistration(*own, newParent, reason);
    reject(newParent);
    parent = nullptr;
    parentId = ut::uuid();
    return true;
}

void ParentEntity::reject(Entity& rejected)
{
    const ut::uuid rejectedId = rejected.getIndex();
    receivers.notify(
        [&](CallbackReceiver& receiver) { receiver.onParentRejected(*this, &rejected, rejectedId); });
}

void ParentEntity::leaveRegistry(Entity* old)
{
    Entity* own = getEntity();
    if (!own || !old)
        return;
    if (auto* registry = old->findComponent<Children>())
        registry->removeChild(*own);
}

Entity* ParentEntity::getParent()
{
    if (Entity* live = liveParent())
        return live;
    setParentEntity(findInScene(parentId));
    return parent;
}

void ParentEntity::setParentId(const ut::uuid& id)
{
    Entity* old = liveParent();
    const ut::uuid oldId = parentId;
    parentId = id;
    if (!attach(findInScene(id), old) && old)
        parentId = oldId;
}

void ParentEntity::resolveParent()
{
    setParentEntity(findInScene(parentId));
}

void ParentEntity::clearParent()
{
    const bool hadParent = parent != nullptr;
    leaveRegistry(liveParent());
    parentId = ut::uuid();
    parent = nullptr;
    if (hadParent)
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onParentChanged(*this, nullptr); });
}

int ParentEntity::getDepth() const
{
    const Entity* own = getEntity();
    const Entity* ancestor = liveParent();
    int depth = 0;
    while (ancestor && depth < maxDepth)
    {
        ++depth;
        if (ancestor == own)
            break;
        const auto* link = ancestor->findComponent<ParentEntity>();
        ancestor = link ? link->liveParent() : nullptr;
    }
    return depth;
}

void ParentEntity::serialize(IOutDataStream& out) const
{
    out << parentId;
}

void ParentEntity::deserialize(IInDataStream& in)
{
    in >> parentId;
}

void ParentEntity::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("parent", parentId);
}

void ParentEntity::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    parentId = row.get("parent", ut::uuid());
}

void ParentEntity::onAddedToScene()
{
    setParentEntity(findInScene(parentId));
}

void ParentEntity::onRemoveFromScene()
{
    leaveRegistry(liveParent());
}

void ParentEntity::onSceneChanged(IScene*, IScene* current)
{
    parent = nullptr;
    if (!current)
        return;
    ut::TimedLockGuard<std::recursive_mutex> guard(current->getMutex(), UT_LOCK_SITE, "scene mutex");
    current->addEntityAddedListener(this);
}

void ParentEntity::onEntityAdded(Entity& entity)
{
    if (!parent && !parentId.isNil() && entity.getIndex() == parentId)
        setParentEntity(&entity);
}

BaseComponent* ParentEntity::clone() const
{
    return new ParentEntity(*this);
}

} // namespace cp
