#include "common/components/spatial/dockingpartner.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

namespace cp
{

DockingPartner::DockingPartner(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

DockingPartner::DockingPartner(const DockingPartner& other)
    : BaseComponent(other), partner(other.partner ? std::make_shared<Partner>(*other.partner) : nullptr)
{
}

void DockingPartner::serialize(IOutDataStream& out) const
{
    out << uint8_t(partner ? 1 : 0);
    if (partner)
        out << partner->id << partner->localPosition;
}

void DockingPartner::deserialize(IInDataStream& in)
{
    uint8_t flag = 0;
    in >> flag;
    if (flag == 0)
    {
        partner.reset();
        return;
    }
    Partner read;
    in >> read.id >> read.localPosition;
    if (partner)
        *partner = read;
    else
        partner = std::make_shared<Partner>(read);
}

void DockingPartner::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void DockingPartner::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void DockingPartner::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    const ut::uuid id = partner ? partner->id : ut::uuid();
    row.set("partner", id);
    if (!id.isNil())
        row.set("local_position", partner->localPosition);
}

void DockingPartner::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    const ut::uuid id = row.get("partner", ut::uuid());
    if (id.isNil())
    {
        partner.reset();
        return;
    }
    auto read = std::make_shared<Partner>();
    read->id = id;
    read->localPosition = row.get("local_position", glm::vec3(0.0f));
    partner = std::move(read);
}

BaseComponent* DockingPartner::clone() const
{
    return new DockingPartner(*this);
}

void DockingPartner::setPartnerId(const ut::uuid& id)
{
    if (!partner)
    {
        partner = std::make_shared<Partner>();
        partner->id = id;
        markForSync(true);
        return;
    }
    if (partner->id != id)
    {
        partner->id = id;
        markForSync(true);
    }
}

void DockingPartner::setPartner(const ut::uuid& id, const glm::vec3& localPosition)
{
    if (!partner)
    {
        partner = std::make_shared<Partner>(Partner{id, localPosition});
        markForSync(true);
        return;
    }
    if (partner->id != id || partner->localPosition != localPosition)
    {
        partner->id = id;
        partner->localPosition = localPosition;
        markForSync(true);
    }
}

void DockingPartner::clearPartner()
{
    if (!partner)
        return;
    partner.reset();
    markForSync(true);
}

} // namespace cp
