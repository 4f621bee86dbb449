#include "common/components/combat/damagemultiplier.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

#include <limits>
#include <stdexcept>

namespace cp
{

namespace
{

bool acceptable(float value)
{
    return value >= 0.0f && value <= std::numeric_limits<float>::max();
}

} // namespace

DamageMultiplier::DamageMultiplier(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void DamageMultiplier::setFactor(float value)
{
    if (!acceptable(value))
        return;
    factor = value;
    markForSync(true);
}

void DamageMultiplier::serialize(IOutDataStream& out) const
{
    out << factor;
}

void DamageMultiplier::deserialize(IInDataStream& in)
{
    float value = 0.0f;
    in >> value;
    if (!acceptable(value))
        throw std::runtime_error("damage multiplier stream holds an invalid factor");
    factor = value;
}

void DamageMultiplier::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void DamageMultiplier::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void DamageMultiplier::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<float>("factor", factor);
}

void DamageMultiplier::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    const float value = row.get<float>("factor", 1.0f);
    factor = acceptable(value) ? value : 1.0f;
}

DamageMultiplier* DamageMultiplier::clone() const
{
    auto* copy = new DamageMultiplier(nullptr);
    copy->factor = factor;
    return copy;
}

} // namespace cp
