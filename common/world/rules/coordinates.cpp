#include "common/world/rules/coordinates.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

#include <cmath>
#include <ostream>

std::string Coordinates::toString() const
{
    return "(" + std::to_string(x) + ":" + std::to_string(y) + ")";
}

std::string Coordinates::toFileName() const
{
    return std::to_string(x) + "_" + std::to_string(y);
}

void Coordinates::toRow(const std::string& prefix, const DataRow& row) const
{
    row.set<int32_t>(prefix + "x", x);
    row.set<int32_t>(prefix + "y", y);
}

Coordinates Coordinates::fromRow(const std::string& prefix, const DataRow& row)
{
    return Coordinates(row.get<int32_t>(prefix + "x", 0), row.get<int32_t>(prefix + "y", 0));
}

float distance2(const Coordinates& a, const Coordinates& b)
{
    // 64 bits, so fields written directly with any value cannot overflow.
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    return float(dx * dx + dy * dy);
}

float distance(const Coordinates& a, const Coordinates& b)
{
    return std::sqrt(distance2(a, b));
}

std::ostream& operator<<(std::ostream& stream, const Coordinates& coordinates)
{
    return stream << coordinates.toString();
}

IOutDataStream& operator<<(IOutDataStream& out, const Coordinates& coordinates)
{
    int16_t xy[2] = {int16_t(coordinates.x), int16_t(coordinates.y)};
    out.write(xy, sizeof(xy));
    return out;
}

IInDataStream& operator>>(IInDataStream& in, Coordinates& coordinates)
{
    int16_t xy[2];
    in.read(xy, sizeof(xy));
    coordinates.set(xy[0], xy[1]);
    return in;
}
