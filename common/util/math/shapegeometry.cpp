// The derived geometry of shaped boxes: corners, separating axes, face planes,
// the point test and mirroring.
#include "common/util/math/shapegeometry.h"

#include "common/util/math/matrix.h"
#include "common/util/math/plane.h"

#include <glm/geometric.hpp>

#include <sstream>
#include <stdexcept>
#include <string>

namespace
{

// A direction of the shape's frame (0 right, 1 up, 2 look) with a sign.
struct FrameAxis
{
    std::int8_t axis;
    std::int8_t sign;
};

constexpr FrameAxis posR{0, 1}, negR{0, -1}, posU{1, 1}, negU{1, -1}, posL{2, 1}, negL{2, -1};

// A face whose normal comes from its corners: (c[a] - c[p]) × (c[b] - c[p]),
// made unit length and turned outwards; the face passes through c[p].
struct CornerFace
{
    std::uint8_t p, a, b;
};

// A face plane: either a frame axis through a corner, or a face from corners.
struct FacePlane
{
    bool aligned;
    FrameAxis axis;
    std::uint8_t through;
    CornerFace face;
};

constexpr FacePlane aligned(FrameAxis axis, std::uint8_t through)
{
    return {true, axis, through, {0, 0, 0}};
}

constexpr FacePlane fromCorners(std::uint8_t p, std::uint8_t a, std::uint8_t b)
{
    return {false, posR, 0, {p, a, b}};
}

// Everything the geometry lists need of one cut kind.
struct KindGeometry
{
    detail::ShapeCorners corners;
    std::uint8_t alignedFaceAxisCount;
    FrameAxis alignedFaceAxes[3];
    std::uint8_t slopedFaceCount;
    CornerFace slopedFaces[2];
    std::uint8_t slopedEdgeCount;
    std::uint8_t slopedEdges[3][2];
    std::uint8_t planeCount;
    FacePlane planes[7];
};

// The cut kinds "Edge" to "FlatCorner", in kind order.
const KindGeometry cutKinds[] = {
    // Edge: a wedge on the full bottom face, its top edge at the front.
    {{6, {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}}},
     3,
     {posL, posU, posR},
     1,
     {{0, 3, 1}},
     1,
     {{0, 3}},
     5,
     {aligned(negU, 2), aligned(posL, 0), aligned(posR, 0), aligned(negR, 1), fromCorners(0, 3, 1)}},
    // Corner: a tetrahedron with its right angle at (+, -, +).
    {{4, {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}}},
     3,
     {posL, posU, posR},
     1,
     {{2, 3, 0}},
     3,
     {{0, 2}, {0, 3}, {2, 3}},
     4,
     {aligned(negU, 2), aligned(posL, 0), aligned(posR, 0), fromCorners(2, 3, 0)}},
    // InnerCorner: the box with the corner (-, +, -) cut off.
    {{7, {{1, 1, 1}, {-1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}}},
     3,
     {posL, posU, posR},
     1,
     {{1, 2, 6}},
     3,
     {{1, 2}, {1, 6}, {2, 6}},
     7,
     {aligned(posR, 0), aligned(negR, 6), aligned(posU, 0), aligned(negU, 6), aligned(posL, 0), aligned(negL, 6),
      fromCorners(1, 2, 6)}},
    // OuterCorner: a pyramid on the full bottom face, apex at (+, +, +).
    {{5, {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}}},
     3,
     {posL, posU, posR},
     2,
     {{0, 2, 4}, {0, 3, 4}},
     3,
     {{0, 2}, {0, 3}, {0, 4}},
     5,
     {aligned(negU, 2), aligned(posL, 0), aligned(posR, 0), fromCorners(0, 2, 4), fromCorners(0, 3, 4)}},
    // TwistedCorner1: a tetrahedron along (+,+,-) → (+,-,-) → (-,-,-) → (-,-,+).
    {{4, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, 1, -1}}},
     2,
     {negL, negU},
     2,
     {{0, 1, 3}, {2, 3, 1}},
     3,
     {{0, 3}, {1, 2}, {1, 3}},
     4,
     {fromCorners(0, 1, 3), fromCorners(0, 2, 1), fromCorners(0, 3, 2), fromCorners(2, 3, 1)}},
    // TwistedCorner2: the mirror image of TwistedCorner1 across l = 0.
    {{4, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}},
     2,
     {posL, negU},
     2,
     {{0, 1, 3}, {0, 3, 2}},
     3,
     {{0, 2}, {0, 3}, {1, 3}},
     4,
     {fromCorners(0, 1, 3), fromCorners(0, 2, 1), fromCorners(0, 3, 2), fromCorners(2, 3, 1)}},
    // FlatCorner: three corners of the bottom face, the front top-left and the back top-right corner.
    {{5, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, -1}, {1, 1, -1}}},
     3,
     {posL, negU, posR},
     2,
     {{1, 2, 3}, {0, 2, 4}},
     3,
     {{1, 3}, {0, 2}, {0, 4}},
     5,
     {fromCorners(0, 1, 2), fromCorners(0, 3, 4), fromCorners(0, 1, 3), fromCorners(1, 2, 3), fromCorners(0, 2, 4)}},
};

bool isBoxKind(BlockShape kind)
{
    return kind == BlockShape::Default || kind == BlockShape::OrientedBox;
}

// The table entry of a cut kind; null for the two box kinds; throws for unknown kinds.
const KindGeometry* kindGeometry(BlockShape kind)
{
    detail::checkShapeKind(kind);
    auto value = static_cast<std::int32_t>(kind);
    return value < 2 ? nullptr : &cutKinds[value - 2];
}

// The shape's frame as world vectors: right = up × look, up, look.
struct Frame
{
    glm::vec3 axes[3];

    explicit Frame(const ShapedBox& box)
    {
        axes[1] = box.up.toVector();
        axes[2] = box.look.toVector();
        axes[0] = glm::cross(axes[1], axes[2]);
    }

    glm::vec3 operator()(FrameAxis axis) const { return float(axis.sign) * axes[axis.axis]; }
};

void cutCorners(const ShapedBox& box, const KindGeometry& geometry, glm::vec3* out)
{
    Frame frame(box);
    glm::vec3 center = box.center();
    glm::vec3 half = box.size() * 0.5f;
    for (int i = 0; i < geometry.corners.count; ++i)
    {
        const std::int8_t* s = geometry.corners.signs[i];
        glm::vec3 offset = float(s[0]) * frame.axes[0] + float(s[1]) * frame.axes[1] + float(s[2]) * frame.axes[2];
        out[i] = center + offset * half;
    }
}

glm::vec3 faceNormal(const glm::vec3* corners, CornerFace face)
{
    return ut::safeNormalize(glm::cross(corners[face.a] - corners[face.p], corners[face.b] - corners[face.p]));
}

// The face normal turned away from the shape's interior (the mean of its corners).
glm::vec3 outwardFaceNormal(const glm::vec3* corners, int cornerCount, CornerFace face)
{
    glm::vec3 normal = faceNormal(corners, face);
    glm::vec3 mean(0.0f);
    for (int i = 0; i < cornerCount; ++i)
        mean += corners[i];
    mean /= float(cornerCount);
    return glm::dot(mean - corners[face.p], normal) > 0.0f ? -normal : normal;
}

// The plain lists write their axes and return how many.
int worldAxes(glm::vec3* out)
{
    out[0] = {1, 0, 0};
    out[1] = {0, 1, 0};
    out[2] = {0, 0, 1};
    return 3;
}

int plainFaceAxes(const ShapedBox& box, const KindGeometry* geometry, glm::vec3* out)
{
    if (!geometry)
        return worldAxes(out);
    Frame frame(box);
    glm::vec3 corners[8];
    cutCorners(box, *geometry, corners);
    int n = 0;
    for (int i = 0; i < geometry->alignedFaceAxisCount; ++i)
        out[n++] = frame(geometry->alignedFaceAxes[i]);
    for (int i = 0; i < geometry->slopedFaceCount; ++i)
        out[n++] = faceNormal(corners, geometry->slopedFaces[i]);
    return n;
}

int plainEdgeAxes(const ShapedBox& box, const KindGeometry* geometry, glm::vec3* out)
{
    if (!geometry)
        return worldAxes(out);
    Frame frame(box);
    glm::vec3 corners[8];
    cutCorners(box, *geometry, corners);
    out[0] = frame.axes[2];
    out[1] = frame.axes[1];
    out[2] = frame.axes[0];
    for (int i = 0; i < geometry->slopedEdgeCount; ++i)
        out[3 + i] = ut::safeNormalize(corners[geometry->slopedEdges[i][0]] - corners[geometry->slopedEdges[i][1]]);
    return 3 + geometry->slopedEdgeCount;
}

// A list of axes transformed by m: a box kind's are the matrix's look, up and
// right axes, a cut kind's are its plain axes turned by m.
void turnedAxes(const ShapedBox& box, int (*plainAxes)(const ShapedBox&, const KindGeometry*, glm::vec3*),
                const Matrix& m, glm::vec3* out)
{
    const KindGeometry* geometry = kindGeometry(box.kind);
    if (!geometry)
    {
        out[0] = m.getLook();
        out[1] = m.getUp();
        out[2] = m.getRight();
        return;
    }
    int count = plainAxes(box, geometry, out);
    for (int i = 0; i < count; ++i)
        out[i] = m.transformNormal(out[i]);
}

// Writes the outward face planes into out (room for 7); returns their number.
int facePlanes(const ShapedBox& box, const Matrix& m, Plane* out)
{
    const KindGeometry* geometry = kindGeometry(box.kind);
    glm::vec3 corners[8];
    box.getCorners(corners, m);
    if (!geometry)
    {
        // Plus faces through the all-plus corner 0, minus faces through the all-minus corner 7.
        glm::vec3 x = m.getRight(), y = m.getUp(), z = m.getLook();
        out[0] = Plane(x, corners[0]);
        out[1] = Plane(-x, corners[7]);
        out[2] = Plane(y, corners[0]);
        out[3] = Plane(-y, corners[7]);
        out[4] = Plane(z, corners[0]);
        out[5] = Plane(-z, corners[7]);
        return 6;
    }
    Frame frame(box);
    for (int i = 0; i < geometry->planeCount; ++i)
    {
        const FacePlane& plane = geometry->planes[i];
        if (plane.aligned)
            out[i] = Plane(m.transformNormal(frame(plane.axis)), corners[plane.through]);
        else
            out[i] = Plane(outwardFaceNormal(corners, geometry->corners.count, plane.face), corners[plane.face.p]);
    }
    return geometry->planeCount;
}

} // namespace

namespace detail
{

void checkShapeKind(BlockShape kind)
{
    auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value > 8)
        throw std::runtime_error("unknown SAT shape type: " + std::to_string(value));
}

const ShapeCorners& shapeCorners(BlockShape kind)
{
    static const ShapeCorners boxCorners = {0, {}};
    const KindGeometry* geometry = kindGeometry(kind);
    return geometry ? geometry->corners : boxCorners;
}

} // namespace detail

std::uint32_t ShapedBox::numCorners() const
{
    const KindGeometry* geometry = kindGeometry(kind);
    return geometry ? geometry->corners.count : 8;
}

std::uint32_t ShapedBox::numFaceAxes() const
{
    const KindGeometry* geometry = kindGeometry(kind);
    return geometry ? geometry->alignedFaceAxisCount + geometry->slopedFaceCount : 3;
}

std::uint32_t ShapedBox::numEdgeAxes() const
{
    const KindGeometry* geometry = kindGeometry(kind);
    return geometry ? 3 + geometry->slopedEdgeCount : 3;
}

void ShapedBox::getCorners(glm::vec3* out) const
{
    const KindGeometry* geometry = kindGeometry(kind);
    if (geometry)
    {
        cutCorners(*this, *geometry, out);
        return;
    }
    const glm::vec3 lo = lower, up = upper;
    out[0] = {lo.x, up.y, lo.z};
    out[1] = {up.x, up.y, lo.z};
    out[2] = {up.x, up.y, up.z};
    out[3] = {lo.x, up.y, up.z};
    out[4] = {lo.x, lo.y, lo.z};
    out[5] = {up.x, lo.y, lo.z};
    out[6] = {up.x, lo.y, up.z};
    out[7] = {lo.x, lo.y, up.z};
}

void ShapedBox::getCorners(glm::vec3* out, const Matrix& m) const
{
    const KindGeometry* geometry = kindGeometry(kind);
    if (geometry)
    {
        cutCorners(*this, *geometry, out);
        for (int i = 0; i < geometry->corners.count; ++i)
            out[i] = m.transformCoord(out[i]);
        return;
    }
    // A different order from the plain form: corner 0 all plus, corner 7 all minus.
    static const float signs[8][3] = {{1, 1, 1},  {1, 1, -1},  {-1, 1, 1},  {-1, 1, -1},
                                      {1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    glm::vec3 c = m.transformCoord(center());
    glm::vec3 x = m.getRight(), y = m.getUp(), z = m.getLook();
    glm::vec3 h = size() * 0.5f;
    for (int i = 0; i < 8; ++i)
        out[i] = c + signs[i][0] * h.x * x + signs[i][1] * h.y * y + signs[i][2] * h.z * z;
}

void ShapedBox::getCorners(std::vector<glm::vec3>& out) const
{
    out.resize(numCorners());
    getCorners(out.data());
}

void ShapedBox::getCorners(std::vector<glm::vec3>& out, const Matrix& m) const
{
    out.resize(numCorners());
    getCorners(out.data(), m);
}

void ShapedBox::getFaceAxes(glm::vec3* out) const
{
    plainFaceAxes(*this, kindGeometry(kind), out);
}

void ShapedBox::getFaceAxes(glm::vec3* out, const Matrix& m) const
{
    turnedAxes(*this, plainFaceAxes, m, out);
}

void ShapedBox::getFaceAxes(std::vector<glm::vec3>& out) const
{
    out.resize(numFaceAxes());
    getFaceAxes(out.data());
}

void ShapedBox::getFaceAxes(std::vector<glm::vec3>& out, const Matrix& m) const
{
    out.resize(numFaceAxes());
    getFaceAxes(out.data(), m);
}

void ShapedBox::getEdgeAxes(glm::vec3* out) const
{
    plainEdgeAxes(*this, kindGeometry(kind), out);
}

void ShapedBox::getEdgeAxes(glm::vec3* out, const Matrix& m) const
{
    turnedAxes(*this, plainEdgeAxes, m, out);
}

void ShapedBox::getEdgeAxes(std::vector<glm::vec3>& out) const
{
    out.resize(numEdgeAxes());
    getEdgeAxes(out.data());
}

void ShapedBox::getEdgeAxes(std::vector<glm::vec3>& out, const Matrix& m) const
{
    out.resize(numEdgeAxes());
    getEdgeAxes(out.data(), m);
}

void ShapedBox::getSatGeometry(std::vector<glm::vec3>& out, std::uint32_t& corners, std::uint32_t& faceAxes,
                               std::uint32_t& edgeAxes) const
{
    std::uint32_t c = numCorners(), f = numFaceAxes(), e = numEdgeAxes();
    out.resize(c + f + e);
    getCorners(out.data());
    getFaceAxes(out.data() + c);
    getEdgeAxes(out.data() + c + f);
    corners = c;
    faceAxes = f;
    edgeAxes = e;
}

void ShapedBox::getSatGeometry(std::vector<glm::vec3>& out, std::uint32_t& corners, std::uint32_t& faceAxes,
                               std::uint32_t& edgeAxes, const Matrix& m) const
{
    std::uint32_t c = numCorners(), f = numFaceAxes(), e = numEdgeAxes();
    out.resize(c + f + e);
    getCorners(out.data(), m);
    getFaceAxes(out.data() + c, m);
    getEdgeAxes(out.data() + c + f, m);
    corners = c;
    faceAxes = f;
    edgeAxes = e;
}

void ShapedBox::getPlanes(std::vector<Plane>& out, const Matrix& m) const
{
    Plane planes[7];
    int count = facePlanes(*this, m, planes);
    out.assign(planes, planes + count);
}

bool ShapedBox::contains(const glm::vec3& p) const
{
    if (p.x < lower.x || p.y < lower.y || p.z < lower.z || p.x > upper.x || p.y > upper.y || p.z > upper.z)
        return false;
    auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value > 8)
        return false;
    if (isBoxKind(kind))
        return true;

    Plane planes[7];
    int count = facePlanes(*this, Matrix(), planes);
    for (int i = 0; i < count; ++i)
    {
        if (glm::dot(p - planes[i].point, planes[i].normal) > 0.0f)
            return false;
    }
    return true;
}

std::pair<BlockShape, Matrix> ShapedBox::getMirroredOrientation(CartesianDirection axis, int firstHint,
                                                                int secondHint) const
{
    kindGeometry(kind);
    if (kind == BlockShape::Default)
        return {BlockShape::Default, Matrix()};

    bool hinted = firstHint != 0 || secondHint != 0;
    if (kind == BlockShape::OrientedBox || (kind == BlockShape::Edge && hinted))
    {
        // The mirror image is the same kind turned half a turn.
        auto hintDirection = [this](int hint)
        {
            if (hint == 1)
                return look;
            if (hint == 2)
                return up;
            return CartesianDirection::fromVector(glm::cross(up.toVector(), look.toVector()));
        };
        // The first perpendicular direction of the mirror axis: +X for a Y axis, else +Y.
        CartesianDirection perpendicular(axis.axisIndex() == 1 ? CartesianDirection::PosX : CartesianDirection::PosY);

        CartesianDirection turnAxis = perpendicular;
        if (firstHint == 0 || hintDirection(firstHint).isParallel(axis))
        {
            if (secondHint != 0)
                turnAxis = hintDirection(secondHint);
        }
        else
        {
            CartesianDirection first = hintDirection(firstHint);
            if (secondHint != 0 && !hintDirection(secondHint).isParallel(axis))
                return {kind, getOrientation()};
            turnAxis = first;
        }
        return {kind, ::rotate(getOrientation(), 3.1415927f, turnAxis.positive().toVector())};
    }

    // Every other kind: search the orientation whose corners match the mirrored ones.
    ShapedBox unit(Box(glm::vec3(0.0f), glm::vec3(1.0f)), kind, look, up);
    glm::vec3 mirrored[8];
    unit.getCorners(mirrored);
    int count = int(unit.numCorners());
    int k = axis.axisIndex();
    for (int i = 0; i < count; ++i)
        mirrored[i][k] = -mirrored[i][k];

    BlockShape mirroredKind = kind;
    if (kind == BlockShape::TwistedCorner1)
        mirroredKind = BlockShape::TwistedCorner2;
    else if (kind == BlockShape::TwistedCorner2)
        mirroredKind = BlockShape::TwistedCorner1;

    for (CartesianDirection t : CartesianDirection::allDirections())
    {
        for (CartesianDirection u : CartesianDirection::allDirections())
        {
            if (u.isParallel(t))
                continue;
            Matrix orientation = MatrixLookUp(t.toVector(), u.toVector());
            ShapedBox candidate(unit, mirroredKind, CartesianDirection::fromVector(orientation.getLook()),
                                CartesianDirection::fromVector(orientation.getUp()));
            glm::vec3 corners[8];
            candidate.getCorners(corners);

            bool fits = true;
            for (int i = 0; i < count && fits; ++i)
            {
                bool found = false;
                for (int j = 0; j < count && !found; ++j)
                {
                    glm::vec3 d = glm::abs(mirrored[i] - corners[j]);
                    found = d.x < 0.001f && d.y < 0.001f && d.z < 0.001f;
                }
                fits = found;
            }
            if (fits)
                return {mirroredKind, orientation};
        }
    }

    std::ostringstream text;
    text << "no mirrored orientation found for " << kind;
    throw std::runtime_error(text.str());
}

int mirroredBlockTypeIndex(int blockTypeIndex, BlockShape mirroredKind)
{
    if (mirroredKind == BlockShape::TwistedCorner1)
        return blockTypeIndex - 1;
    if (mirroredKind == BlockShape::TwistedCorner2)
        return blockTypeIndex + 1;
    return blockTypeIndex;
}
