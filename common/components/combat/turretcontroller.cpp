#include "common/components/combat/turretcontroller.h"

#include "common/components/systems/controlunit.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/scripts.h"
#include "common/util/work/format.h"

#include <stdexcept>

namespace cp
{

namespace
{

// Mode byte and target.
constexpr uint64_t GroupBytes = 17;

using Groups = std::vector<TurretController::Group>;

// Reads a stream form into ten groups; the stream's own count is returned
// through count.
Groups readGroups(IInDataStream& in, int32_t& count)
{
    in >> count;
    if (count < 0 || uint64_t(count) > in.remaining() / GroupBytes)
        throw std::out_of_range(ut::format("turret controller stream claims %i groups but holds fewer", count));
    Groups read(TurretController::NumGroups);
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t mode = 0;
        ut::uuid target;
        in >> mode >> target;
        if (i < TurretController::NumGroups)
            read[i] = {TurretController::AutoFire(mode), target};
    }
    return read;
}

bool playersMayOrder(TurretController::AutoFire mode)
{
    return mode == TurretController::PlayerControlled || mode == TurretController::Autofire ||
           mode == TurretController::AttackTarget || mode == TurretController::Defensive;
}

} // namespace

TurretController::TurretController(Entity* entity) : BaseComponent(entity, Type, Slot), groups(NumGroups)
{
}

namespace
{
const TurretController::Group noGroup;
} // namespace

const TurretController::Group& TurretController::getGroup(int group) const
{
    if (group == -1)
        return noGroup;
    if (group < 0 || group >= NumGroups)
        throw std::out_of_range(ut::format("turret group %i is out of range", group));
    return groups[group];
}

const TurretController::Group& TurretController::getGroupOrDefault(int group) const
{
    return group >= 0 && group < NumGroups ? groups[group] : noGroup;
}

void TurretController::setGroupFireMode(int group, AutoFire mode, const ut::uuid& target)
{
    if (group == -1)
        return;
    if (group < 0 || group >= NumGroups)
        throw std::out_of_range(ut::format(
            "%s: turret group %i is out of range",
            "virtual void cp::TurretController::setGroupFireMode(int, cp::TurretController::AutoFire, const ut::uuid&)",
            group));
    Group order{mode, target};
    if (groups[group] == order)
        return;
    groups[group] = order;
    markForSync(true);
}

void TurretController::serialize(IOutDataStream& out) const
{
    out << int32_t(groups.size());
    for (const Group& group : groups)
        out << uint8_t(group.fireMode) << group.target;
}

void TurretController::deserialize(IInDataStream& in)
{
    int32_t count = 0;
    groups = readGroups(in, count);
}

void TurretController::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void TurretController::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void TurretController::readClientUpdate(IInDataStream& in, int playerIndex)
{
    if (playerIndex == 0)
        throw std::runtime_error("Turret orders from clients need a player");
    int32_t count = 0;
    Groups orders = readGroups(in, count);
    if (count != NumGroups)
        throw std::runtime_error(ut::format("Turret orders from player %i hold %i groups", playerIndex, count));
    for (const Group& order : orders)
        if (order.fireMode > Locked)
            throw std::runtime_error(
                ut::format("Turret orders from player %i hold fire mode %i", playerIndex, int(order.fireMode)));

    const ControlUnit* unit = getEntity() ? getEntity()->findComponent<ControlUnit>() : nullptr;
    bool refused = false;
    for (int group = 0; group < NumGroups; ++group)
    {
        if (orders[group] == groups[group])
            continue;
        // A locked group is the server's to release.
        if (unit && unit->mayControlWeaponGroup(playerIndex, group) && groups[group].fireMode != Locked &&
            playersMayOrder(orders[group].fireMode))
            groups[group] = orders[group];
        else
            refused = true;
    }
    if (refused)
        markForSync(true);
}

void TurretController::toDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex) const
{
    if (!table.getDataBase())
        throw std::runtime_error("turret orders need the entity table's database");
    DataTable& own = *table.getDataBase()->createTable(componentTableName(Type, entityIndex, "TurretOrders"));
    for (int group = 0; group < NumGroups; ++group)
    {
        DataRow row = own.newRow();
        row.set<int>("group", group);
        row.set<char>("auto_fire", char(groups[group].fireMode));
        row.set<ut::uuid>("target", groups[group].target);
    }
}

void TurretController::fromDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex)
{
    DataBase* database = table.getDataBase();
    DataTable* own = database ? database->findTable(componentTableName(Type, entityIndex, "TurretOrders")) : nullptr;
    if (!own || !own->getColumn("group"))
        return;
    for (DataRow row : *own)
    {
        // Rows of group -1, and numbers outside the ten groups, are skipped
        // so that the controller keeps its ten groups.
        int group = row.get<int>("group", -1);
        if (group < 0 || group >= NumGroups)
            continue;
        groups[group].fireMode = AutoFire(uint8_t(row.get<char>("auto_fire", 0)));
        groups[group].target = row.get<ut::uuid>("target", ut::uuid());
    }
}

TurretController* TurretController::clone() const
{
    return new TurretController(*this);
}

} // namespace cp
