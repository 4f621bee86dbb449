#include "common/components/crew/loot.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/scripts.h"

#include <sstream>
#include <stdexcept>

namespace cp
{

namespace
{

DataBase& databaseOf(DataTable& table, const char* what)
{
    if (!table.getDataBase())
        throw std::runtime_error(std::string("the ") + what + " needs the entity table's database");
    return *table.getDataBase();
}

} // namespace

CargoLoot::CargoLoot(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void CargoLoot::serialize(IOutDataStream& out) const
{
    out << good << amount << owner << mined;
}

void CargoLoot::deserialize(IInDataStream& in)
{
    TradingGood readGood;
    int32_t readAmount = 0;
    int32_t readOwner = 0;
    bool readMined = false;
    in >> readGood >> readAmount >> readOwner >> readMined;
    good = std::move(readGood);
    amount = readAmount;
    owner = readOwner;
    mined = readMined;
}

void CargoLoot::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("name", good.name);
    row.set("plural", good.plural);
    row.set("icon", good.icon);
    row.set("description", good.description);
    row.set<float>("price", good.price);
    row.set<float>("size", good.size);
    row.set<bool>("stolen", good.stolen);
    row.set<bool>("suspicious", good.suspicious);
    row.set<bool>("illegal", good.illegal);
    row.set<bool>("dangerous", good.dangerous);
    row.set("tags", joinTradingGoodTags(good.tags));
    row.set<int>("amount", amount);
    row.set<int>("owner", owner);
    row.set<bool>("mined", mined);
}

void CargoLoot::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    good.name = row.get<std::string>("name", "");
    good.plural = row.get<std::string>("plural", "");
    good.icon = row.get<std::string>("icon", "");
    good.description = row.get<std::string>("description", "");
    good.price = row.get<float>("price", 0.0f);
    good.size = row.get<float>("size", 0.0f);
    good.stolen = row.get<bool>("stolen", false);
    good.suspicious = row.get<bool>("suspicious", false);
    good.illegal = row.get<bool>("illegal", false);
    good.dangerous = row.get<bool>("dangerous", false);
    good.tags = splitTradingGoodTags(row.get<std::string>("tags", ""));
    amount = row.get<int>("amount", 0);
    owner = row.get<int>("owner", 0);
    mined = row.get<bool>("mined", false);
}

CrewLoot::CrewLoot(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void CrewLoot::serialize(IOutDataStream& out) const
{
    crew.serialize(out);
}

void CrewLoot::deserialize(IInDataStream& in)
{
    crew.deserialize(in);
}

void CrewLoot::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    databaseOf(table, "crew loot");
    crew.toDataTable(table, row, entityIndex);
}

void CrewLoot::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    databaseOf(table, "crew loot");
    crew.fromDataTable(table, row, entityIndex);
}

MoneyLoot::MoneyLoot(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void MoneyLoot::serialize(IOutDataStream& out) const
{
    out << amount;
}

void MoneyLoot::deserialize(IInDataStream& in)
{
    in >> amount;
}

void MoneyLoot::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>("amount", amount);
}

void MoneyLoot::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    amount = row.get<int>("amount", 0);
}

ResourceLoot::ResourceLoot(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void ResourceLoot::serialize(IOutDataStream& out) const
{
    out << mined << material << amount;
}

void ResourceLoot::deserialize(IInDataStream& in)
{
    bool readMined = false;
    Material readMaterial;
    int32_t readAmount = 0;
    in >> readMined >> readMaterial >> readAmount;
    mined = readMined;
    material = readMaterial;
    amount = readAmount;
}

void ResourceLoot::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>("amount", amount);
    row.set<int>("material", material.value());
}

void ResourceLoot::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    const Material readMaterial(row.get<int>("material", 0));
    amount = row.get<int>("amount", 0);
    material = readMaterial;
    mined = false;
}

} // namespace cp
