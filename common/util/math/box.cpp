#include "common/util/math/box.h"

#include "common/util/math/cartesiandirection.h"
#include "common/util/math/mathtext.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sphere.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <ostream>
#include <sstream>

Box::Box(const glm::vec3& position, const glm::vec3& size)
    : lower(position - size * 0.5f), upper(position + size * 0.5f)
{
}

Box Box::fromCorners(const glm::vec3& lower, const glm::vec3& upper)
{
    Box box;
    box.lower = lower;
    box.upper = upper;
    return box;
}

void Box::setCenter(const glm::vec3& center)
{
    for (int a = 0; a < 3; ++a)
    {
        float shift = center[a] - (lower[a] + upper[a]) * 0.5f;
        lower[a] += shift;
        upper[a] += shift;
    }
}

void Box::setSize(const glm::vec3& size)
{
    for (int a = 0; a < 3; ++a)
    {
        float half = (size[a] - (upper[a] - lower[a])) * 0.5f;
        lower[a] -= half;
        upper[a] += half;
    }
}

void Box::rotate(CartesianDirection axis, int quarterTurns)
{
    // The positive unit vector of the axis: -X and +X turn alike.
    Matrix turn = ::rotate(float(quarterTurns) * 1.5707964f, axis.axisMask());
    glm::vec3 a = turn.transformCoord(lower);
    glm::vec3 b = turn.transformCoord(upper);
    lower = glm::min(a, b);
    upper = glm::max(a, b);
}

void Box::rotate(CartesianDirection axis, int quarterTurns, const glm::vec3& center)
{
    lower -= center;
    upper -= center;
    rotate(axis, quarterTurns);
    lower += center;
    upper += center;
}

void Box::mirror(CartesianDirection axis, const glm::vec3& point)
{
    if (axis.type < CartesianDirection::NegX || axis.type > CartesianDirection::PosZ)
        return;
    // A box is symmetric: the reflection moves its centre to the centre's mirror image.
    int k = axis.axisIndex();
    float shift = (point[k] - (lower[k] + upper[k]) * 0.5f) * 2.0f;
    lower[k] += shift;
    upper[k] += shift;
}

void Box::split(Box& upperHalf, Box& lowerHalf, int& axis) const
{
    glm::vec3 d = upper - lower;
    if (d.x > d.y)
        axis = d.x > d.z ? 0 : 2;
    else
        axis = d.y > d.z ? 1 : 2;

    // Work on a copy: either output may be this box.
    const Box whole = *this;
    float middle = (whole.lower[axis] + whole.upper[axis]) * 0.5f;
    upperHalf = whole;
    upperHalf.lower[axis] = middle;
    lowerHalf = whole;
    lowerHalf.upper[axis] = middle;
}

bool Box::isInside(const Box& other) const
{
    return lower.x > other.lower.x && lower.y > other.lower.y && lower.z > other.lower.z && upper.x < other.upper.x &&
           upper.y < other.upper.y && upper.z < other.upper.z;
}

bool Box::intersects(const Sphere& sphere) const
{
    float d = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        float c = sphere.center[a];
        if (c < lower[a])
            d += (c - lower[a]) * (c - lower[a]);
        else if (c > upper[a])
            d += (c - upper[a]) * (c - upper[a]);
    }
    return sphere.radius * sphere.radius >= d;
}

bool Box::overlaps(const Box& other) const
{
    return upper.x >= other.lower.x && upper.y >= other.lower.y && upper.z >= other.lower.z &&
           other.upper.x > lower.x && other.upper.y > lower.y && other.upper.z > lower.z;
}

namespace
{

bool strictlyInside(const Box& box, const glm::vec3& p)
{
    return box.lower.x < p.x && p.x < box.upper.x && box.lower.y < p.y && p.y < box.upper.y && box.lower.z < p.z &&
           p.z < box.upper.z;
}

// The slab test: t0 is where the ray enters the box, valid when true is returned.
// A zero direction component gives infinite slab values, or NaN for an origin on
// that face; a NaN value is passed over, so a ray along a face counts as inside it.
bool slabTest(const Box& box, const Ray& ray, float tMin, float tMax, float& t0)
{
    const glm::vec3* bounds[2] = {&box.lower, &box.upper};
    auto near = [&](int a) { return ((*bounds[ray.sign[a]])[a] - ray.origin[a]) * ray.invDirection[a]; };
    auto far = [&](int a) { return ((*bounds[1 - ray.sign[a]])[a] - ray.origin[a]) * ray.invDirection[a]; };
    auto larger = [](float a, float b) { return b > a || a != a ? b : a; };
    auto smaller = [](float a, float b) { return b < a || a != a ? b : a; };

    float nearX = near(0), farX = far(0), nearY = near(1), farY = far(1);
    if (nearX > farY || nearY > farX)
        return false;
    t0 = larger(nearX, nearY);
    float t1 = smaller(farX, farY);

    float nearZ = near(2), farZ = far(2);
    if (t0 > farZ || nearZ > t1)
        return false;
    t0 = larger(t0, nearZ);
    t1 = smaller(t1, farZ);
    // All three NaN: a zero direction from an origin on a corner; it stays put there.
    if (t0 != t0)
        t0 = 0.0f;
    if (t1 != t1)
        t1 = 0.0f;
    return tMax > t0 && t1 > tMin;
}

} // namespace

bool Box::intersect(const Ray& ray, glm::vec3& hit, float tMin, float tMax) const
{
    if (strictlyInside(*this, ray.origin))
    {
        hit = ray.origin;
        return true;
    }
    float t0 = 0.0f;
    if (!slabTest(*this, ray, tMin, tMax, t0))
        return false;
    hit = ray.origin + ray.direction * t0;
    return true;
}

bool Box::intersect(const Ray& ray, float tMin, float tMax) const
{
    float t0 = 0.0f;
    return strictlyInside(*this, ray.origin) || slabTest(*this, ray, tMin, tMax, t0);
}

Sphere Box::boundingSphere() const
{
    return Sphere(center(), 0.5f * glm::length(upper - lower));
}

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    std::ostringstream text;
    text << "Box position: " << box.center() << ", size: " << box.size();
    return out << text.str();
}
