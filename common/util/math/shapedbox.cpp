#include "common/util/math/shapedbox.h"

#include "common/data/datastream.h"
#include "common/util/diagnostics/log.h"
#include "common/util/math/shapegeometry.h"

#include <glm/geometric.hpp>

#include <ostream>
#include <utility>

namespace
{

const char* const kindNames[] = {"Default",     "OrientedBox",    "Edge",           "Corner",    "InnerCorner",
                                 "OuterCorner", "TwistedCorner1", "TwistedCorner2", "FlatCorner"};

} // namespace

std::ostream& operator<<(std::ostream& out, BlockShape kind)
{
    auto value = static_cast<std::int32_t>(kind);
    if (value >= 0 && value <= 8)
        out << kindNames[value];
    return out;
}

ShapedBox::ShapedBox(const Box& box, BlockShape kind, CartesianDirection look, CartesianDirection up)
    : Box(box), kind(kind), look(look), up(up)
{
}

CartesianDirection ShapedBox::getLook() const
{
    detail::checkShapeKind(kind);
    return kind == BlockShape::Default ? CartesianDirection(CartesianDirection::PosX) : look;
}

CartesianDirection ShapedBox::getUp() const
{
    detail::checkShapeKind(kind);
    return kind == BlockShape::Default ? CartesianDirection(CartesianDirection::PosY) : up;
}

Matrix ShapedBox::getOrientation() const
{
    detail::checkShapeKind(kind);
    // The default kind's look axis is +Z here, not the +X that getLook reports.
    if (kind == BlockShape::Default)
        return Matrix();
    return MatrixLookUp(look.toVector(), up.toVector());
}

void ShapedBox::setOrientation(const Matrix& orientation)
{
    look = CartesianDirection::fromVector(orientation.getLook());
    up = CartesianDirection::fromVector(orientation.getUp());
}

void ShapedBox::setOrientation(CartesianDirection newLook, CartesianDirection newUp)
{
    if (newLook.isParallel(newUp))
        throw std::runtime_error("invalid axis configuration");
    look = newLook;
    up = newUp;
}

float ShapedBox::volume() const
{
    detail::checkShapeKind(kind);
    glm::vec3 s = size();
    // The size along the up axis and the area of the face across it.
    auto upAndArea = [&]()
    {
        int a = up.axisIndex();
        return std::pair<float, float>(s[a], s[(a + 1) % 3] * s[(a + 2) % 3]);
    };
    switch (kind)
    {
    case BlockShape::Edge:
        return s.y * (s.x * 0.5f) * s.z;
    case BlockShape::Corner:
    {
        auto [height, area] = upAndArea();
        return height * (area * 0.5f) * 0.33333334f;
    }
    case BlockShape::InnerCorner:
        return s.x * s.y * s.z - s.x * s.y * 0.5f * s.z * 0.33333334f;
    case BlockShape::OuterCorner:
    {
        auto [height, area] = upAndArea();
        return height * area * 0.33333334f;
    }
    case BlockShape::TwistedCorner1:
    case BlockShape::TwistedCorner2:
    case BlockShape::FlatCorner:
        // A quarter of the box, not the share these solids enclose: block costs rely on it.
        return s.y * (s.x * 0.25f) * s.z;
    default:
        return s.x * s.y * s.z;
    }
}

float ShapedBox::surfaceArea() const
{
    detail::checkShapeKind(kind);
    if (kind != BlockShape::Default && kind != BlockShape::OrientedBox)
        ut::err << "Surface area for this kind of shape not implemented, falling back to box shape surface area\n";
    glm::vec3 s = size();
    return 2.0f * (s.x * s.y + s.y * s.z + s.z * s.x);
}

glm::vec3 ShapedBox::centroid() const
{
    const detail::ShapeCorners& corners = detail::shapeCorners(kind);
    if (corners.count == 0 || kind == BlockShape::InnerCorner)
        return center();

    glm::vec3 up_ = up.toVector(), look_ = look.toVector();
    glm::vec3 right = glm::cross(up_, look_);
    glm::vec3 sum(0.0f);
    for (int i = 0; i < corners.count; ++i)
    {
        const std::int8_t* s = corners.signs[i];
        sum += float(s[0]) * right + float(s[1]) * up_ + float(s[2]) * look_;
    }
    const float inverseCount = corners.count == 6 ? 0.16666667f : corners.count == 5 ? 0.2f : 0.25f;
    return center() + size() * 0.5f * (sum * inverseCount);
}

IOutDataStream& operator<<(IOutDataStream& out, const ShapedBox& box)
{
    out << box.lower.x << box.lower.y << box.lower.z << box.upper.x << box.upper.y << box.upper.z;
    out << box.look << box.up;
    return out << static_cast<std::int32_t>(box.kind);
}

IInDataStream& operator>>(IInDataStream& in, ShapedBox& box)
{
    // Read whole before anything is stored, so a short stream leaves the box as it was.
    ShapedBox read;
    std::int32_t kind = 0;
    in >> read.lower.x >> read.lower.y >> read.lower.z >> read.upper.x >> read.upper.y >> read.upper.z;
    in >> read.look >> read.up >> kind;
    read.kind = static_cast<BlockShape>(kind);
    for (int a = 0; a < 3; ++a)
    {
        if (read.lower[a] > read.upper[a])
            std::swap(read.lower[a], read.upper[a]);
    }
    box = read;
    return in;
}
