#include "common/components/spatial/localpositioner.h"

#include "common/components/spatial/parententity.h"
#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <stdexcept>

namespace cp
{

LocalPositioner::LocalPositioner(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void LocalPositioner::updatePlacement()
{
    Entity* entity = getEntity();
    if (!entity)
        throw std::runtime_error("Component ParentEntity not found");
    Entity* parent = entity->getComponent<ParentEntity>()->getParent();
    if (!parent)
        return;

    Matrix parentWorld;
    {
        // The parent may itself be placed by another worker in this pass.
        ut::TimedLockGuard<std::mutex> guard(parent->getMutex(), UT_LOCK_SITE, "parent entity mutex");
        const Position* parentPosition = parent->getComponent<Position>();
        if (placed && parentPosition->getChangeCounter() == lastParentChange)
            return;
        parentWorld = parentPosition->getCurrent().getMatrix();
    }

    Position* own = entity->getComponent<Position>();
    {
        ut::TimedLockGuard<std::mutex> guard(entity->getMutex(), UT_LOCK_SITE, "entity mutex");
        own->setTransform(localMatrix * parentWorld);
    }
    {
        ut::TimedLockGuard<std::mutex> guard(parent->getMutex(), UT_LOCK_SITE, "parent entity mutex");
        lastParentChange = parent->getComponent<Position>()->getChangeCounter();
    }
    placed = true;
}

void LocalPositioner::serialize(IOutDataStream& out) const
{
    out << localMatrix;
}

void LocalPositioner::deserialize(IInDataStream& in)
{
    in >> localMatrix;
}

void LocalPositioner::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("local_position", localMatrix);
}

void LocalPositioner::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    localMatrix = row.get("local_position", Matrix());
}

void LocalPositioner::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void LocalPositioner::update(float)
{
    updatePlacement();
}

LocalPositioner* LocalPositioner::clone() const
{
    return new LocalPositioner(*this);
}

} // namespace cp
