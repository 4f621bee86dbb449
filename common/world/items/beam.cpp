#include "common/world/items/beam.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

void Beam::serialize(IOutDataStream& out) const
{
    serializeShot(out);
    out << length << updatedOnce << shape << size << width << auraWidth << animationSpeed << animationAcceleration
        << outerColor << innerColor;
}

void Beam::deserialize(IInDataStream& in)
{
    deserializeShot(in);
    in >> length >> updatedOnce >> shape >> size >> width >> auraWidth >> animationSpeed >> animationAcceleration >>
        outerColor >> innerColor;
}

void Beam::toTable(const DataRow& row) const
{
    shotToTable(row);
    row.set<float>("s_length", length);
    row.set<int>("s_shape", shape);
    row.set<float>("s_size", size);
    row.set<float>("s_width", width);
    row.set<float>("s_aura_width", auraWidth);
    row.set<float>("s_animation_speed", animationSpeed);
    row.set<float>("s_animation_acc", animationAcceleration);
    row.set<Color>("s_inner_color", innerColor);
    row.set<Color>("s_outer_color", outerColor);
}

void Beam::fromTable(const DataRow& row)
{
    shotFromTable(row);
    length = row.get<float>("s_length", 0.0f);
    shape = row.get<int>("s_shape", 0);
    size = row.get<float>("s_size", 0.0f);
    width = row.get<float>("s_width", 0.0f);
    auraWidth = row.get<float>("s_aura_width", 0.0f);
    animationSpeed = row.get<float>("s_animation_speed", 0.0f);
    animationAcceleration = row.get<float>("s_animation_acc", 0.0f);
    innerColor = row.get<Color>("s_inner_color", Color());
    outerColor = row.get<Color>("s_outer_color", Color());
}
