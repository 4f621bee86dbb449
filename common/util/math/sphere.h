#pragma once

#include <glm/vec3.hpp>

class IInDataStream;
class IOutDataStream;
class Ray;
class RaySegment;

// A centre and a radius. Tests against a RaySegment take its direction as unit
// length; the Ray forms divide by the length of the ray's direction.
class Sphere
{
public:
    Sphere() = default;
    Sphere(const glm::vec3& center, float radius) : center(center), radius(radius) {}
    Sphere(const glm::dvec3& center, float radius) : center(center), radius(radius) {}

    // Strict: a point on the surface is not contained.
    bool contains(const glm::vec3& p) const;
    // Strict: touching spheres do not intersect.
    bool intersects(const Sphere& other) const;
    // The infinite line through the ray passes closer than the radius.
    bool intersectsLine(const RaySegment& ray) const;
    bool intersectsLine(const Ray& ray) const;
    // The segment meets the sphere; a Ray's direction vector spans its segment.
    bool intersectsSegment(const RaySegment& ray) const;
    bool intersectsSegment(const Ray& ray) const;
    // The half-line from the origin meets the sphere.
    bool intersectsRay(const RaySegment& ray) const;
    bool intersectsRay(const Ray& ray) const;
    // The nearer crossing of the line with the sphere (behind the origin when it
    // lies inside); false and point untouched when the line misses.
    bool intersectionPoint(const RaySegment& ray, glm::vec3& point) const;

    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

// 16 bytes: centre x, y, z, then radius, each a little-endian float.
IOutDataStream& operator<<(IOutDataStream& out, const Sphere& sphere);
IInDataStream& operator>>(IInDataStream& in, Sphere& sphere);
