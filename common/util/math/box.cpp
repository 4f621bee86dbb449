#include "common/util/math/box.h"

#include "common/util/math/cartesiandirection.h"
#include "common/util/math/mathtext.h"
#include "common/util/math/matrix.h"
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
