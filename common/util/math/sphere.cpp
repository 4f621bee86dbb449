#include "common/util/math/sphere.h"

#include "common/data/datastream.h"
#include "common/util/math/ray.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace
{

float distance2(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

bool segmentTest(const Sphere& s, const Ray& ray, const glm::vec3& end, bool lineHit)
{
    const float r2 = s.radius * s.radius;
    if (r2 > distance2(ray.origin, s.center) || r2 > distance2(end, s.center))
        return true;
    return lineHit && glm::dot(s.center - ray.origin, ray.direction) >= 0.0f &&
           glm::dot(ray.direction, end - s.center) >= 0.0f;
}

bool halfLineTest(const Sphere& s, const Ray& ray, bool lineHit)
{
    if (s.radius * s.radius > distance2(ray.origin, s.center))
        return true;
    return glm::dot(s.center - ray.origin, ray.direction) > 0.0f && lineHit;
}

} // namespace

bool Sphere::contains(const glm::vec3& p) const
{
    return radius * radius > distance2(p, center);
}

bool Sphere::intersects(const Sphere& other) const
{
    const float r = radius + other.radius;
    return r * r > distance2(center, other.center);
}

bool Sphere::intersectsLine(const RaySegment& ray) const
{
    const glm::vec3 q = glm::cross(ray.direction, ray.origin - center);
    return radius * radius > glm::dot(q, q);
}

bool Sphere::intersectsLine(const Ray& ray) const
{
    // A zero direction makes q NaN and the test false.
    const glm::vec3 q =
        glm::cross(ray.direction, ray.origin - center) / std::sqrt(glm::dot(ray.direction, ray.direction));
    return radius * radius > glm::dot(q, q);
}

bool Sphere::intersectsSegment(const RaySegment& ray) const
{
    return segmentTest(*this, ray, ray.origin + ray.length * ray.direction, intersectsLine(ray));
}

bool Sphere::intersectsSegment(const Ray& ray) const
{
    return segmentTest(*this, ray, ray.origin + ray.direction, intersectsLine(ray));
}

bool Sphere::intersectsRay(const RaySegment& ray) const
{
    return halfLineTest(*this, ray, intersectsLine(ray));
}

bool Sphere::intersectsRay(const Ray& ray) const
{
    return halfLineTest(*this, ray, intersectsLine(ray));
}

bool Sphere::intersectionPoint(const RaySegment& ray, glm::vec3& point) const
{
    const glm::vec3 v = ray.origin - center;
    const float l = glm::dot(ray.direction, v);
    const float disc = l * l - (glm::dot(v, v) - radius * radius);
    if (disc < 0.0f)
        return false;
    const float t = -l - std::sqrt(disc);
    point = ray.origin + t * ray.direction;
    return true;
}

IOutDataStream& operator<<(IOutDataStream& out, const Sphere& sphere)
{
    return out << sphere.center << sphere.radius;
}

IInDataStream& operator>>(IInDataStream& in, Sphere& sphere)
{
    return in >> sphere.center >> sphere.radius;
}
