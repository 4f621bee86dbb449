#pragma once

#include "common/components/crew/crew.h"
#include "common/entity/basecomponent.h"
#include "common/world/items/material.h"
#include "common/world/items/tradinggood.h"

#include <cstdint>

namespace cp
{

// The content of a loot entity, one component each: what the loot is worth to
// the craft that collects it. Plain value holders; the loot physics moves and
// collects them and the server's collector hands the content over.

// A load of one trading good, owned by a faction (0 or less: nobody).
class CargoLoot : public BaseComponent
{
public:
    static constexpr int Type = 451;
    static constexpr int Slot = TypeToSlot(Type);

    explicit CargoLoot(Entity* entity = nullptr);
    CargoLoot(const CargoLoot& other) = default;
    CargoLoot* clone() const override { return new CargoLoot(*this); }

    // The good's stream form, amount, owner, mined.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // The good's columns with its tags joined by ",", amount, owner, mined.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    TradingGood good;
    int32_t amount = 0;
    int32_t owner = 0;
    bool mined = false;
};

// A crew that joins the collector's crew.
class CrewLoot : public BaseComponent
{
public:
    static constexpr int Type = 457;
    static constexpr int Slot = TypeToSlot(Type);

    explicit CrewLoot(Entity* entity = nullptr);
    CrewLoot(const CrewLoot& other) = default;
    CrewLoot* clone() const override { return new CrewLoot(*this); }

    // The crew's own forms; the table is "202_<loot>_Crew".
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Belongs to no entity.
    Crew crew;
};

// Credits for the collector's faction.
class MoneyLoot : public BaseComponent
{
public:
    static constexpr int Type = 453;
    static constexpr int Slot = TypeToSlot(Type);

    explicit MoneyLoot(Entity* entity = nullptr);
    MoneyLoot(const MoneyLoot& other) = default;
    MoneyLoot* clone() const override { return new MoneyLoot(*this); }

    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    int32_t amount = 0;
};

// An amount of one material for the collector's faction. `mined` is not saved.
class ResourceLoot : public BaseComponent
{
public:
    static constexpr int Type = 454;
    static constexpr int Slot = TypeToSlot(Type);

    explicit ResourceLoot(Entity* entity = nullptr);
    ResourceLoot(const ResourceLoot& other) = default;
    ResourceLoot* clone() const override { return new ResourceLoot(*this); }

    // mined, the material's byte, amount; a bad material throws and changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A material column outside 0..6 throws std::invalid_argument.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    bool mined = false;
    Material material;
    int32_t amount = 0;
};

} // namespace cp
