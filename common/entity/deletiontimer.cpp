#include "common/entity/deletiontimer.h"

#include "common/data/datatable.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/iscene.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr double updateInterval = 1.0;

} // namespace

namespace cp
{

DeletionTimer::DeletionTimer(Entity* entity) : BaseComponent(entity, Type, Slot), updates(updateInterval)
{
}

DeletionTimer::DeletionTimer(const DeletionTimer& other)
    : BaseComponent(other), timeLeft(other.timeLeft), updates(updateInterval)
{
}

void DeletionTimer::disable()
{
    timeLeft = std::numeric_limits<double>::infinity();
}

bool DeletionTimer::isDisabled() const
{
    return timeLeft > std::numeric_limits<double>::max();
}

void DeletionTimer::prepareForKind(DescriptorKind kind)
{
    if (kind == DescriptorKind::wreckage)
        disable();
}

void DeletionTimer::onSceneChanged(IScene*, IScene* current)
{
    if (!current || !current->isServerSector())
        return;
    updates.enter(*this, current);
}

void DeletionTimer::update(float timeStep)
{
    updates.next(*this);
    timeLeft -= timeStep;
    if (timeLeft > 0.0)
        return;

    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
    // The scene decides whether the entity may go; a repeated request does nothing.
    locked.scene->setForDeletion(getEntity(), 0);
}

void DeletionTimer::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    table.setCurrentRow(row.getIndex());
    table.set<double>("time_left", timeLeft);
}

void DeletionTimer::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    table.setCurrentRow(row.getIndex());
    timeLeft = table.get<double>("time_left", 0.0);
}

BaseComponent* DeletionTimer::clone() const
{
    return new DeletionTimer(*this);
}

} // namespace cp
