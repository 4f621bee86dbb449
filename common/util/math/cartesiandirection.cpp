#include "common/util/math/cartesiandirection.h"

#include "common/data/datastream.h"
#include "common/util/math/matrix.h"
#include "common/util/strings.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

namespace
{

bool valid(int32_t value)
{
    return value >= 0 && value <= 5;
}

const char* const texts[] = {"-x", "x", "-y", "y", "-z", "z"};

} // namespace

CartesianDirection CartesianDirection::fromVector(const glm::vec3& v)
{
    const float x = std::abs(v.x), y = std::abs(v.y), z = std::abs(v.z);
    int axis;
    if (x > y && x > z)
        axis = 0;
    else if (y > x && y > z)
        axis = 1;
    else if (z > x && z > y)
        axis = 2;
    // The largest value is shared: the earlier axis wins.
    else if (x >= y && x >= z)
        axis = 0;
    else if (y >= z)
        axis = 1;
    else
        axis = 2;
    return Type(axis * 2 + (v[axis] > 0.0f ? 1 : 0));
}

glm::vec3 CartesianDirection::toVector() const
{
    if (!valid(type))
        return glm::vec3(-1, 0, 0);
    glm::vec3 v(0.0f);
    v[type / 2] = isPositive() ? 1.0f : -1.0f;
    return v;
}

glm::vec3 CartesianDirection::axisMask() const
{
    glm::vec3 v(0.0f);
    v[axisIndex()] = 1.0f;
    return v;
}

glm::vec3 CartesianDirection::perpendicularMask() const
{
    return glm::vec3(1.0f) - axisMask();
}

int CartesianDirection::axisIndex() const
{
    return valid(type) ? type / 2 : 0;
}

CartesianDirection CartesianDirection::opposite() const
{
    return Type(type ^ 1);
}

CartesianDirection CartesianDirection::positive() const
{
    return valid(type) ? Type(type | 1) : Type(-1);
}

bool CartesianDirection::isPositive() const
{
    return valid(type) && (type & 1) == 1;
}

bool CartesianDirection::isNegative() const
{
    return valid(type) && (type & 1) == 0;
}

bool CartesianDirection::isParallel(const CartesianDirection& other) const
{
    return type == other.type || type == (other.type ^ 1);
}

bool CartesianDirection::isPerpendicular(const CartesianDirection& other) const
{
    return !isParallel(other);
}

CartesianDirection& CartesianDirection::transform(const Matrix& m)
{
    *this = fromVector(m.transformNormal(toVector()));
    return *this;
}

void CartesianDirection::rotate(const CartesianDirection& axis, int turns)
{
    if (turns == 0 || turns < -3 || turns > 3)
        throw std::invalid_argument("CartesianDirection rotation direction can only be 1, 2, 3 or -1, -2, -3");
    if (isParallel(axis))
        return;
    const float sense = turns > 0 ? 1.0f : -1.0f;
    const glm::vec3 around = axis.toVector();
    for (int i = 0; i < std::abs(turns); ++i)
        *this = fromVector(sense * glm::cross(around, toVector()));
}

std::vector<CartesianDirection> CartesianDirection::allDirections()
{
    return {PosX, NegX, PosY, NegY, PosZ, NegZ};
}

std::vector<CartesianDirection> CartesianDirection::perpendicularDirections(const CartesianDirection& direction)
{
    if (!valid(direction.type))
        return {};
    switch (direction.axisIndex())
    {
    case 0:
        return {PosY, PosZ, NegY, NegZ};
    case 1:
        return {PosX, PosZ, NegX, NegZ};
    default:
        return {PosY, PosX, NegY, NegX};
    }
}

bool CartesianDirection::fromString(const std::string& text, CartesianDirection& out)
{
    const std::string lower = ut::toLower(text);
    for (int value = 0; value < 6; ++value)
    {
        const std::string name = texts[value];
        if (lower == name || ((value & 1) != 0 && lower == "+" + name))
        {
            out = Type(value);
            return true;
        }
    }
    return false;
}

IOutDataStream& operator<<(IOutDataStream& out, const CartesianDirection& direction)
{
    return out << static_cast<signed char>(direction.type);
}

IInDataStream& operator>>(IInDataStream& in, CartesianDirection& direction)
{
    signed char value = 0;
    in >> value;
    direction.type = CartesianDirection::Type(value);
    return in;
}

namespace ut
{

std::string toString(const CartesianDirection& direction)
{
    if (!valid(direction.type))
        throw std::invalid_argument("Invalid direction type: " + std::to_string(direction.type));
    return texts[direction.type];
}

} // namespace ut
