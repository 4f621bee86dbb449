#include "common/world/items/projectile.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

void Projectile::serialize(IOutDataStream& out) const
{
    serializeShot(out);
    out << target << time << maxTime << velocity << shape << size << color << step;
}

void Projectile::deserialize(IInDataStream& in)
{
    deserializeShot(in);
    in >> target >> time >> maxTime >> velocity >> shape >> size >> color >> step;
}

void Projectile::toTable(const DataRow& row) const
{
    shotToTable(row);
    row.set<ut::uuid>("s_target", target);
    row.set<float>("s_time", time);
    row.set<float>("s_max_time", maxTime);
    row.set<float>("s_velocity", velocity);
    row.set<int>("s_shape", shape);
    row.set<float>("s_size", size);
    row.set<Color>("s_color", color);
}

void Projectile::fromTable(const DataRow& row)
{
    shotFromTable(row);
    target = row.get<ut::uuid>("s_target", ut::uuid());
    time = row.get<float>("s_time", 0.0f);
    maxTime = row.get<float>("s_max_time", 0.0f);
    velocity = row.get<float>("s_velocity", 0.0f);
    shape = row.get<int>("s_shape", 0);
    size = row.get<float>("s_size", 0.0f);
    color = row.get<Color>("s_color", Color());
}
