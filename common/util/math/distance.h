#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class Box;
class Matrix;
class Ray;
class Rect;
class Sphere;

// Distances and overlap tests between points, boxes, spheres, rays,
// rectangles and 2D segments. A placed box is a Box in its own coordinates
// and a rigid Matrix (rotation and translation) into the world.

// Each axis: |centre - box centre| <= half extent - radius (touching from inside counts).
bool isInside(const Sphere& sphere, const Box& box);

// 0 inside the box; nearest is the box's nearest point.
float squaredDistance(const glm::vec3& p, const Box& box);
float squaredDistance(const glm::vec3& p, const Box& box, glm::vec3& nearest);
float distance(const glm::vec3& p, const Box& box);
float distance(const glm::vec3& p, const Box& box, glm::vec3& nearest);
// The same for a placed box; p and nearest in world coordinates.
float squaredDistance(const glm::vec3& p, const Box& box, const Matrix& m);
float squaredDistance(const glm::vec3& p, const Box& box, const Matrix& m, glm::vec3& nearest);
float distance(const glm::vec3& p, const Box& box, const Matrix& m);
float distance(const glm::vec3& p, const Box& box, const Matrix& m, glm::vec3& nearest);
// Approximate gap between two placed boxes by alternating nearest points,
// starting from a's untransformed centre; 0 when they touch.
float distance(const Box& a, const Matrix& ma, const Box& b, const Matrix& mb);
float squaredDistance(const Box& a, const Matrix& ma, const Box& b, const Matrix& mb);

// Strict, as Sphere::intersects and Sphere::contains.
bool intersects(const Sphere& a, const Sphere& b);
bool contains(const Sphere& sphere, const glm::vec3& p);
// The centre lies closer than the radius to the ray's infinite line.
bool intersects(const Sphere& sphere, const Ray& ray);
// The segment from the origin to origin + direction meets the sphere.
bool intersectsSegment(const Sphere& sphere, const Ray& ray);
// How far a moves away from b: half of the overlap plus a margin of 1% of the
// radii, along the line between the centres (zero when they coincide).
glm::vec3 separation(const Sphere& a, const Sphere& b);

// Strictly inside on both axes, as Rect::contains.
bool contains(const Rect& rect, const glm::vec2& p);
// Whether a and b overlap, and the shortest move (depth along axis) of a that
// makes them touch; on false the outputs hold what was found so far.
bool rectPenetration(const Rect& a, const Rect& b, glm::vec2& axis, float& depth);

// A 2D segment from a to b; one of zero length measures to its point a.
class Segment2
{
public:
    Segment2() = default;
    Segment2(const glm::vec2& a, const glm::vec2& b) : a(a), b(b) {}

    float distance(const glm::vec2& p) const;
    // Closer than 0.001, compared in double precision.
    bool contains(const glm::vec2& p) const;

    glm::vec2 a{0.0f};
    glm::vec2 b{0.0f};
};

// A 2D segment with its line A·x + B·y = C.
class Line2
{
public:
    Line2(const glm::vec2& a, const glm::vec2& b);

    // Touching at an end counts; parallel and collinear segments never intersect.
    bool intersects(const Line2& other) const;
    float squaredDistance(const glm::vec2& p) const;

    glm::vec2 a;
    glm::vec2 b;
    float A;
    float B;
    float C;
};
