#pragma once

#include <glm/vec3.hpp>

#include <iosfwd>

class CartesianDirection;
class Ray;
class Sphere;

// Axis-aligned box of two corners in single precision: block extents, bounding
// volumes, selection volumes and the nodes of the block trees. A box whose lower
// lies above its upper on some axis is a legal value and stands for an empty box;
// the operations here neither check nor repair that.
class Box
{
public:
    glm::vec3 lower;
    glm::vec3 upper;

    Box() = default;
    // The box of the given size centred on position.
    Box(const glm::vec3& position, const glm::vec3& size);
    static Box fromCorners(const glm::vec3& lower, const glm::vec3& upper);

    glm::vec3 center() const { return (lower + upper) * 0.5f; }
    glm::vec3 size() const { return upper - lower; }

    // Moves the box; its size stays.
    void setCenter(const glm::vec3& center);
    // Resizes the box around its unchanged centre; a negative size inverts it.
    void setSize(const glm::vec3& size);

    // Turns the box by quarter turns about the axis line through the origin (or
    // through center); the sign of the direction does not change the sense of
    // the turn. The rotation's single-precision residues stay in the result.
    void rotate(CartesianDirection axis, int quarterTurns);
    void rotate(CartesianDirection axis, int quarterTurns, const glm::vec3& center);

    // Reflects the box across the plane through point whose normal lies on axis;
    // a direction outside the six leaves the box unchanged.
    void mirror(CartesianDirection axis, const glm::vec3& point);

    // Halves the box across its longest axis (ties go to the later axis): the half
    // with the larger coordinates into upperHalf, the other into lowerHalf, and the
    // axis as 0 for x, 1 for y, 2 for z.
    void split(Box& upperHalf, Box& lowerHalf, int& axis) const;

    // True when this box lies strictly inside other: every lower coordinate
    // greater than other's, every upper coordinate smaller.
    bool isInside(const Box& other) const;

    // True when the sphere touches or overlaps the closed box; a sphere of radius
    // 0 intersects exactly when its centre lies in the box.
    bool intersects(const Sphere& sphere) const;

    // Half-open overlap: upper >= other.lower and other.upper > lower on every
    // axis. A box whose upper face lies on other's lower face overlaps it; one
    // whose lower face lies on other's upper face does not. NaN never overlaps.
    bool overlaps(const Box& other) const;

    // Whether the ray meets the box for a parameter between tMin and tMax (both
    // exclusive): an origin strictly inside always does, with the origin as hit
    // point; otherwise the slab test, with the point where the ray enters. The
    // hit point is written only when true is returned.
    bool intersect(const Ray& ray, glm::vec3& hit, float tMin, float tMax) const;
    bool intersect(const Ray& ray, float tMin, float tMax) const;

    // The sphere around the box: its centre, and half the diagonal as radius.
    Sphere boundingSphere() const;
};

// "Box position: " centre ", size: " size, written as one string.
std::ostream& operator<<(std::ostream& out, const Box& box);
