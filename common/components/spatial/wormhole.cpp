#include "common/components/spatial/wormhole.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

namespace cp
{

WormHole::WormHole(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void WormHole::serialize(IOutDataStream& out) const
{
    out << targetCoordinates << passageSize << oneWay << color << visualSize << visible << simplifiedVisuals
        << setForDeletion;
}

void WormHole::deserialize(IInDataStream& in)
{
    WormHole read(nullptr);
    in >> read.targetCoordinates >> read.passageSize >> read.oneWay >> read.color >> read.visualSize >>
        read.visible >> read.simplifiedVisuals >> read.setForDeletion;
    targetCoordinates = read.targetCoordinates;
    passageSize = read.passageSize;
    oneWay = read.oneWay;
    color = read.color;
    visualSize = read.visualSize;
    visible = read.visible;
    simplifiedVisuals = read.simplifiedVisuals;
    setForDeletion = read.setForDeletion;
}

void WormHole::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set("dest_x", targetCoordinates.x);
    row.set("dest_y", targetCoordinates.y);
    row.set("color", color);
    row.set("passage_size", passageSize);
    row.set("visual_size", visualSize);
    row.set("one_way", oneWay);
    row.set("visible", visible);
    row.set("simplified_visuals", simplifiedVisuals);
    row.set("set_for_deletion", setForDeletion);
}

void WormHole::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    setTargetCoordinates(row.get("dest_x", 0), row.get("dest_y", 0));
    color = row.get("color", Color(0.0f, 1.0f, 1.0f));
    passageSize = row.get("passage_size", 0.0f);
    visualSize = row.get("visual_size", 0.0f);
    oneWay = row.get("one_way", true);
    visible = row.get("visible", false);
    simplifiedVisuals = row.get("simplified_visuals", false);
    setForDeletion = row.get("set_for_deletion", false);
}

bool WormHole::canBeDeleted()
{
    if (oneWay || isOnClient())
        return true;
    setForDeletion = true;
    return deletionConfirmed;
}

BaseComponent* WormHole::clone() const
{
    return new WormHole(*this);
}

void WormHole::setTargetCoordinates(int32_t x, int32_t y)
{
    targetCoordinates = Coordinates(x, y);
}

} // namespace cp
