#pragma once

#include "common/util/math/bsptree.h"
#include "common/util/math/hierarchicalgrid.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"
#include "common/util/math/triangle.h"
#include "common/util/uuid.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

// How the obstacle visitors read a grid value; specialise it for each value type with
//   static ut::uuid id(const T&);
//   static P bspTree(const T&);      a pointer-like to a BspTree<int> over the
//                                    value's blocks, null when it has none
//   static Matrix matrix(const T&);         local to world (a rigid transform)
//   static Matrix inverseMatrix(const T&);  world to local
template <typename T>
struct ObstacleTraits;

// The fields and the entry filter that the path finder's obstacle visitors share.
// An entry is no obstacle when its value is excluded or when its radius is below
// 0.03 times the query radius. An entry more than five times the query radius,
// or the focus entity, is tested against the blocks of its tree in its own frame
// when it has one; every other entry by its sphere grown by the query radius.
template <typename T>
class ObstacleVisitor
{
public:
    using Grid = HierarchicalGrid<T>;
    using Layer = typename Grid::Layer;
    using Cell = typename Layer::Cell;
    using Entry = typename Grid::Entry;
    using Traits = ObstacleTraits<T>;

    // Values never reported; not owned, may be null.
    const std::set<T>* excluded = nullptr;
    // The entity tested by its blocks whatever its size.
    ut::uuid focus;

protected:
    // Steps shared by every entry: false when the entry is no obstacle; else
    // detailed(tree) for a block-precise test or sphere() otherwise decides.
    template <typename Detailed, typename SphereTest>
    bool handleEntry(const Entry& entry, float queryRadius, const Detailed& detailed, const SphereTest& sphere) const
    {
        if (excluded && excluded->count(entry.value))
            return false;
        float radius = entry.bounds.radius;
        if (radius < 0.03f * queryRadius)
            return false;
        if (radius > 5.0f * queryRadius || Traits::id(entry.value) == focus)
        {
            if (auto tree = Traits::bspTree(entry.value))
                return detailed(*tree);
        }
        return sphere();
    }
};

// Cell operations of the visitors with a query sphere.
template <typename T>
class SphereObstacleCells : public ObstacleVisitor<T>
{
public:
    using typename ObstacleVisitor<T>::Layer;
    using typename ObstacleVisitor<T>::Cell;

    explicit SphereObstacleCells(const Sphere& sphere) : sphere(sphere) {}

    bool findCell(const Layer& layer, glm::ivec3& coordinates) const { return layer.fitSphere(sphere, coordinates); }
    bool testCell(const Layer& layer, const Cell& cell) const
    {
        return layer.sphereReachesCell(sphere, cell.coordinates);
    }
    CellSet candidateCells(const Layer& layer) const { return layer.cornerCells(sphere); }

    Sphere sphere;
};

// Cell operations of the visitors with a thick segment: the segment from the
// ray's origin over its length, with a radius.
template <typename T>
class ThickSegmentObstacleCells : public ObstacleVisitor<T>
{
public:
    using typename ObstacleVisitor<T>::Layer;
    using typename ObstacleVisitor<T>::Cell;

    ThickSegmentObstacleCells(const RaySegment& segment, float radius)
        : segment(segment), radius(radius), starts(ThickSegment::cornerStarts(segment, radius))
    {
    }

    bool findCell(const Layer& layer, glm::ivec3& coordinates) const
    {
        return layer.fitThickSegment(segment, radius, coordinates);
    }
    bool testCell(const Layer& layer, const Cell& cell) const
    {
        return layer.segmentHitsCell(segment, radius, cell.coordinates);
    }
    // The cells along the lines from the corners of the cube around the origin:
    // together they cover the whole tube, not only its centre line.
    CellSet candidateCells(const Layer& layer) const
    {
        return layer.thickSegmentCells(ThickSegment(segment, radius, starts));
    }

    RaySegment segment;
    float radius;

protected:
    // The segment in the entity's frame, its direction spanning it for parameters 0 to 1.
    Ray localRay(const Matrix& inverse) const
    {
        return Ray(inverse.transformCoord(segment.origin), inverse.transformNormal(segment.direction * segment.length));
    }

private:
    std::vector<glm::vec3> starts;
};

// Cell operations of the nearest-hit thick segment visitors: also passes over
// cells that the segment enters farther away than the best distance so far.
template <typename T>
class NearestThickSegmentObstacleCells : public ThickSegmentObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Layer;
    using typename ObstacleVisitor<T>::Cell;

    using ThickSegmentObstacleCells<T>::ThickSegmentObstacleCells;

    bool testCell(const Layer& layer, const Cell& cell) const
    {
        Box grown = layer.cellBox(cell.coordinates);
        grown.lower -= glm::vec3(this->radius);
        grown.upper += glm::vec3(this->radius);
        glm::vec3 entry;
        if (!grown.intersect(this->segment, entry, 0.0f, this->segment.length))
            return false;
        return glm::length(entry - this->segment.origin) <= bestDistance;
    }

    // The nearest hit's distance from the origin; +infinity while nothing was hit.
    float bestDistance = std::numeric_limits<float>::infinity();
    // The sphere of the nearest hit, in world space.
    Sphere hit;
};

// Cell operations of the visitors with a triangle and a margin around it.
template <typename T>
class TriangleObstacleCells : public ObstacleVisitor<T>
{
public:
    using typename ObstacleVisitor<T>::Layer;
    using typename ObstacleVisitor<T>::Cell;

    TriangleObstacleCells(const Triangle& triangle, float margin) : triangle(triangle), margin(margin)
    {
        int corners = 0, faceAxes = 0, edgeAxes = 0;
        triangle.getSatGeometry(geometry, corners, faceAxes, edgeAxes);
        // Around the centroid, reaching the farthest corner and the margin beyond it.
        glm::vec3 centre = (triangle.p0 + triangle.p1 + triangle.p2) / 3.0f;
        float reach = std::max({glm::length(triangle.p0 - centre), glm::length(triangle.p1 - centre),
                                glm::length(triangle.p2 - centre)});
        bounds = Sphere(centre, reach + margin);
    }

    // The cell of the first corner, when all three corners lie in its box shrunk
    // by the margin (faces included).
    bool findCell(const Layer& layer, glm::ivec3& coordinates) const
    {
        const glm::vec3 corners[3] = {triangle.p0, triangle.p1, triangle.p2};
        for (const glm::vec3& p : corners)
        {
            if (!layer.withinLimit(p))
                return false;
        }
        glm::ivec3 cell = layer.cellOf(triangle.p0);
        glm::vec3 lower = layer.cellLower(cell) + glm::vec3(margin);
        glm::vec3 upper = layer.cellLower(cell) + glm::vec3(layer.cellSize) - glm::vec3(margin);
        for (const glm::vec3& p : corners)
        {
            for (int a = 0; a < 3; ++a)
            {
                if (!(lower[a] <= p[a] && p[a] <= upper[a]))
                    return false;
            }
        }
        coordinates = cell;
        return true;
    }

    // The separating-axis test of the cell box grown by the margin and the triangle.
    bool testCell(const Layer& layer, const Cell& cell) const
    {
        ShapedBox grown = layer.cellBox(cell.coordinates);
        grown.lower -= glm::vec3(margin);
        grown.upper += glm::vec3(margin);
        std::uint32_t corners = 0, faceAxes = 0, edgeAxes = 0;
        grown.getSatGeometry(boxGeometry, corners, faceAxes, edgeAxes);
        return satIntersects(boxGeometry.data(), corners, faceAxes, edgeAxes, geometry.data(), 3, 1, 3);
    }

    CellSet candidateCells(const Layer& layer) const { return layer.cornerCells(bounds); }

    Triangle triangle;
    float margin;

protected:
    // Corners, then the face axis, then the edge axes.
    std::vector<glm::vec3> geometry;
    // A sphere holding the triangle grown by the margin.
    Sphere bounds;

private:
    mutable std::vector<glm::vec3> boxGeometry;
};

// Whether a sphere touches an obstacle: stops at the first.
template <typename T>
class SphereObstacleVisitor : public SphereObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Entry;
    using Traits = ObstacleTraits<T>;

    using SphereObstacleCells<T>::SphereObstacleCells;

    bool visitEntry(const Entry& entry) const
    {
        const Sphere& query = this->sphere;
        return this->handleEntry(
            entry, query.radius,
            [&](const auto& tree)
            { return tree.anyPointHit(Traits::inverseMatrix(entry.value).transformCoord(query.center), query.radius); },
            [&] { return query.intersects(entry.bounds); });
    }
};

// Whether a sphere touches an obstacle, and the sphere of the obstacle touched
// first: the grown block's bounding sphere (in world space) after a block-precise
// hit, else the entry's sphere grown by the query radius.
template <typename T>
class SphereHitObstacleVisitor : public SphereObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Entry;
    using Traits = ObstacleTraits<T>;

    using SphereObstacleCells<T>::SphereObstacleCells;

    bool visitEntry(const Entry& entry)
    {
        const Sphere& query = this->sphere;
        return this->handleEntry(
            entry, query.radius,
            [&](const auto& tree)
            {
                Sphere local;
                if (!tree.anyPointHit(Traits::inverseMatrix(entry.value).transformCoord(query.center), query.radius,
                                      local))
                    return false;
                hit = Sphere(Traits::matrix(entry.value).transformCoord(local.center), local.radius);
                return true;
            },
            [&]
            {
                if (!query.intersects(entry.bounds))
                    return false;
                hit = Sphere(entry.bounds.center, entry.bounds.radius + query.radius);
                return true;
            });
    }

    // Written on a hit only.
    Sphere hit;
};

// Whether a thick segment touches an obstacle: stops at the first.
template <typename T>
class ThickSegmentObstacleVisitor : public ThickSegmentObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Entry;
    using Traits = ObstacleTraits<T>;

    using ThickSegmentObstacleCells<T>::ThickSegmentObstacleCells;

    bool visitEntry(const Entry& entry) const
    {
        return this->handleEntry(
            entry, this->radius,
            [&](const auto& tree)
            { return tree.anyRayHit(this->localRay(Traits::inverseMatrix(entry.value)), this->radius); },
            [&]
            {
                return Sphere(entry.bounds.center, entry.bounds.radius + this->radius).intersectsSegment(this->segment);
            });
    }
};

// The obstacle that a thick segment meets nearest to its origin: visits every
// reachable entry and never stops early. A sphere-tested obstacle counts at the
// distance of its centre (its grown sphere becomes the hit); a block-precise one
// at that of its nearest grown block's bounding sphere.
template <typename T>
class NearestThickSegmentObstacleVisitor : public NearestThickSegmentObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Entry;
    using Traits = ObstacleTraits<T>;

    using NearestThickSegmentObstacleCells<T>::NearestThickSegmentObstacleCells;

    bool visitEntry(const Entry& entry)
    {
        this->handleEntry(
            entry, this->radius,
            [&](const auto& tree)
            {
                Sphere local;
                bool found = false;
                tree.nearestSegmentHit(this->localRay(Traits::inverseMatrix(entry.value)), this->radius,
                                       this->bestDistance, local, found);
                if (found)
                    this->hit = Sphere(Traits::matrix(entry.value).transformCoord(local.center), local.radius);
                return found;
            },
            [&]
            {
                Sphere grown(entry.bounds.center, entry.bounds.radius + this->radius);
                if (!grown.intersectsSegment(this->segment))
                    return false;
                float distance = glm::length(entry.bounds.center - this->segment.origin);
                if (!(distance < this->bestDistance))
                    return false;
                this->hit = grown;
                this->bestDistance = distance;
                return true;
            });
        return false;
    }
};

// Whether a triangle with a margin around it touches an obstacle: stops at the first.
template <typename T>
class TriangleObstacleVisitor : public TriangleObstacleCells<T>
{
public:
    using typename ObstacleVisitor<T>::Entry;
    using Traits = ObstacleTraits<T>;

    TriangleObstacleVisitor(const Triangle& triangle, float margin) : TriangleObstacleCells<T>(triangle, margin)
    {
        this->triangle.getCorners(corners);
        this->triangle.getSeparatingAxes(axes);
    }

    bool visitEntry(const Entry& entry)
    {
        float margin = this->margin;
        return this->handleEntry(
            entry, margin,
            [&](const auto& tree)
            {
                int vertices = 0, faceAxes = 0, edgeAxes = 0;
                this->triangle.getSatGeometry(local, vertices, faceAxes, edgeAxes,
                                              Traits::inverseMatrix(entry.value));
                return tree.anyShapeHit(local.data(), std::uint32_t(vertices), std::uint32_t(faceAxes),
                                        std::uint32_t(edgeAxes), margin);
            },
            [&] { return satIntersectsSphere(corners, Sphere(entry.bounds.center, entry.bounds.radius + margin), axes); });
    }

private:
    std::vector<glm::vec3> corners;
    std::vector<glm::vec3> axes;
    std::vector<glm::vec3> local;
};
