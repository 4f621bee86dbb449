#pragma once

#include "common/util/math/box.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/matrix.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

class IInDataStream;
class IOutDataStream;
class Plane;

// The nine shapes a block can have: the full box or a piece cut from it.
enum class BlockShape : std::int32_t
{
    Default = 0,
    OrientedBox = 1,
    Edge = 2,
    Corner = 3,
    InnerCorner = 4,
    OuterCorner = 5,
    TwistedCorner1 = 6,
    TwistedCorner2 = 7,
    FlatCorner = 8,
};

// Writes the kind's name; nothing for a value outside the nine kinds.
std::ostream& operator<<(std::ostream& out, BlockShape kind);

// A block's geometry: the box it fills or cuts, its shape kind and its look and
// up directions. The shape's frame is right = up x look, up, look; a corner is a
// sign triple (r, u, l) in that frame, placed at centre + (r·R + u·U + l·L) ⊙ size/2.
// Every operation that needs the shape throws std::runtime_error
// "unknown SAT shape type: <kind>" for a kind outside the nine.
class ShapedBox : public Box
{
public:
    BlockShape kind = BlockShape::Default;
    CartesianDirection look{CartesianDirection::PosZ};
    CartesianDirection up{CartesianDirection::PosY};

    ShapedBox() = default;
    explicit ShapedBox(const Box& box, BlockShape kind = BlockShape::Default,
                       CartesianDirection look = CartesianDirection::PosZ,
                       CartesianDirection up = CartesianDirection::PosY);

    // +X for "Default" whatever is stored, else the stored look.
    CartesianDirection getLook() const;
    // +Y for "Default" whatever is stored, else the stored up.
    CartesianDirection getUp() const;
    // Identity for "Default", else the look/up rotation of the stored directions.
    Matrix getOrientation() const;
    // Takes look and up from the matrix's look and up axes, unchecked.
    void setOrientation(const Matrix& orientation);
    // Throws std::runtime_error "invalid axis configuration" (and changes
    // nothing) when look and up lie on one axis.
    void setOrientation(CartesianDirection look, CartesianDirection up);

    // Volume of the shape; twisted and flat corners count a quarter of the box.
    float volume() const;
    // The box's surface area for every kind; logs that the cut shapes fall back to it.
    float surfaceArea() const;
    glm::vec3 centroid() const;

    std::uint32_t numCorners() const;
    std::uint32_t numFaceAxes() const;
    std::uint32_t numEdgeAxes() const;

    // Geometry lists for the separating-axis tests. The array forms write
    // numCorners/numFaceAxes/numEdgeAxes values into caller storage and allocate
    // nothing; the vector forms resize the vector to that count first. The forms
    // with a matrix transform corners as points and axes as directions.
    void getCorners(glm::vec3* out) const;
    void getCorners(glm::vec3* out, const Matrix& m) const;
    void getCorners(std::vector<glm::vec3>& out) const;
    void getCorners(std::vector<glm::vec3>& out, const Matrix& m) const;
    void getFaceAxes(glm::vec3* out) const;
    void getFaceAxes(glm::vec3* out, const Matrix& m) const;
    void getFaceAxes(std::vector<glm::vec3>& out) const;
    void getFaceAxes(std::vector<glm::vec3>& out, const Matrix& m) const;
    void getEdgeAxes(glm::vec3* out) const;
    void getEdgeAxes(glm::vec3* out, const Matrix& m) const;
    void getEdgeAxes(std::vector<glm::vec3>& out) const;
    void getEdgeAxes(std::vector<glm::vec3>& out, const Matrix& m) const;

    // Corners, then face axes, then edge axes in one vector, with the three counts.
    void getSatGeometry(std::vector<glm::vec3>& out, std::uint32_t& corners, std::uint32_t& faceAxes,
                        std::uint32_t& edgeAxes) const;
    void getSatGeometry(std::vector<glm::vec3>& out, std::uint32_t& corners, std::uint32_t& faceAxes,
                        std::uint32_t& edgeAxes, const Matrix& m) const;

    // The outward face planes, transformed by m.
    void getPlanes(std::vector<Plane>& out, const Matrix& m) const;

    // Whether p lies in the shape; points on a face count as inside. An unknown
    // kind gives false instead of throwing.
    bool contains(const glm::vec3& p) const;

    // The kind and orientation of this block as seen in a mirror whose normal lies
    // on axis. The hints come from the block type: 0 none, 1 look, 2 up, 3 right.
    std::pair<BlockShape, Matrix> getMirroredOrientation(CartesianDirection axis, int firstHint, int secondHint) const;
};

// 30 bytes: lower, upper (floats), look and up (a byte each), kind (int32).
// Reading swaps lower and upper on every axis where lower is the larger; kind
// and directions are not checked.
IOutDataStream& operator<<(IOutDataStream& out, const ShapedBox& box);
IInDataStream& operator>>(IInDataStream& in, ShapedBox& box);
