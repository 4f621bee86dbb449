#include "common/entity/entitytype.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/util/localization.h"

#include <optional>
#include <ostream>
#include <stdexcept>

namespace
{

// The translated name, or nothing for a number outside the table. The names
// are marked where they stand so that the translators' catalogue finds them.
std::optional<std::string> translatedName(int32_t type)
{
    switch (type)
    {
    case cp::EntityType::None:
        return "None"_t;
    case cp::EntityType::Ship:
        return "Ship"_t;
    case cp::EntityType::Drone:
        return "Drone"_t;
    case cp::EntityType::Station:
        return "Station"_t;
    case cp::EntityType::Turret:
        return "Turret"_t;
    case cp::EntityType::Asteroid:
        return "Asteroid"_t;
    case cp::EntityType::Wreckage:
        return "Wreckage"_t;
    case cp::EntityType::Anomaly:
        return "Anomaly"_t;
    case cp::EntityType::Loot:
        return "Loot"_t;
    case cp::EntityType::WormHole:
        return "WormHole"_t;
    case cp::EntityType::Fighter:
        return "Fighter"_t;
    case cp::EntityType::Torpedo:
        return "Torpedo"_t;
    case cp::EntityType::Unknown:
        return "Unknown"_t;
    case cp::EntityType::Other:
        return "Other"_t;
    }
    return std::nullopt;
}

} // namespace

namespace cp
{

EntityType::EntityType(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

EntityType::EntityType(int32_t type, Entity* entity) : BaseComponent(entity, Type, Slot), type(type)
{
}

EntityType::EntityType(const EntityType& other) : BaseComponent(other), type(other.type)
{
}

std::string EntityType::getTypeName() const
{
    return entityTypeName(type);
}

bool EntityType::hasControlUnitAndPlan() const
{
    const Entity* entity = getEntity();
    // The slots of the control unit (207) and the plan (3).
    return entity && entity->findComponent(207) && entity->findComponent(3);
}

void EntityType::prepareForKind(DescriptorKind kind)
{
    type = entityTypeOfKind(kind);
}

void EntityType::serialize(IOutDataStream& out) const
{
    out << type;
}

void EntityType::deserialize(IInDataStream& in)
{
    in >> type;
}

void EntityType::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    table.setCurrentRow(row.getIndex());
    table.set<int>("entity_type", type);
}

void EntityType::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    table.setCurrentRow(row.getIndex());
    type = table.get<int>("entity_type", Unknown);
}

BaseComponent* EntityType::clone() const
{
    return new EntityType(*this);
}

std::string entityTypeName(int32_t type)
{
    std::optional<std::string> name = translatedName(type);
    if (!name)
        throw std::runtime_error("unknown entity type");
    return *name;
}

std::string entityTypeReportName(int32_t type)
{
    std::optional<std::string> name = translatedName(type);
    return name ? *name : "Unknown " + std::to_string(type);
}

std::ostream& operator<<(std::ostream& out, const EntityType& component)
{
    return out << entityTypeReportName(component.getEntityType());
}

} // namespace cp
