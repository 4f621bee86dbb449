#pragma once

#include <glm/vec3.hpp>

class Matrix;
class Ray;

// A plane as unit normal, a point on it and the offset d with normal·x + d = 0
// on the plane. A degenerate plane has a zero normal.
class Plane
{
public:
    Plane() = default;
    // Normal cross(p3 - p2, p1 - p2) safely normalised, through p2.
    Plane(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3);
    // The normal may have any length; it is safely normalised.
    Plane(const glm::vec3& normal, const glm::vec3& point);

    void set(const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3);
    void set(const glm::vec3& normal, const glm::vec3& point);
    // The plane a·x + b·y + c·z + d = 0, scaled to a unit normal (no test for a
    // zero normal); the stored point is left as it was.
    void setCoefficients(float a, float b, float c, float d);

    // Signed: positive on the side the normal points to.
    float distance(const glm::vec3& x) const;
    // The foot of the perpendicular from x.
    glm::vec3 project(const glm::vec3& x) const;
    // Where the ray's line crosses the plane, behind the origin too; false with
    // out untouched for a parallel line outside the plane.
    bool intersect(const Ray& ray, glm::vec3& out) const;

    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    float d = 0.0f;
};

// m first, then the mirror across the plane.
Matrix reflect(const Matrix& m, const Plane& plane);
