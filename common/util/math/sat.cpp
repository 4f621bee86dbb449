#include "common/util/math/sat.h"

#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace
{

constexpr float infinity = std::numeric_limits<float>::infinity();

// The interval of a vertex set on an axis (not normalised), with the first
// vertices that reach its ends. Without vertices it is empty: [+inf, -inf].
struct Extent
{
    float min = infinity;
    float max = -infinity;
    glm::vec3 minVertex{0.0f};
    glm::vec3 maxVertex{0.0f};

    Extent(const glm::vec3* vertices, std::size_t count, const glm::vec3& axis)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            float d = glm::dot(vertices[i], axis);
            if (d < min)
            {
                min = d;
                minVertex = vertices[i];
            }
            if (d > max)
            {
                max = d;
                maxVertex = vertices[i];
            }
        }
    }
};

// An extent that also keeps the second smallest and second largest projection.
struct EdgeExtent
{
    float min = infinity, secondMin = infinity;
    float max = -infinity, secondMax = -infinity;
    glm::vec3 minVertex{0.0f}, secondMinVertex{0.0f};
    glm::vec3 maxVertex{0.0f}, secondMaxVertex{0.0f};

    EdgeExtent(const glm::vec3* vertices, std::size_t count, const glm::vec3& axis)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const glm::vec3& v = vertices[i];
            float d = glm::dot(v, axis);
            if (d < min)
            {
                secondMin = min;
                secondMinVertex = minVertex;
                min = d;
                minVertex = v;
            }
            else if (d < secondMin)
            {
                secondMin = d;
                secondMinVertex = v;
            }
            if (d > max)
            {
                secondMax = max;
                secondMaxVertex = maxVertex;
                max = d;
                maxVertex = v;
            }
            else if (d > secondMax)
            {
                secondMax = d;
                secondMaxVertex = v;
            }
        }
    }
};

// Touching intervals separate.
template <typename A, typename B>
bool overlap(const A& a, const B& b)
{
    return a.max > b.min && b.max > a.min;
}

// The unit axis across two edges; false for exactly parallel edges, which are skipped.
bool edgePairAxis(const glm::vec3& a, const glm::vec3& b, glm::vec3& axis)
{
    glm::vec3 k = glm::cross(a, b);
    if (k.x == 0.0f && k.y == 0.0f && k.z == 0.0f)
        return false;
    axis = ut::safeNormalize(k);
    return true;
}

glm::vec3 centroid(const glm::vec3* vertices, std::size_t count)
{
    glm::vec3 sum(0.0f);
    for (std::size_t i = 0; i < count; ++i)
        sum += vertices[i];
    return count ? sum / float(count) : sum;
}

// Corners, face axes and edge axes of a box, optionally transformed.
struct BoxGeometry
{
    std::vector<glm::vec3> corners, faceAxes, edgeAxes;

    explicit BoxGeometry(const ShapedBox& box)
    {
        box.getCorners(corners);
        box.getFaceAxes(faceAxes);
        box.getEdgeAxes(edgeAxes);
    }

    BoxGeometry(const ShapedBox& box, const Matrix& m)
    {
        box.getCorners(corners, m);
        box.getFaceAxes(faceAxes, m);
        box.getEdgeAxes(edgeAxes, m);
    }
};

// One face axis of A (or of B): false when it separates the shapes. A smaller
// overlap than depth becomes the depth with this axis, and the contact becomes the
// vertex of the other shape that lies deepest inside the axis's own shape.
bool penetrationOnFaceAxis(const glm::vec3& faceAxis, bool axisOfB, const glm::vec3* verticesA,
                           std::size_t vertexCountA, const glm::vec3* verticesB, std::size_t vertexCountB,
                           glm::vec3& contact, glm::vec3& axis, float& depth)
{
    Extent a(verticesA, vertexCountA, faceAxis), b(verticesB, vertexCountB, faceAxis);
    if (!overlap(a, b))
        return false;
    float o1 = a.max - b.min, o2 = b.max - a.min;
    float o = o1 <= o2 ? o1 : o2;
    if (o < depth)
    {
        depth = o;
        axis = faceAxis;
        if (axisOfB)
            contact = o2 < o1 ? a.minVertex : a.maxVertex;
        else
            contact = o1 < o2 ? b.minVertex : b.maxVertex;
    }
    return true;
}

// Face axes followed by edge axes.
std::vector<glm::vec3> allAxes(const BoxGeometry& geometry)
{
    std::vector<glm::vec3> axes = geometry.faceAxes;
    axes.insert(axes.end(), geometry.edgeAxes.begin(), geometry.edgeAxes.end());
    return axes;
}

// Clips [tMin, tMax] by every plane pushed out by half the ray's thickness.
bool clip(const std::vector<Plane>& planes, const Ray& ray, float tMin, float tMax, float& tEnter, float& tExit,
          glm::vec3* entryNormal, glm::vec3* exitNormal)
{
    const float h = 0.5f * ray.thickness;
    tEnter = tMin;
    tExit = tMax;
    for (const Plane& plane : planes)
    {
        const glm::vec3& n = plane.normal;
        float denominator = glm::dot(n, ray.direction);
        float distance = glm::dot(ray.origin - (plane.point + h * n), n);
        if (denominator != 0.0f)
        {
            float t = -distance / denominator;
            if (denominator < 0.0f)
            {
                // The ray enters through this plane.
                if (t > tEnter)
                {
                    tEnter = t;
                    if (entryNormal)
                        *entryNormal = n;
                }
            }
            else if (t < tExit)
            {
                tExit = t;
                if (exitNormal)
                    *exitNormal = n;
            }
        }
        else if (distance > 0.0f)
        {
            // Parallel to the plane and outside it.
            return false;
        }
        if (tEnter > tExit)
            return false;
    }
    return true;
}

bool sphereOnAxis(const glm::vec3& k, const std::vector<glm::vec3>& vertices, const Sphere& sphere, float& minT,
                  float& maxT, float& centerT)
{
    float kk = glm::dot(k, k);
    minT = infinity;
    maxT = -infinity;
    for (const glm::vec3& p : vertices)
    {
        float t = glm::dot(p, k) / kk;
        minT = std::min(minT, t);
        maxT = std::max(maxT, t);
    }
    centerT = glm::dot(sphere.center, k) / kk;
    return maxT > centerT - sphere.radius && minT < centerT + sphere.radius;
}

bool isZero(const glm::vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

SatShape::SatShape(const ShapedBox& box)
{
    set(box);
}

SatShape::SatShape(const ShapedBox& box, const Matrix& m)
{
    set(box, m);
}

void SatShape::set(const ShapedBox& box)
{
    box.getSatGeometry(geometry, vertexCount, faceAxisCount, edgeAxisCount);
    box.getPlanes(planes, Matrix());
}

void SatShape::set(const ShapedBox& box, const Matrix& m)
{
    box.getSatGeometry(geometry, vertexCount, faceAxisCount, edgeAxisCount, m);
    box.getPlanes(planes, m);
}

void SatShape::transformGeometry(std::vector<glm::vec3>& out, const Matrix& m) const
{
    out.resize(geometry.size());
    for (std::size_t i = 0; i < geometry.size(); ++i)
        out[i] = i < vertexCount ? m.transformCoord(geometry[i]) : m.transformNormal(geometry[i]);
}

void SatShape::transformPlanes(std::vector<Plane>& out, const Matrix& m) const
{
    out.resize(planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i)
        out[i].set(m.transformNormal(planes[i].normal), m.transformCoord(planes[i].point));
}

bool satIntersectsOnAxes(const glm::vec3* verticesA, std::size_t countA, const glm::vec3* verticesB, std::size_t countB,
                         const glm::vec3* axes, std::size_t axisCount)
{
    for (std::size_t i = 0; i < axisCount; ++i)
    {
        if (!overlap(Extent(verticesA, countA, axes[i]), Extent(verticesB, countB, axes[i])))
            return false;
    }
    return true;
}

bool satIntersects(const glm::vec3* verticesA, std::size_t vertexCountA, const glm::vec3* verticesB,
                   std::size_t vertexCountB, const glm::vec3* faceAxesA, std::size_t faceAxisCountA,
                   const glm::vec3* faceAxesB, std::size_t faceAxisCountB, const glm::vec3* edgeAxesA,
                   std::size_t edgeAxisCountA, const glm::vec3* edgeAxesB, std::size_t edgeAxisCountB)
{
    if (!satIntersectsOnAxes(verticesA, vertexCountA, verticesB, vertexCountB, faceAxesA, faceAxisCountA) ||
        !satIntersectsOnAxes(verticesA, vertexCountA, verticesB, vertexCountB, faceAxesB, faceAxisCountB))
        return false;

    for (std::size_t i = 0; i < edgeAxisCountA; ++i)
    {
        for (std::size_t j = 0; j < edgeAxisCountB; ++j)
        {
            glm::vec3 k;
            if (!edgePairAxis(edgeAxesA[i], edgeAxesB[j], k))
                continue;
            if (!overlap(Extent(verticesA, vertexCountA, k), Extent(verticesB, vertexCountB, k)))
                return false;
        }
    }
    return true;
}

bool satIntersects(const std::vector<glm::vec3>& verticesA, const std::vector<glm::vec3>& verticesB,
                   const std::vector<glm::vec3>& faceAxesA, const std::vector<glm::vec3>& faceAxesB,
                   const std::vector<glm::vec3>& edgeAxesA, const std::vector<glm::vec3>& edgeAxesB)
{
    return satIntersects(verticesA.data(), verticesA.size(), verticesB.data(), verticesB.size(), faceAxesA.data(),
                         faceAxesA.size(), faceAxesB.data(), faceAxesB.size(), edgeAxesA.data(), edgeAxesA.size(),
                         edgeAxesB.data(), edgeAxesB.size());
}

bool satIntersects(const glm::vec3* packedA, std::uint32_t vertexCountA, std::uint32_t faceAxisCountA,
                   std::uint32_t edgeAxisCountA, const glm::vec3* packedB, std::uint32_t vertexCountB,
                   std::uint32_t faceAxisCountB, std::uint32_t edgeAxisCountB)
{
    return satIntersects(packedA, vertexCountA, packedB, vertexCountB, packedA + vertexCountA, faceAxisCountA,
                         packedB + vertexCountB, faceAxisCountB, packedA + vertexCountA + faceAxisCountA,
                         edgeAxisCountA, packedB + vertexCountB + faceAxisCountB, edgeAxisCountB);
}

bool satPenetration(const glm::vec3* verticesA, std::size_t vertexCountA, const glm::vec3* verticesB,
                    std::size_t vertexCountB, const glm::vec3* faceAxesA, std::size_t faceAxisCountA,
                    const glm::vec3* faceAxesB, std::size_t faceAxisCountB, const glm::vec3* edgeAxesA,
                    std::size_t edgeAxisCountA, const glm::vec3* edgeAxesB, std::size_t edgeAxisCountB,
                    glm::vec3& contact, glm::vec3& axis, float& depth)
{
    contact = glm::vec3(0.0f);
    axis = glm::vec3(0.0f);
    depth = infinity;

    // Face axes of A, then of B; a separating axis of B also clears the depth.
    for (std::size_t i = 0; i < faceAxisCountA; ++i)
    {
        if (!penetrationOnFaceAxis(faceAxesA[i], false, verticesA, vertexCountA, verticesB, vertexCountB, contact, axis,
                                   depth))
        {
            axis = glm::vec3(0.0f);
            return false;
        }
    }
    for (std::size_t i = 0; i < faceAxisCountB; ++i)
    {
        if (!penetrationOnFaceAxis(faceAxesB[i], true, verticesA, vertexCountA, verticesB, vertexCountB, contact, axis,
                                   depth))
        {
            axis = glm::vec3(0.0f);
            depth = 0.0f;
            return false;
        }
    }

    // Edge pairs: remember the two edges that meet along the best axis.
    bool edgeBest = false;
    glm::vec3 edgeA[2], edgeB[2];
    for (std::size_t i = 0; i < edgeAxisCountA; ++i)
    {
        for (std::size_t j = 0; j < edgeAxisCountB; ++j)
        {
            glm::vec3 k;
            if (!edgePairAxis(edgeAxesA[i], edgeAxesB[j], k))
                continue;
            EdgeExtent a(verticesA, vertexCountA, k), b(verticesB, vertexCountB, k);
            if (!overlap(a, b))
                return false;
            float o1 = a.max - b.min, o2 = b.max - a.min;
            float o = o1 <= o2 ? o1 : o2;
            if (o < depth)
            {
                depth = o;
                axis = k;
                edgeBest = true;
                if (o1 < o2)
                {
                    edgeA[0] = a.maxVertex;
                    edgeA[1] = a.secondMaxVertex;
                    edgeB[0] = b.minVertex;
                    edgeB[1] = b.secondMinVertex;
                }
                else
                {
                    edgeA[0] = a.minVertex;
                    edgeA[1] = a.secondMinVertex;
                    edgeB[0] = b.maxVertex;
                    edgeB[1] = b.secondMaxVertex;
                }
            }
        }
    }

    if (depth == 0.0f)
        return false;

    if (glm::dot(centroid(verticesB, vertexCountB) - centroid(verticesA, vertexCountA), axis) < 0.0f)
        axis = -axis;

    if (edgeBest)
    {
        glm::vec3 onA, onB;
        Ray(edgeA[0], edgeA[0] - edgeA[1]).findClosestPoints(Ray(edgeB[0], edgeB[0] - edgeB[1]), onA, onB);
        contact = (onA + onB) * 0.5f;
    }
    return true;
}

bool satPenetration(const std::vector<glm::vec3>& verticesA, const std::vector<glm::vec3>& verticesB,
                    const std::vector<glm::vec3>& faceAxesA, const std::vector<glm::vec3>& faceAxesB,
                    const std::vector<glm::vec3>& edgeAxesA, const std::vector<glm::vec3>& edgeAxesB,
                    glm::vec3& contact, glm::vec3& axis, float& depth)
{
    return satPenetration(verticesA.data(), verticesA.size(), verticesB.data(), verticesB.size(), faceAxesA.data(),
                          faceAxesA.size(), faceAxesB.data(), faceAxesB.size(), edgeAxesA.data(), edgeAxesA.size(),
                          edgeAxesB.data(), edgeAxesB.size(), contact, axis, depth);
}

bool satPenetration(const glm::vec3* packedA, std::uint32_t vertexCountA, std::uint32_t faceAxisCountA,
                    std::uint32_t edgeAxisCountA, const glm::vec3* packedB, std::uint32_t vertexCountB,
                    std::uint32_t faceAxisCountB, std::uint32_t edgeAxisCountB, glm::vec3& contact, glm::vec3& axis,
                    float& depth)
{
    return satPenetration(packedA, vertexCountA, packedB, vertexCountB, packedA + vertexCountA, faceAxisCountA,
                          packedB + vertexCountB, faceAxisCountB, packedA + vertexCountA + faceAxisCountA,
                          edgeAxisCountA, packedB + vertexCountB + faceAxisCountB, edgeAxisCountB, contact, axis,
                          depth);
}

bool intersects(const ShapedBox& a, const ShapedBox& b, const Matrix& mb)
{
    BoxGeometry ga(a), gb(b, mb);
    return satIntersects(ga.corners, gb.corners, ga.faceAxes, gb.faceAxes, ga.edgeAxes, gb.edgeAxes);
}

bool intersects(const ShapedBox& a, const Matrix& ma, const ShapedBox& b, const Matrix& mb)
{
    BoxGeometry ga(a, ma), gb(b, mb);
    return satIntersects(ga.corners, gb.corners, ga.faceAxes, gb.faceAxes, ga.edgeAxes, gb.edgeAxes);
}

bool penetration(const ShapedBox& a, const ShapedBox& b, const Matrix& mb, glm::vec3& contact, glm::vec3& axis,
                 float& depth)
{
    BoxGeometry ga(a), gb(b, mb);
    return satPenetration(ga.corners, gb.corners, ga.faceAxes, gb.faceAxes, ga.edgeAxes, gb.edgeAxes, contact, axis,
                          depth);
}

bool penetration(const ShapedBox& a, const Matrix& ma, const ShapedBox& b, const Matrix& mb, glm::vec3& contact,
                 glm::vec3& axis, float& depth)
{
    BoxGeometry ga(a, ma), gb(b, mb);
    return satPenetration(ga.corners, gb.corners, ga.faceAxes, gb.faceAxes, ga.edgeAxes, gb.edgeAxes, contact, axis,
                          depth);
}

bool satIntersectsSphere(const std::vector<glm::vec3>& vertices, const Sphere& sphere,
                         const std::vector<glm::vec3>& axes)
{
    for (const glm::vec3& k : axes)
    {
        if (isZero(k))
            continue;
        float minT, maxT, centerT;
        if (!sphereOnAxis(k, vertices, sphere, minT, maxT, centerT))
            return false;
    }
    return true;
}

bool satPenetrationSphere(const std::vector<glm::vec3>& vertices, const Sphere& sphere,
                          const std::vector<glm::vec3>& axes, glm::vec3& axis, float& depth)
{
    depth = infinity;
    bool tested = false;
    for (const glm::vec3& k : axes)
    {
        if (isZero(k))
            continue;
        float minT, maxT, centerT;
        if (!sphereOnAxis(k, vertices, sphere, minT, maxT, centerT))
            return false;
        tested = true;
        float o = std::min(centerT + sphere.radius - minT, maxT - (centerT - sphere.radius));
        if (o < depth)
        {
            depth = o;
            axis = k;
        }
    }
    if (!tested)
        return true;
    if (depth == 0.0f)
        return false;
    if (glm::dot(sphere.center - centroid(vertices.data(), vertices.size()), axis) < 0.0f)
        axis = -axis;
    return true;
}

bool intersects(const ShapedBox& box, const Sphere& sphere)
{
    BoxGeometry geometry(box);
    return satIntersectsSphere(geometry.corners, sphere, allAxes(geometry));
}

bool penetration(const ShapedBox& box, const Sphere& sphere, glm::vec3& axis, float& depth)
{
    BoxGeometry geometry(box);
    return satPenetrationSphere(geometry.corners, sphere, allAxes(geometry), axis, depth);
}

std::size_t countPointsInside(const std::vector<Plane>& planes, const std::vector<glm::vec3>& points)
{
    std::size_t count = 0;
    for (const glm::vec3& p : points)
    {
        bool inside = std::none_of(planes.begin(), planes.end(),
                                   [&p](const Plane& plane) { return glm::dot(p - plane.point, plane.normal) > 0.0f; });
        count += inside ? 1 : 0;
    }
    return count;
}

std::size_t markPointsInside(const std::vector<Plane>& planes, const std::vector<glm::vec3>& points,
                             std::vector<bool>& inside)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const glm::vec3& p = points[i];
        inside[i] = std::none_of(planes.begin(), planes.end(),
                                 [&p](const Plane& plane) { return glm::dot(p - plane.point, plane.normal) > 0.0f; });
        count += inside[i] ? 1 : 0;
    }
    return count;
}

bool clipRay(const std::vector<Plane>& planes, const Ray& ray, float tMin, float tMax)
{
    float tEnter, tExit;
    return clip(planes, ray, tMin, tMax, tEnter, tExit, nullptr, nullptr);
}

bool clipRay(const std::vector<Plane>& planes, const Ray& ray, glm::vec3& entry, float tMin, float tMax)
{
    float tEnter, tExit;
    if (!clip(planes, ray, tMin, tMax, tEnter, tExit, nullptr, nullptr))
        return false;
    entry = ray.origin + ray.direction * tEnter;
    return true;
}

bool clipRay(const std::vector<Plane>& planes, const Ray& ray, glm::vec3& entry, glm::vec3& exit, float tMin,
             float tMax)
{
    float tEnter, tExit;
    if (!clip(planes, ray, tMin, tMax, tEnter, tExit, nullptr, nullptr))
        return false;
    entry = ray.origin + ray.direction * tEnter;
    exit = ray.origin + ray.direction * tExit;
    return true;
}

bool clipRay(const std::vector<Plane>& planes, const Ray& ray, float tMin, float tMax, glm::vec3& entry,
             glm::vec3& entryNormal, glm::vec3& exit, glm::vec3& exitNormal, float& tEnter, float& tExit)
{
    if (!clip(planes, ray, tMin, tMax, tEnter, tExit, &entryNormal, &exitNormal))
        return false;
    entry = ray.origin + ray.direction * tEnter;
    exit = ray.origin + ray.direction * tExit;
    return true;
}
