#include "common/util/math/distance.h"

#include "common/util/math/box.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/rect.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace
{

// How far p lies outside the box on each axis.
glm::vec3 excess(const glm::vec3& p, const Box& box)
{
    glm::vec3 d;
    for (int i = 0; i < 3; ++i)
        d[i] = std::max(std::max(p[i] - box.upper[i], 0.0f), box.lower[i] - p[i]);
    return d;
}

glm::vec3 nearestPoint(const glm::vec3& p, const Box& box, const glm::vec3& d)
{
    glm::vec3 nearest = p;
    for (int i = 0; i < 3; ++i)
        if (d[i] != 0.0f)
            nearest[i] = p[i] > box.upper[i] ? box.upper[i] : box.lower[i];
    return nearest;
}

float length2(const glm::vec3& d)
{
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The nearest point of a placed box to a world point, in world coordinates.
glm::vec3 nearestPlaced(const glm::vec3& p, const Box& box, const Matrix& m)
{
    const glm::vec3 local = m.getInverse().transformCoord(p);
    return m.transformCoord(nearestPoint(local, box, excess(local, box)));
}

float squaredToSegment2(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    const auto length2 = [](const glm::vec2& v) { return glm::dot(v, v); };
    const glm::vec2 ab = b - a;
    const float span2 = length2(ab);
    // A zero-length segment measures to its point a.
    if (span2 == 0.0f)
        return length2(p - a);
    const float t = glm::dot(p - a, ab) / span2;
    if (t < 0.0f)
        return length2(p - a);
    if (t > 1.0f)
        return length2(p - b);
    return length2(p - (a + t * ab));
}

} // namespace

bool isInside(const Sphere& sphere, const Box& box)
{
    const glm::vec3 center = box.center();
    const glm::vec3 half = (box.upper - box.lower) * 0.5f;
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(sphere.center[i] - center[i]) <= half[i] - sphere.radius))
            return false;
    return true;
}

float squaredDistance(const glm::vec3& p, const Box& box)
{
    return length2(excess(p, box));
}

float squaredDistance(const glm::vec3& p, const Box& box, glm::vec3& nearest)
{
    const glm::vec3 d = excess(p, box);
    nearest = nearestPoint(p, box, d);
    return length2(d);
}

float distance(const glm::vec3& p, const Box& box)
{
    return std::sqrt(squaredDistance(p, box));
}

float distance(const glm::vec3& p, const Box& box, glm::vec3& nearest)
{
    return std::sqrt(squaredDistance(p, box, nearest));
}

float squaredDistance(const glm::vec3& p, const Box& box, const Matrix& m)
{
    return squaredDistance(m.getInverse().transformCoord(p), box);
}

float squaredDistance(const glm::vec3& p, const Box& box, const Matrix& m, glm::vec3& nearest)
{
    glm::vec3 local;
    const float result = squaredDistance(m.getInverse().transformCoord(p), box, local);
    nearest = m.transformCoord(local);
    return result;
}

float distance(const glm::vec3& p, const Box& box, const Matrix& m)
{
    return std::sqrt(squaredDistance(p, box, m));
}

float distance(const glm::vec3& p, const Box& box, const Matrix& m, glm::vec3& nearest)
{
    return std::sqrt(squaredDistance(p, box, m, nearest));
}

float squaredDistance(const Box& a, const Matrix& ma, const Box& b, const Matrix& mb)
{
    // a's centre serves as a world point as it is.
    glm::vec3 x = nearestPlaced(a.center(), b, mb);
    const Matrix inverseB = mb.getInverse();
    glm::vec3 gap(0.0f);
    for (int i = 0; i < 5; ++i)
    {
        x = nearestPlaced(x, a, ma);
        const glm::vec3 local = inverseB.transformCoord(x);
        gap = excess(local, b);
        x = mb.transformCoord(nearestPoint(local, b, gap));
    }
    return length2(gap);
}

float distance(const Box& a, const Matrix& ma, const Box& b, const Matrix& mb)
{
    return std::sqrt(squaredDistance(a, ma, b, mb));
}

bool intersects(const Sphere& a, const Sphere& b)
{
    return a.intersects(b);
}

bool contains(const Sphere& sphere, const glm::vec3& p)
{
    return sphere.contains(p);
}

bool intersects(const Sphere& sphere, const Ray& ray)
{
    const glm::vec3 q = glm::cross(ray.origin - sphere.center, ray.direction);
    return sphere.radius * sphere.radius > length2(q) / length2(ray.direction);
}

bool intersectsSegment(const Sphere& sphere, const Ray& ray)
{
    if (sphere.contains(ray.origin) || sphere.contains(ray.origin + ray.direction))
        return true;
    return intersects(sphere, ray) && glm::dot(sphere.center - ray.origin, ray.direction) >= 0.0f &&
           glm::dot(ray.origin + ray.direction - sphere.center, ray.direction) >= 0.0f;
}

glm::vec3 separation(const Sphere& a, const Sphere& b)
{
    const glm::vec3 between = a.center - b.center;
    const float radii = a.radius + b.radius;
    const double amount = double(radii - glm::length(between)) + 0.01 * double(radii);
    return ut::safeNormalize(between) * float(amount) * 0.5f;
}

bool contains(const Rect& rect, const glm::vec2& p)
{
    return rect.contains(p);
}

bool rectPenetration(const Rect& a, const Rect& b, glm::vec2& axis, float& depth)
{
    if (!(b.upper.x > a.lower.x))
        return false;
    axis = glm::vec2(1, 0);
    depth = std::abs(a.lower.x - b.upper.x);

    const auto consider = [&](float candidate, const glm::vec2& direction)
    {
        if (candidate < depth)
        {
            depth = candidate;
            axis = direction;
        }
    };
    if (!(a.upper.x > b.lower.x))
        return false;
    consider(std::abs(a.upper.x - b.lower.x), glm::vec2(-1, 0));
    if (!(a.lower.y < b.upper.y))
        return false;
    consider(std::abs(a.lower.y - b.upper.y), glm::vec2(0, 1));
    if (!(a.upper.y > b.lower.y))
        return false;
    consider(std::abs(a.upper.y - b.lower.y), glm::vec2(0, -1));
    return true;
}

float Segment2::distance(const glm::vec2& p) const
{
    return std::sqrt(squaredToSegment2(p, a, b));
}

bool Segment2::contains(const glm::vec2& p) const
{
    return double(distance(p)) < 0.001;
}

Line2::Line2(const glm::vec2& a, const glm::vec2& b) : a(a), b(b), A(b.y - a.y), B(a.x - b.x), C(A * a.x + B * a.y)
{
}

bool Line2::intersects(const Line2& q) const
{
    const float den = (q.b.y - q.a.y) * (b.x - a.x) - (q.b.x - q.a.x) * (b.y - a.y);
    if (den == 0.0f)
        return false;
    const float t = ((q.b.x - q.a.x) * (a.y - q.a.y) - (q.b.y - q.a.y) * (a.x - q.a.x)) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    const float u = ((b.x - a.x) * (a.y - q.a.y) - (b.y - a.y) * (a.x - q.a.x)) / den;
    return u >= 0.0f && u <= 1.0f;
}

float Line2::squaredDistance(const glm::vec2& p) const
{
    return squaredToSegment2(p, a, b);
}
