#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

class IInDataStream;
class IOutDataStream;
class Matrix;

// One of the six axis directions. The value carries the arithmetic: the axis
// is value / 2, odd values are positive, value xor 1 is the opposite. Values
// outside 0..5 can arrive from streams; the operations below say what they do.
class CartesianDirection
{
public:
    enum Type : int32_t
    {
        NegX = 0,
        PosX = 1,
        NegY = 2,
        PosY = 3,
        NegZ = 4,
        PosZ = 5,
    };

    CartesianDirection() = default;
    CartesianDirection(Type type) : type(type) {}
    explicit CartesianDirection(const glm::vec3& v) : type(fromVector(v).type) {}

    // The direction of the largest absolute component, ties to the earlier
    // axis; 0 or less is negative, so the zero vector gives NegX.
    static CartesianDirection fromVector(const glm::vec3& v);
    // (-1, 0, 0) outside 0..5.
    glm::vec3 toVector() const;
    // 1 on the direction's axis; (1, 0, 0) outside 0..5.
    glm::vec3 axisMask() const;
    // 1 on the two other axes; (0, 1, 1) outside 0..5.
    glm::vec3 perpendicularMask() const;
    // 0 for X, 1 for Y, 2 for Z; 0 outside 0..5.
    int axisIndex() const;
    CartesianDirection opposite() const;
    // PosX, PosY or PosZ of the same axis; the value -1 outside 0..5.
    CartesianDirection positive() const;
    // Both false outside 0..5.
    bool isPositive() const;
    bool isNegative() const;
    bool isParallel(const CartesianDirection& other) const;
    bool isPerpendicular(const CartesianDirection& other) const;

    bool operator==(const CartesianDirection& o) const { return type == o.type; }
    bool operator!=(const CartesianDirection& o) const { return type != o.type; }
    bool operator<(const CartesianDirection& o) const { return type < o.type; }
    bool operator>(const CartesianDirection& o) const { return type > o.type; }

    // Turns the direction by m (as a normal) and snaps it to an axis; returns this.
    CartesianDirection& transform(const Matrix& m);
    // Quarter turns about axis by the right-hand rule; turns must be 1, 2, 3,
    // -1, -2 or -3, else std::invalid_argument. Parallel directions stay.
    void rotate(const CartesianDirection& axis, int turns);

    // PosX, NegX, PosY, NegY, PosZ, NegZ.
    static std::vector<CartesianDirection> allDirections();
    // The four perpendicular directions in a fixed order; empty outside 0..5.
    static std::vector<CartesianDirection> perpendicularDirections(const CartesianDirection& direction);
    // Accepts "x", "+x", "-x" and the same for y and z in any case, nothing
    // else (no blanks); on false out is unchanged.
    static bool fromString(const std::string& text, CartesianDirection& out);

    Type type = NegX;
};

// One byte: the value; read back as a signed byte.
IOutDataStream& operator<<(IOutDataStream& out, const CartesianDirection& direction);
IInDataStream& operator>>(IInDataStream& in, CartesianDirection& direction);

namespace ut
{
// "-x", "x", "-y", "y", "-z" or "z"; std::invalid_argument for any other value.
std::string toString(const CartesianDirection& direction);
} // namespace ut
