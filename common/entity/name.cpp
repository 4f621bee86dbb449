#include "common/entity/name.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

namespace cp
{

Name::Name(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Name::Name(const Name& other) : BaseComponent(other), name(other.name)
{
}

void Name::setName(const std::string& newName)
{
    if (newName == name)
        return;
    const std::string previous = std::exchange(name, newName);
    markForSync(true);
    receivers.notify([this, &previous](CallbackReceiver& receiver) { receiver.onNameChanged(*this, previous); });
}

void Name::serialize(IOutDataStream& out) const
{
    out << name;
}

void Name::deserialize(IInDataStream& in)
{
    std::string read;
    in >> read;
    setName(read);
}

void Name::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void Name::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void Name::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    table.setCurrentRow(row.getIndex());
    table.set("name", name);
}

void Name::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    table.setCurrentRow(row.getIndex());
    name = table.get<std::string>("name", "");
}

BaseComponent* Name::clone() const
{
    return new Name(*this);
}

} // namespace cp
