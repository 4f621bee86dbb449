#include "common/entity/owner.h"

#include "common/components/combat/turret.h"
#include "common/components/combat/turrets.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <stdexcept>

namespace
{

IGameContext* gameContextOf(const cp::BaseComponent& component)
{
    const IScene* scene = component.getScene();
    return scene ? scene->getGameContext() : nullptr;
}

} // namespace

namespace cp
{

Owner::Owner(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Owner::Owner(const Owner& other)
    : BaseComponent(other), factionIndex(other.factionIndex), playerOwned(other.playerOwned), aiOwned(other.aiOwned),
      allianceOwned(other.allianceOwned)
{
}

void Owner::setFactionIndex(int32_t newIndex)
{
    if (newIndex == factionIndex)
        return;
    const int32_t oldIndex = factionIndex;
    factionIndex = newIndex;
    // The craft's turrets belong to its owner.
    if (const Entity* entity = getEntity())
    {
        if (const Turrets* turrets = entity->findComponent<Turrets>())
        {
            for (const Turret* turret : turrets->getTurrets())
            {
                if (Owner* owner = turret->getEntity()->findComponent<Owner>())
                    owner->setFactionIndex(newIndex);
            }
        }
    }

    refreshFlags();
    const LockedScene locked = getLockedScene();
    if (locked.scene)
    {
        ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
        locked.scene->updateEntityFaction(getEntity());
    }
    receivers.notify([oldIndex, newIndex](ChangeCallbackReceiver& receiver)
                     { receiver.onFactionIndexChanged(oldIndex, newIndex); });
    markForSync(true);
}

IFaction* Owner::getFaction() const
{
    IGameContext* context = gameContextOf(*this);
    return context ? context->getFaction(factionIndex) : nullptr;
}

IPlayer* Owner::getPlayer() const
{
    IGameContext* context = gameContextOf(*this);
    return context ? context->getPlayer(factionIndex) : nullptr;
}

std::string Owner::getOwnerName() const
{
    const IFaction* faction = getFaction();
    return faction ? faction->getName() : std::string();
}

Relation Owner::getRelation(int32_t otherFactionIndex) const
{
    IGameContext* context = gameContextOf(*this);
    if (!context)
        throw std::runtime_error("Owner::getRelation: the entity is in no scene with a game context");
    return context->getRelation(factionIndex, otherFactionIndex);
}

Relation Owner::getRelation(const Owner& other) const
{
    return getRelation(other.factionIndex);
}

bool Owner::isAtWarWith(const Owner& other) const
{
    return getRelation(other).status == RelationStatus::AtWar;
}

void Owner::refreshFlags()
{
    const IFaction* faction = getFaction();
    playerOwned = faction && faction->isPlayer();
    aiOwned = faction && faction->isAIFaction();
    allianceOwned = faction && faction->isAlliance();
}

void Owner::serialize(IOutDataStream& out) const
{
    out << factionIndex;
}

void Owner::deserialize(IInDataStream& in)
{
    in >> factionIndex;
    refreshFlags();
}

void Owner::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void Owner::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void Owner::onAddedToScene()
{
    refreshFlags();
}

void Owner::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    table.setCurrentRow(row.getIndex());
    table.set<int>("faction", factionIndex);
}

void Owner::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    table.setCurrentRow(row.getIndex());
    factionIndex = table.get<int>("faction", -1);
}

BaseComponent* Owner::clone() const
{
    return new Owner(*this);
}

} // namespace cp
