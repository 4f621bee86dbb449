#pragma once

#include "common/util/math/plane.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class Matrix;
class Ray;
class ShapedBox;
class Sphere;

// Separating-axis tests of convex shapes given as vertices, face axes (directions
// across the faces, any length) and edge axes (edge directions). A shape's lists
// come either separately or packed into one array: vertices, then face axes, then
// edge axes. Touching shapes do not overlap. The pointer and packed forms allocate
// nothing.

// The precomputed separating-axis form of one shaped box: its packed geometry
// and its outward face planes.
class SatShape
{
public:
    std::vector<glm::vec3> geometry;
    std::vector<Plane> planes;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceAxisCount = 0;
    std::uint32_t edgeAxisCount = 0;

    SatShape() = default;
    explicit SatShape(const ShapedBox& box);
    // The box transformed by m (geometry and planes).
    SatShape(const ShapedBox& box, const Matrix& m);

    void set(const ShapedBox& box);
    void set(const ShapedBox& box, const Matrix& m);

    // The geometry transformed by m: vertices as points, axes as directions.
    void transformGeometry(std::vector<glm::vec3>& out, const Matrix& m) const;
    // The planes transformed by m.
    void transformPlanes(std::vector<Plane>& out, const Matrix& m) const;
};

// True when no axis of the list separates the two vertex sets.
bool satIntersectsOnAxes(const glm::vec3* verticesA, std::size_t countA, const glm::vec3* verticesB, std::size_t countB,
                         const glm::vec3* axes, std::size_t axisCount);

bool satIntersects(const glm::vec3* verticesA, std::size_t vertexCountA, const glm::vec3* verticesB,
                   std::size_t vertexCountB, const glm::vec3* faceAxesA, std::size_t faceAxisCountA,
                   const glm::vec3* faceAxesB, std::size_t faceAxisCountB, const glm::vec3* edgeAxesA,
                   std::size_t edgeAxisCountA, const glm::vec3* edgeAxesB, std::size_t edgeAxisCountB);
bool satIntersects(const std::vector<glm::vec3>& verticesA, const std::vector<glm::vec3>& verticesB,
                   const std::vector<glm::vec3>& faceAxesA, const std::vector<glm::vec3>& faceAxesB,
                   const std::vector<glm::vec3>& edgeAxesA, const std::vector<glm::vec3>& edgeAxesB);
bool satIntersects(const glm::vec3* packedA, std::uint32_t vertexCountA, std::uint32_t faceAxisCountA,
                   std::uint32_t edgeAxisCountA, const glm::vec3* packedB, std::uint32_t vertexCountB,
                   std::uint32_t faceAxisCountB, std::uint32_t edgeAxisCountB);

// As satIntersects; on overlap also the contact point (the deepest vertex, or the
// middle between the two closest edges), the axis of least overlap turned to point
// from A towards B, and the overlap along it (in units of the axis length for a
// face axis). On false the outputs hold what the failing step left.
bool satPenetration(const glm::vec3* verticesA, std::size_t vertexCountA, const glm::vec3* verticesB,
                    std::size_t vertexCountB, const glm::vec3* faceAxesA, std::size_t faceAxisCountA,
                    const glm::vec3* faceAxesB, std::size_t faceAxisCountB, const glm::vec3* edgeAxesA,
                    std::size_t edgeAxisCountA, const glm::vec3* edgeAxesB, std::size_t edgeAxisCountB,
                    glm::vec3& contact, glm::vec3& axis, float& depth);
bool satPenetration(const std::vector<glm::vec3>& verticesA, const std::vector<glm::vec3>& verticesB,
                    const std::vector<glm::vec3>& faceAxesA, const std::vector<glm::vec3>& faceAxesB,
                    const std::vector<glm::vec3>& edgeAxesA, const std::vector<glm::vec3>& edgeAxesB,
                    glm::vec3& contact, glm::vec3& axis, float& depth);
bool satPenetration(const glm::vec3* packedA, std::uint32_t vertexCountA, std::uint32_t faceAxisCountA,
                    std::uint32_t edgeAxisCountA, const glm::vec3* packedB, std::uint32_t vertexCountB,
                    std::uint32_t faceAxisCountB, std::uint32_t edgeAxisCountB, glm::vec3& contact, glm::vec3& axis,
                    float& depth);

// Box a as it is against box b transformed by mb, or each by its own matrix.
bool intersects(const ShapedBox& a, const ShapedBox& b, const Matrix& mb);
bool intersects(const ShapedBox& a, const Matrix& ma, const ShapedBox& b, const Matrix& mb);
bool penetration(const ShapedBox& a, const ShapedBox& b, const Matrix& mb, glm::vec3& contact, glm::vec3& axis,
                 float& depth);
bool penetration(const ShapedBox& a, const Matrix& ma, const ShapedBox& b, const Matrix& mb, glm::vec3& contact,
                 glm::vec3& axis, float& depth);

// A vertex set against a sphere on the given axes (zero axes are skipped).
bool satIntersectsSphere(const std::vector<glm::vec3>& vertices, const Sphere& sphere,
                         const std::vector<glm::vec3>& axes);
// As satIntersectsSphere, with the least overlap and its axis (not normalised),
// turned to point from the shape towards the sphere.
bool satPenetrationSphere(const std::vector<glm::vec3>& vertices, const Sphere& sphere,
                          const std::vector<glm::vec3>& axes, glm::vec3& axis, float& depth);
bool intersects(const ShapedBox& box, const Sphere& sphere);
bool penetration(const ShapedBox& box, const Sphere& sphere, glm::vec3& axis, float& depth);

// Points on the inner side of every outward plane (on a plane counts as inside).
std::size_t countPointsInside(const std::vector<Plane>& planes, const std::vector<glm::vec3>& points);
// As countPointsInside, and inside[i] tells whether point i is inside; inside
// must hold at least one entry per point.
std::size_t markPointsInside(const std::vector<Plane>& planes, const std::vector<glm::vec3>& points,
                             std::vector<bool>& inside);

// Whether the stretch of the ray from tMin to tMax meets the convex region of the
// outward planes, each pushed out by half the ray's thickness. Pass tMin 0 and
// tMax 1 for a ray whose direction spans the stretch, or tMax +infinity.
bool clipRay(const std::vector<Plane>& planes, const Ray& ray, float tMin, float tMax);
// Also the entry point origin + direction · tEnter.
bool clipRay(const std::vector<Plane>& planes, const Ray& ray, glm::vec3& entry, float tMin, float tMax);
// Also the exit point origin + direction · tExit.
bool clipRay(const std::vector<Plane>& planes, const Ray& ray, glm::vec3& entry, glm::vec3& exit, float tMin,
             float tMax);
// Also the normals of the planes that last moved tEnter and tExit (left alone
// when no plane moved them) and the two parameters.
bool clipRay(const std::vector<Plane>& planes, const Ray& ray, float tMin, float tMax, glm::vec3& entry,
             glm::vec3& entryNormal, glm::vec3& exit, glm::vec3& exitNormal, float& tEnter, float& tExit);
