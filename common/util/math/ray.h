#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>

// A line from an origin along a direction of any length, with the reciprocal
// direction and per-axis signs kept for slab tests against boxes. Whoever
// changes direction calls updateInverse.
class Ray
{
public:
    Ray() = default;
    // The direction is stored as given, not normalised.
    Ray(const glm::vec3& origin, const glm::vec3& direction);

    // Recomputes invDirection and sign from direction.
    void updateInverse();

    // The point of the (infinite) line nearest to p; t may be negative or beyond any end.
    glm::vec3 closestPoint(const glm::vec3& p) const;
    glm::vec3 closestPoint(const glm::vec3& p, float& t) const;
    float distanceToPoint(const glm::vec3& p) const;
    float distanceToPoint2(const glm::vec3& p) const;
    // Nearest points of the two infinite lines; parallel lines give far-away points.
    void findClosestPoints(const Ray& other, glm::vec3& onThis, glm::vec3& onOther) const;

    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 invDirection{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 1.0f};
    // sign[i] is 1 when invDirection[i] < 0: the index of the box bound met first on axis i.
    int32_t sign[3] = {0, 0, 0};
    // Travels with the ray; clipping widens its planes by half of it.
    float thickness = 0.0f;
};

// A ray whose direction has unit length, with the distance it covers.
class RaySegment : public Ray
{
public:
    // The direction is taken as unit length and stored as given.
    RaySegment(const glm::vec3& origin, const glm::vec3& direction, float length);
    // Every field of the ray copied, its thickness also carried.
    RaySegment(const Ray& ray, float length);
    // The ray's direction normalised; its former length becomes the length.
    explicit RaySegment(const Ray& ray);
    // From the origin to origin + vector.
    RaySegment(const glm::vec3& origin, const glm::vec3& vector);

    // Ray(origin, direction·length) with the carried thickness.
    Ray toRay() const;

    float length = 0.0f;
    float invLength = std::numeric_limits<float>::infinity();
    // The thickness that toRay gives back.
    float carriedThickness = 0.0f;
};
