#pragma once

#include "common/util/math/box.h"
#include "common/util/math/gridline.h"
#include "common/util/math/ray.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"
#include "common/util/numbers.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <ranges>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace detail
{

// Hash of cell coordinates: |c| with bit 20 set for a negative c, per axis,
// shifted by 0, 21 and 42 bits and combined by xor. Deliberately not noexcept:
// the standard maps then keep each node's hash, so rehashing never recomputes it.
struct CellCoordinateHash
{
    std::size_t operator()(const glm::ivec3& c) const
    {
        return static_cast<std::size_t>(encode(c.x) ^ (encode(c.y) << 21) ^ (encode(c.z) << 42));
    }

    static std::uint64_t encode(std::int32_t v)
    {
        // Computed unsigned so that the smallest int has a magnitude too.
        std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(std::int64_t(v)) : std::uint64_t(v);
        return v < 0 ? magnitude | (std::uint64_t(1) << 20) : magnitude;
    }
};

// Floor of a cell coordinate, saturated to the 32-bit range; not-a-number gives 0.
inline std::int32_t cellCoordinate(float scaled)
{
    return ut::saturatingCast<std::int32_t>(std::floor(scaled));
}

// Cell coordinates ordered by z, then y, then x.
struct CellOrder
{
    bool operator()(const glm::ivec3& a, const glm::ivec3& b) const
    {
        if (a.z != b.z)
            return a.z < b.z;
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    }
};

} // namespace detail

// A set of cell coordinates ordered by z, then y, then x.
using CellSet = std::set<glm::ivec3, detail::CellOrder>;

// A segment with a radius: the tube of the points within radius of the segment.
// The start points, when given, start lines parallel to the segment (of its
// direction and length) whose cells together cover the tube; a query that
// cannot be confined to one cell starts from those cells. The ray is referred
// to, not copied: it must outlive the thick segment.
struct ThickSegment
{
    ThickSegment(const RaySegment& ray, float radius, std::vector<glm::vec3> startPoints = {})
        : ray(ray), radius(radius), startPoints(std::move(startPoints))
    {
    }

    // The eight corners of the cube of half-size radius around the origin: the
    // lines from them cover the tube in every grid whose cells exceed the cube.
    static std::vector<glm::vec3> cornerStarts(const RaySegment& ray, float radius)
    {
        std::vector<glm::vec3> starts;
        starts.reserve(8);
        for (int i = 0; i < 8; ++i)
            starts.push_back(ray.origin + glm::vec3(i & 1 ? radius : -radius, i & 2 ? radius : -radius,
                                                    i & 4 ? radius : -radius));
        return starts;
    }

    const RaySegment& ray;
    float radius;
    std::vector<glm::vec3> startPoints;
};

template <typename T>
class HierarchicalGrid;

// What HierarchicalGrid::visit asks of a visitor:
//   findCell(layer, coordinates&): whether the whole query lies in one cell of
//       the layer, whose coordinates it then writes;
//   testCell(layer, cell): whether anything in the cell or below it can meet the query;
//   visitEntry(entry): handles one entry; true ends the whole visit;
//   candidateCells(layer): the cells of the layer to start from when no layer
//       holds the whole query, as coordinates; an empty list means every cell.
template <typename V, typename T>
concept GridVisitor = requires(V& visitor, const typename HierarchicalGrid<T>::Layer& layer,
                               const typename HierarchicalGrid<T>::Layer::Cell& cell,
                               const typename HierarchicalGrid<T>::Entry& entry, glm::ivec3& coordinates) {
    { visitor.findCell(layer, coordinates) } -> std::convertible_to<bool>;
    { visitor.testCell(layer, cell) } -> std::convertible_to<bool>;
    { visitor.visitEntry(entry) } -> std::convertible_to<bool>;
    { visitor.candidateCells(layer) } -> std::ranges::input_range;
};

// The spatial index in which a scene keeps its entities by bounding sphere: a
// stack of sparse uniform grids (layers) whose cell size doubles from layer to
// layer, one staggered layer whose cell faces lie between those of the regular
// layers, and a plain list for values that fit no cell. Every cell of a layer with
// a coarser layer above it is linked into the coarser cell that contains its
// centre. A value has at most one entry: callers insert only absent values. The
// grid holds no lock: its owner serialises changes against each other and
// against queries; queries only read and may run side by side.
template <typename T>
class HierarchicalGrid
{
public:
    // One registered value with a copy of its bounding sphere.
    struct Entry
    {
        T value;
        Sphere bounds;
    };

    // One uniform grid of cubic cells, stored sparsely by cell coordinates.
    class Layer
    {
    public:
        // An occupied cell, or one that holds finer cells below it. Its address
        // stays fixed while it exists; child lists hold such addresses.
        struct Cell
        {
            glm::ivec3 coordinates;
            std::vector<Entry> entries;
            // The linked cells of the finer layer in link order; null while there are none.
            std::shared_ptr<std::vector<Cell*>> children;

            // The child list, created empty when the cell has none.
            std::vector<Cell*>& childList()
            {
                if (!children)
                    children = std::make_shared<std::vector<Cell*>>();
                return *children;
            }
        };

        Layer* parent = nullptr;
        Layer* child = nullptr;
        glm::vec3 origin;
        float cellSize = 0.0f;
        float inverseCellSize = 0.0f;
        // Spheres and query points beyond this distance from the planes through
        // the world origin (on any axis), or not finite, fit no cell: beyond it
        // the single-precision cell arithmetic no longer nests the layers.
        float coordinateLimit = 0.0f;
        std::unordered_map<glm::ivec3, Cell, detail::CellCoordinateHash> cells;
        std::unordered_map<T, glm::ivec3> valueCells;

        Layer(const glm::vec3& origin, float cellSize)
            : origin(origin), cellSize(cellSize), inverseCellSize(1.0f / cellSize),
              coordinateLimit(float(1 << 22) * cellSize)
        {
            cells.max_load_factor(0.25f);
            valueCells.max_load_factor(1.0f);
        }

        // The coordinates of the cell that holds p (rounded down, saturated to int32).
        glm::ivec3 cellOf(const glm::vec3& p) const
        {
            return {detail::cellCoordinate((p.x - origin.x) * inverseCellSize),
                    detail::cellCoordinate((p.y - origin.y) * inverseCellSize),
                    detail::cellCoordinate((p.z - origin.z) * inverseCellSize)};
        }

        glm::vec3 cellCenter(const glm::ivec3& c) const
        {
            // Converted, offset, scaled and moved in this order on every machine.
            return {(float(c.x) + 0.5f) * cellSize + origin.x, (float(c.y) + 0.5f) * cellSize + origin.y,
                    (float(c.z) + 0.5f) * cellSize + origin.z};
        }

        glm::vec3 cellLower(const glm::ivec3& c) const
        {
            return {float(c.x) * cellSize + origin.x, float(c.y) * cellSize + origin.y,
                    float(c.z) * cellSize + origin.z};
        }

        // The cell as a plain shaped box (default kind, look +Z, up +Y).
        ShapedBox cellBox(const glm::ivec3& c) const
        {
            glm::vec3 lower = cellLower(c);
            return ShapedBox(Box::fromCorners(lower, lower + glm::vec3(cellSize)));
        }

        // Whether p is finite and within the coordinate limit.
        bool withinLimit(const glm::vec3& p) const
        {
            return std::abs(p.x) <= coordinateLimit && std::abs(p.y) <= coordinateLimit &&
                   std::abs(p.z) <= coordinateLimit;
        }

        const Cell* cellAt(const glm::ivec3& c) const
        {
            auto it = cells.find(c);
            return it == cells.end() ? nullptr : &it->second;
        }

        // Whether the sphere lies within one cell (faces included). Writes that
        // cell's coordinates unless the radius exceeds the cell size or the sphere
        // is not finite, beyond the coordinate limit or of negative radius.
        bool fitSphere(const Sphere& sphere, glm::ivec3& coordinates) const
        {
            const glm::vec3& c = sphere.center;
            float r = sphere.radius;
            if (!(r >= 0.0f) || !std::isfinite(r) || !withinLimit(c))
                return false;
            if (r > cellSize)
                return false;
            coordinates = cellOf(c);
            glm::vec3 lower = cellLower(coordinates);
            for (int a = 0; a < 3; ++a)
            {
                if (!(lower[a] <= c[a] - r && c[a] + r <= lower[a] + cellSize))
                    return false;
            }
            return true;
        }

        // Whether the segment from the ray's origin over its length lies in one
        // cell, whose coordinates are then written.
        bool fitSegment(const RaySegment& ray, glm::ivec3& coordinates) const
        {
            glm::vec3 end = ray.origin + ray.direction * ray.length;
            if (!withinLimit(ray.origin) || !withinLimit(end))
                return false;
            glm::ivec3 start = cellOf(ray.origin);
            if (start != cellOf(end))
                return false;
            coordinates = start;
            return true;
        }

        // Whether both ends of the segment lie in the box of the origin's cell
        // shrunk by radius on every side (faces included); writes that cell.
        bool fitThickSegment(const RaySegment& ray, float radius, glm::ivec3& coordinates) const
        {
            glm::vec3 end = ray.origin + ray.direction * ray.length;
            if (!withinLimit(ray.origin) || !withinLimit(end))
                return false;
            glm::ivec3 start = cellOf(ray.origin);
            glm::vec3 lower = cellLower(start) + glm::vec3(radius);
            glm::vec3 upper = cellLower(start) + glm::vec3(cellSize) - glm::vec3(radius);
            for (const glm::vec3& p : {ray.origin, end})
            {
                for (int a = 0; a < 3; ++a)
                {
                    if (!(lower[a] <= p[a] && p[a] <= upper[a]))
                        return false;
                }
            }
            coordinates = start;
            return true;
        }

        // The sphere's cell test: c + r >= lower and lower + size > c - r on every axis.
        bool sphereReachesCell(const Sphere& sphere, const glm::ivec3& c) const
        {
            glm::vec3 lower = cellLower(c);
            for (int a = 0; a < 3; ++a)
            {
                float centre = sphere.center[a];
                if (!(centre + sphere.radius >= lower[a] && lower[a] + cellSize > centre - sphere.radius))
                    return false;
            }
            return true;
        }

        // Whether the segment meets the cell box grown by growth on every side.
        bool segmentHitsCell(const RaySegment& ray, float growth, const glm::ivec3& c) const
        {
            glm::vec3 lower = cellLower(c);
            Box box = Box::fromCorners(lower - glm::vec3(growth), lower + glm::vec3(cellSize) + glm::vec3(growth));
            return box.intersect(ray, 0.0f, ray.length);
        }

        // Start cells for a sphere: when a cell is wider than the sphere, the cells
        // of the eight corners of its bounding box; otherwise none (every cell).
        CellSet cornerCells(const Sphere& sphere) const
        {
            CellSet corners;
            float r = sphere.radius;
            if (!(cellSize > 2.0f * r))
                return corners;
            for (int i = 0; i < 8; ++i)
                corners.insert(cellOf(sphere.center + glm::vec3(i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r)));
            return corners;
        }

        // Start cells for a segment: the cells along it, in walking order.
        std::vector<glm::ivec3> segmentCells(const RaySegment& ray) const
        {
            std::vector<glm::ivec3> walked;
            gridCellsOnLine(toCellUnits(ray.origin), toCellUnits(ray.origin + ray.direction * ray.length), walked);
            return walked;
        }

        // Start cells for a thick segment: when a cell is wider than the tube and
        // start points are given, the cells along the line from every start point;
        // otherwise none (every cell).
        CellSet thickSegmentCells(const ThickSegment& segment) const
        {
            CellSet cells;
            if (!(cellSize > 2.0f * segment.radius) || segment.startPoints.empty())
                return cells;
            const RaySegment& ray = segment.ray;
            std::vector<glm::ivec3> walked;
            for (const glm::vec3& start : segment.startPoints)
            {
                walked.clear();
                gridCellsOnLine(toCellUnits(start), toCellUnits(start + ray.direction * ray.length), walked);
                cells.insert(walked.begin(), walked.end());
            }
            return cells;
        }

        // Puts an entry into the cell that the sphere fits; false (and nothing
        // changes) when it fits none.
        bool insert(const T& value, const Sphere& sphere)
        {
            glm::ivec3 coordinates;
            if (!fitSphere(sphere, coordinates))
                return false;
            auto [it, created] = cells.try_emplace(coordinates);
            if (created)
            {
                it->second.coordinates = coordinates;
                registerInParent(coordinates, &it->second);
            }
            it->second.entries.push_back(Entry{value, sphere});
            valueCells[value] = coordinates;
            return true;
        }

        // Removes the value's entries from the cell this layer records for it,
        // dropping the cell when it is left unused. False when the layer holds no
        // record of the value.
        bool remove(const T& value)
        {
            auto record = valueCells.find(value);
            if (record == valueCells.end())
                return false;
            glm::ivec3 coordinates = record->second;
            valueCells.erase(record);
            auto it = cells.find(coordinates);
            if (it != cells.end())
            {
                std::vector<Entry>& entries = it->second.entries;
                entries.erase(std::remove_if(entries.begin(), entries.end(),
                                             [&value](const Entry& e) { return e.value == value; }),
                              entries.end());
                if (entries.empty())
                    removeCellIfUnused(coordinates);
            }
            return true;
        }

        // Erases an empty cell that has no child cells any more and unlinks it from
        // its ancestor, which goes the same way when that leaves it unused.
        void removeCellIfUnused(const glm::ivec3& coordinates)
        {
            if (child)
            {
                for (int i = 0; i < 8; ++i)
                {
                    std::int64_t x = 2 * std::int64_t(coordinates.x) + (i & 1);
                    std::int64_t y = 2 * std::int64_t(coordinates.y) + ((i >> 1) & 1);
                    std::int64_t z = 2 * std::int64_t(coordinates.z) + ((i >> 2) & 1);
                    if (!fitsInt32(x) || !fitsInt32(y) || !fitsInt32(z))
                        continue;
                    if (child->cells.count(glm::ivec3(std::int32_t(x), std::int32_t(y), std::int32_t(z))))
                        return;
                }
            }
            auto it = cells.find(coordinates);
            if (it == cells.end() || !it->second.entries.empty())
                return;
            // Only compared from here on, never followed.
            const Cell* erased = &it->second;
            cells.erase(it);
            if (parent)
                parent->unlinkChild(parent->cellOf(cellCenter(coordinates)), erased);
        }

        // Removes every occurrence of a child cell from the list of the ancestor at
        // the coordinates (when that ancestor exists), releases the list when it is
        // left empty, and removes the ancestor when it then holds nothing at all.
        // The child is only compared, never followed.
        void unlinkChild(const glm::ivec3& ancestorCoordinates, const Cell* removed)
        {
            auto it = cells.find(ancestorCoordinates);
            if (it == cells.end())
                return;
            Cell& ancestor = it->second;
            if (ancestor.children)
            {
                std::vector<Cell*>& list = *ancestor.children;
                list.erase(std::remove(list.begin(), list.end(), removed), list.end());
                if (list.empty())
                    ancestor.children.reset();
            }
            if (ancestor.entries.empty() && !ancestor.children)
                removeCellIfUnused(ancestorCoordinates);
        }

        // Links a cell just inserted into `cells` into the parent layer's cell that
        // contains its centre, creating that cell and linking it in turn when it
        // did not exist. Call once per new cell; a layer without parent links nothing.
        void registerInParent(const glm::ivec3& coordinates, Cell* cell)
        {
            Layer* layer = this;
            glm::ivec3 current = coordinates;
            while (layer->parent)
            {
                Layer* coarser = layer->parent;
                glm::ivec3 ancestorCoordinates = coarser->cellOf(layer->cellCenter(current));
                auto [it, created] = coarser->cells.try_emplace(ancestorCoordinates);
                Cell& ancestor = it->second;
                ancestor.childList().push_back(cell);
                if (!created)
                    return;
                ancestor.coordinates = ancestorCoordinates;
                layer = coarser;
                current = ancestorCoordinates;
                cell = &ancestor;
            }
        }

    private:
        glm::vec3 toCellUnits(const glm::vec3& p) const { return (p - origin) * inverseCellSize; }

        static bool fitsInt32(std::int64_t v)
        {
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
        }
    };

    // The regular layers, finest first; filled once, never resized (cells and
    // layers are referred to by address).
    std::vector<Layer> layers;
    Layer staggeredLayer;
    std::vector<Entry> looseEntries;
    std::unordered_set<T> looseValues;

    // The scene's grid: six regular layers of 150 to 4800 units at the origin and
    // a staggered layer of 1200 units (one eighth of twice the coarsest size) whose
    // origin lies half a cell off, so its faces lie between those of every regular
    // layer. Spheres centred beyond 2^22 finest cells from the origin go to the
    // loose entries.
    HierarchicalGrid() : staggeredLayer(glm::vec3(0.5f * 1200.0f + 0.0f), 1200.0f)
    {
        constexpr int layerCount = 6;
        layers.reserve(layerCount);
        double size = 150.0;
        for (int i = 0; i < layerCount; ++i, size *= 2.0)
            layers.emplace_back(glm::vec3(0.0f), float(size));
        for (int i = 0; i + 1 < layerCount; ++i)
        {
            layers[i].parent = &layers[i + 1];
            layers[i + 1].child = &layers[i];
        }
        for (Layer& layer : layers)
            layer.coordinateLimit = layers[0].coordinateLimit;
        staggeredLayer.coordinateLimit = layers[0].coordinateLimit;
    }

    // Copies would keep pointers into the original; moving keeps every address.
    HierarchicalGrid(const HierarchicalGrid&) = delete;
    HierarchicalGrid& operator=(const HierarchicalGrid&) = delete;
    HierarchicalGrid(HierarchicalGrid&&) = default;
    HierarchicalGrid& operator=(HierarchicalGrid&&) = default;

    // Registers a value that is not in the grid yet: in the finest regular layer
    // whose cell holds the sphere, else in the staggered layer, else as a loose
    // entry. Spheres that are not finite or lie beyond the coordinate limit are
    // always loose.
    void insert(const T& value, const Sphere& sphere)
    {
        for (Layer& layer : layers)
        {
            if (layer.insert(value, sphere))
                return;
        }
        if (staggeredLayer.insert(value, sphere))
            return;
        looseEntries.push_back(Entry{value, sphere});
        looseValues.insert(value);
    }

    // Removes the value's entry; false when the grid does not hold the value.
    bool remove(const T& value)
    {
        for (Layer& layer : layers)
        {
            if (layer.remove(value))
                return true;
        }
        if (staggeredLayer.remove(value))
            return true;
        if (!looseValues.erase(value))
            return false;
        looseEntries.erase(std::remove_if(looseEntries.begin(), looseEntries.end(),
                                          [&value](const Entry& e) { return e.value == value; }),
                           looseEntries.end());
        return true;
    }

    // Gives the value a new sphere: in place when it still fits the cell (or
    // stays loose), else by removing and inserting it again. A value not in the
    // grid is inserted.
    void update(const T& value, const Sphere& sphere)
    {
        for (Layer& layer : layers)
        {
            if (updateIn(layer, value, sphere))
                return;
        }
        if (updateIn(staggeredLayer, value, sphere))
            return;
        if (looseValues.count(value))
        {
            for (Entry& entry : looseEntries)
            {
                if (entry.value == value)
                {
                    entry.bounds = sphere;
                    return;
                }
            }
        }
        remove(value);
        insert(value, sphere);
    }

    // The queries append what they find to the caller's container, without
    // clearing it, in the order of the traversal; they never change the grid.

    // Values whose sphere overlaps the sphere (touching does not count).
    void querySphere(const Sphere& sphere, std::vector<T>& out) const
    {
        SphereQuery query{sphere, out};
        visit(query);
    }

    // Values whose sphere the segment from the ray's origin over its length meets.
    void querySegment(const RaySegment& ray, std::vector<T>& out) const
    {
        SegmentQuery<std::vector<T>> query{ray, out};
        visit(query);
    }

    // Values whose sphere, grown by the segment's radius, the segment meets.
    void queryThickSegment(const ThickSegment& segment, std::vector<T>& out) const
    {
        ThickSegmentQuery query{segment, out};
        visit(query);
    }

    // As querySegment, each value with a copy of its sphere; a value already in
    // the map keeps the sphere stored first.
    void querySegmentSpheres(const RaySegment& ray, std::map<T, Sphere>& out) const
    {
        SegmentQuery<std::map<T, Sphere>> query{ray, out};
        visit(query);
    }

    // Runs the grid's traversal with the visitor's tests: the first regular layer
    // whose cell holds the whole query is searched there (that cell, the cells
    // below it, its ancestors' entries); when none does, the coarsest layer from
    // the visitor's candidate cells; then the staggered layer either way, then the
    // loose entries. True when some visitEntry returned true, which ends the visit.
    template <typename Visitor>
        requires GridVisitor<std::remove_cvref_t<Visitor>, T>
    bool visit(Visitor&& visitor) const
    {
        bool fitted = false;
        for (const Layer& layer : layers)
        {
            glm::ivec3 coordinates;
            if (!visitor.findCell(layer, coordinates))
                continue;
            fitted = true;
            if (const typename Layer::Cell* cell = layer.cellAt(coordinates))
            {
                if (visitCell(visitor, layer, *cell))
                    return true;
            }
            glm::vec3 centre = layer.cellCenter(coordinates);
            for (const Layer* coarser = layer.parent; coarser; coarser = coarser->parent)
            {
                if (const typename Layer::Cell* ancestor = coarser->cellAt(coarser->cellOf(centre)))
                {
                    for (const Entry& entry : ancestor->entries)
                    {
                        if (visitor.visitEntry(entry))
                            return true;
                    }
                }
            }
            break;
        }
        if (!fitted && visitCandidates(visitor, layers.back()))
            return true;

        glm::ivec3 coordinates;
        if (visitor.findCell(staggeredLayer, coordinates))
        {
            const typename Layer::Cell* cell = staggeredLayer.cellAt(coordinates);
            if (cell && visitCell(visitor, staggeredLayer, *cell))
                return true;
        }
        else if (visitCandidates(visitor, staggeredLayer))
            return true;

        for (const Entry& entry : looseEntries)
        {
            if (visitor.visitEntry(entry))
                return true;
        }
        return false;
    }

private:
    using Cell = typename Layer::Cell;

    // True when the update was carried out in or because of this layer.
    bool updateIn(Layer& layer, const T& value, const Sphere& sphere)
    {
        glm::ivec3 coordinates;
        bool fits = layer.fitSphere(sphere, coordinates);
        auto record = layer.valueCells.find(value);
        if (record == layer.valueCells.end() && !fits)
            return false;
        if (record != layer.valueCells.end() && fits && record->second == coordinates)
        {
            auto it = layer.cells.find(coordinates);
            if (it != layer.cells.end())
            {
                for (Entry& entry : it->second.entries)
                {
                    if (entry.value == value)
                    {
                        entry.bounds = sphere;
                        return true;
                    }
                }
            }
        }
        remove(value);
        insert(value, sphere);
        return true;
    }

    template <typename Visitor>
    static bool visitCell(Visitor& visitor, const Layer& layer, const Cell& cell)
    {
        if (!visitor.testCell(layer, cell))
            return false;
        for (const Entry& entry : cell.entries)
        {
            if (visitor.visitEntry(entry))
                return true;
        }
        if (cell.children)
        {
            for (const Cell* child : *cell.children)
            {
                if (visitCell(visitor, *layer.child, *child))
                    return true;
            }
        }
        return false;
    }

    // The visitor's candidate cells of the layer that exist, each once, or every
    // cell of the layer when the list is empty.
    template <typename Visitor>
    static bool visitCandidates(Visitor& visitor, const Layer& layer)
    {
        auto&& candidates = visitor.candidateCells(layer);
        if (std::ranges::empty(candidates))
        {
            for (const auto& [coordinates, cell] : layer.cells)
            {
                if (visitCell(visitor, layer, cell))
                    return true;
            }
            return false;
        }
        std::unordered_set<const Cell*> visited;
        for (const glm::ivec3& coordinates : candidates)
        {
            const Cell* cell = layer.cellAt(coordinates);
            if (!cell || !visited.insert(cell).second)
                continue;
            if (visitCell(visitor, layer, *cell))
                return true;
        }
        return false;
    }

    struct SphereQuery
    {
        const Sphere& sphere;
        std::vector<T>& out;

        bool findCell(const Layer& layer, glm::ivec3& c) const { return layer.fitSphere(sphere, c); }
        bool testCell(const Layer& layer, const Cell& cell) const
        {
            return layer.sphereReachesCell(sphere, cell.coordinates);
        }
        bool visitEntry(const Entry& entry)
        {
            if (sphere.intersects(entry.bounds))
                out.push_back(entry.value);
            return false;
        }
        CellSet candidateCells(const Layer& layer) const { return layer.cornerCells(sphere); }
    };

    template <typename Out>
    struct SegmentQuery
    {
        const RaySegment& ray;
        Out& out;

        bool findCell(const Layer& layer, glm::ivec3& c) const { return layer.fitSegment(ray, c); }
        bool testCell(const Layer& layer, const Cell& cell) const
        {
            return layer.segmentHitsCell(ray, 0.0f, cell.coordinates);
        }
        bool visitEntry(const Entry& entry)
        {
            if (entry.bounds.intersectsSegment(ray))
            {
                if constexpr (std::is_same_v<Out, std::vector<T>>)
                    out.push_back(entry.value);
                else
                    out.emplace(entry.value, entry.bounds);
            }
            return false;
        }
        std::vector<glm::ivec3> candidateCells(const Layer& layer) const { return layer.segmentCells(ray); }
    };

    struct ThickSegmentQuery
    {
        const ThickSegment& segment;
        std::vector<T>& out;

        bool findCell(const Layer& layer, glm::ivec3& c) const
        {
            return layer.fitThickSegment(segment.ray, segment.radius, c);
        }
        bool testCell(const Layer& layer, const Cell& cell) const
        {
            return layer.segmentHitsCell(segment.ray, segment.radius, cell.coordinates);
        }
        bool visitEntry(const Entry& entry)
        {
            if (Sphere(entry.bounds.center, entry.bounds.radius + segment.radius).intersectsSegment(segment.ray))
                out.push_back(entry.value);
            return false;
        }
        CellSet candidateCells(const Layer& layer) const { return layer.thickSegmentCells(segment); }
    };
};
