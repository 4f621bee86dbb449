#include "common/components/combat/weapons.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/scripts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

// The smallest stream forms, to test counts against the bytes left.
constexpr uint64_t minDescriptionBytes = 8;
constexpr uint64_t minWeaponBytes = 81;
constexpr uint64_t muzzleBytes = 12;

void requireCount(IInDataStream& in, uint32_t count, uint64_t bytesEach, const char* what)
{
    if (uint64_t(count) * bytesEach > in.remaining())
        throw std::runtime_error(std::string("weapons stream claims more ") + what + " than it holds");
}

float finite(float value)
{
    if (!std::isfinite(value))
        throw std::runtime_error("weapons stream holds a non-finite value");
    return value;
}

DataBase& databaseOf(const DataTable& table)
{
    if (!table.getDataBase())
        throw std::runtime_error("weapons need the entity table's database");
    return *table.getDataBase();
}

} // namespace

void Weapons::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << simultaneousShooting << heat << maxHeat << heatPerShot << coolingRate << int32_t(coolingType) << overheated;
    out << uint32_t(descriptions.size());
    for (const auto& [text, value] : descriptions)
        out << text << value;
    out << flavorText;
    out << uint32_t(weapons.size());
    for (const Weapon& weapon : weapons)
        weapon.serialize(out);
    out << uint32_t(muzzlePositions.size());
    for (const glm::vec3& position : muzzlePositions)
        out << position;
}

void Weapons::deserialize(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
    float readHeat = 0.0f, readMaxHeat = 0.0f, readHeatPerShot = 0.0f, readCoolingRate = 0.0f;
    int32_t readCoolingType = 0;
    in >> simultaneousShooting >> readHeat >> readMaxHeat >> readHeatPerShot >> readCoolingRate >> readCoolingType >>
        overheated;
    heat = finite(readHeat);
    maxHeat = finite(readMaxHeat);
    heatPerShot = finite(readHeatPerShot);
    coolingRate = finite(readCoolingRate);
    coolingType = CoolingType(readCoolingType);

    uint32_t count = 0;
    in >> count;
    requireCount(in, count, minDescriptionBytes, "descriptions");
    std::vector<std::pair<std::string, std::string>> readDescriptions(count);
    for (auto& [text, value] : readDescriptions)
        in >> text >> value;
    descriptions = std::move(readDescriptions);
    in >> flavorText;

    in >> count;
    requireCount(in, count, minWeaponBytes, "weapons");
    std::vector<Weapon> readWeapons;
    readWeapons.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        readWeapons.emplace_back(this);
        readWeapons.back().deserialize(in);
    }
    weapons = std::move(readWeapons);
    adoptWeapons();

    in >> count;
    requireCount(in, count, muzzleBytes, "muzzle positions");
    std::vector<glm::vec3> readMuzzles(count);
    for (glm::vec3& position : readMuzzles)
        in >> position;
    muzzlePositions = std::move(readMuzzles);
    updateSummary();
}

void Weapons::writeUpdate(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << heat << overheated;
}

void Weapons::readUpdate(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
    float readHeat = 0.0f;
    in >> readHeat >> overheated;
    heat = finite(readHeat);
}

void Weapons::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    DataBase& database = databaseOf(table);
    DataTable& own = *database.createTable(componentTableName(Type, entityIndex, "Weapons"));
    DataTable& weaponRows = *database.createTable(componentTableName(Type, entityIndex, "Weapons_weapons"));
    DataTable& muzzleRows = *database.createTable(componentTableName(Type, entityIndex, "Weapons_muzzle_positions"));

    const DataRow values = own.newRow();
    values.set<bool>("simultaneous_shooting", simultaneousShooting);
    values.set<float>("heat", heat);
    values.set<float>("max_heat", maxHeat);
    values.set<float>("heat_per_shot", heatPerShot);
    values.set<float>("cooling_rate", coolingRate);
    values.set<int>("cooling_type", int32_t(coolingType));
    values.set<bool>("overheated", overheated);
    values.set<std::string>("flavor_text", flavorText);
    values.set<int>("descriptions", int32_t(descriptions.size()));
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        values.set<std::string>("description_" + std::to_string(i), descriptions[i].first);
        values.set<std::string>("description_value_" + std::to_string(i), descriptions[i].second);
    }

    for (const Weapon& weapon : weapons)
        weapon.toTable(weaponRows.newRow());
    for (const glm::vec3& position : muzzlePositions)
        muzzleRows.newRow().set<glm::vec3>("position", position);
}

void Weapons::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    DataBase& database = databaseOf(table);
    weapons.clear();
    muzzlePositions.clear();

    if (DataTable* own = database.findTable(componentTableName(Type, entityIndex, "Weapons")))
    {
        const DataRow values = own->getRow(0u);
        simultaneousShooting = values.get<bool>("simultaneous_shooting", false);
        heat = values.get<float>("heat", 0.0f);
        maxHeat = values.get<float>("max_heat", 10.0f);
        heatPerShot = values.get<float>("heat_per_shot", 0.1f);
        coolingRate = values.get<float>("cooling_rate", 1.0f);
        coolingType = CoolingType(values.get<int>("cooling_type", 0));
        overheated = values.get<bool>("overheated", false);
        values.get("flavor_text", flavorText, "");
        // Each pair has two columns: a count beyond the columns names no saved pair.
        const int32_t count = std::min<int64_t>(values.get<int>("descriptions", 0), own->getColumnNames().size());
        descriptions.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            std::string text, value;
            values.get("description_" + std::to_string(i), text, "");
            values.get("description_value_" + std::to_string(i), value, "");
            descriptions.emplace_back(std::move(text), std::move(value));
        }
    }

    if (DataTable* weaponRows = database.findTable(componentTableName(Type, entityIndex, "Weapons_weapons")))
        for (DataRow weaponRow : *weaponRows)
        {
            Weapon weapon(this);
            weapon.fromTable(weaponRow);
            weapons.push_back(std::move(weapon));
            adoptWeapons();
            updateSummary();
        }

    if (DataTable* muzzleRows = database.findTable(componentTableName(Type, entityIndex, "Weapons_muzzle_positions")))
        for (DataRow muzzleRow : *muzzleRows)
            muzzlePositions.push_back(muzzleRow.get<glm::vec3>("position", glm::vec3(0.0f)));
}

} // namespace cp
