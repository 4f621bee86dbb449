#include "common/util/sortorders.h"

namespace ut
{

namespace
{

float squaredDistance(const Box& box, const glm::vec3& point)
{
    float dx = (box.lower.x + box.upper.x) * 0.5f - point.x;
    float dy = (box.lower.y + box.upper.y) * 0.5f - point.y;
    float dz = (box.lower.z + box.upper.z) * 0.5f - point.z;
    // Summed in this order so that every machine orders the parts alike.
    return (dy * dy + dx * dx) + dz * dz;
}

} // namespace

bool NearestFirstOrder::operator()(const Box& a, const Box& b) const
{
    return squaredDistance(b, point) > squaredDistance(a, point);
}

} // namespace ut
