#pragma once

#include "common/entity/basecomponent.h"

#include <cstdint>
#include <iosfwd>
#include <string>

enum class DescriptorKind : uint8_t;

namespace cp
{

// The kind of an entity as a small number (ship, station, turret, ...), by
// which scenes, interfaces and scripts group and label entities. Any number is
// stored; only the numbers of the table have a name.
class EntityType : public BaseComponent
{
public:
    static constexpr int Type = 1;
    static constexpr int Slot = 0;

    enum Value : int32_t
    {
        None = 0,
        Ship = 1,
        Drone = 2,
        Station = 3,
        Turret = 4,
        Asteroid = 5,
        Wreckage = 6,
        Anomaly = 7,
        Loot = 8,
        WormHole = 9,
        Fighter = 10,
        Torpedo = 11,
        Unknown = 100,
        Other = 200,
    };

    explicit EntityType(Entity* entity);
    EntityType(int32_t type, Entity* entity);
    EntityType(const EntityType& other);

    // The entity type number (getType is the component's own number).
    int32_t getEntityType() const { return type; }
    // The translated name; std::runtime_error "unknown entity type" for a
    // number outside the table.
    std::string getTypeName() const;
    bool is(int32_t value) const { return type == value; }
    bool isNot(int32_t value) const { return type != value; }
    bool operator==(const EntityType& other) const { return type == other.type; }

    // Whether the entity holds both a control unit and a plan; reads its
    // slots without a lock. False without entity.
    bool hasControlUnitAndPlan() const;

    // The value of a descriptor kind's entities.
    void prepareForKind(DescriptorKind kind);

    // The number as a raw 32-bit integer; not part of sync updates.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Column "entity_type"; a missing or unreadable column reads as Unknown.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    int32_t type = None;
};
static_assert(EntityType::Slot == TypeToSlot(EntityType::Type));

// The translated name of an entity type number; std::runtime_error "unknown
// entity type" for a number outside the table.
std::string entityTypeName(int32_t type);
// For reports, which must not fail: the translated name, or "Unknown" and the
// number for a number outside the table.
std::string entityTypeReportName(int32_t type);

// Writes the report name.
std::ostream& operator<<(std::ostream& out, const EntityType& component);

} // namespace cp
