#include "common/entity/interactiontext.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

namespace cp
{

InteractionText::InteractionText(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

InteractionText::InteractionText(const InteractionText& other) : BaseComponent(other), text(other.text)
{
}

void InteractionText::setText(const std::string& newText)
{
    text = newText;
    markForSync(true);
}

void InteractionText::serialize(IOutDataStream& out) const
{
    out << text;
}

void InteractionText::deserialize(IInDataStream& in)
{
    in >> text;
}

void InteractionText::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void InteractionText::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void InteractionText::toDataTable(DataTable& table, const DataRow& row, const ut::uuid&) const
{
    table.setCurrentRow(row.getIndex());
    table.set("text", text);
}

void InteractionText::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    table.setCurrentRow(row.getIndex());
    text = table.get<std::string>("text", "");
}

BaseComponent* InteractionText::clone() const
{
    return new InteractionText(*this);
}

} // namespace cp
