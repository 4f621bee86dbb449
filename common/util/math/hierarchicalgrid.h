#pragma once

#include "common/util/math/sphere.h"

#include <glm/vec3.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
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
    float floored = std::floor(scaled);
    if (floored != floored)
        return 0;
    if (floored >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (floored < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(floored);
}

} // namespace detail

// The spatial index in which a scene keeps its entities by bounding sphere: a
// stack of sparse uniform grids (layers) whose cell size doubles from layer to
// layer, one staggered layer whose cell faces lie between those of the regular
// layers, and a plain list for values that fit no cell. Every cell of a layer with
// a coarser layer above it is linked into the coarser cell that contains its
// centre. The grid holds no lock: its owner serialises changes and queries.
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
        std::unordered_map<glm::ivec3, Cell, detail::CellCoordinateHash> cells;
        std::unordered_map<T, glm::ivec3> valueCells;

        Layer(const glm::vec3& origin, float cellSize)
            : origin(origin), cellSize(cellSize), inverseCellSize(1.0f / cellSize)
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
    };

    // The regular layers, finest first; filled once, never resized (cells and
    // layers are referred to by address).
    std::vector<Layer> layers;
    Layer staggeredLayer;
    std::vector<Entry> looseEntries;
    std::unordered_set<T> looseValues;

    // The scene's grid: six regular layers of 150 to 4800 units at the origin and
    // a staggered layer of 1200 units (one eighth of twice the coarsest size) whose
    // origin lies half a cell off, so its faces lie between those of every regular layer.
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
    }

    // Copies would keep pointers into the original; moving keeps every address.
    HierarchicalGrid(const HierarchicalGrid&) = delete;
    HierarchicalGrid& operator=(const HierarchicalGrid&) = delete;
    HierarchicalGrid(HierarchicalGrid&&) = default;
    HierarchicalGrid& operator=(HierarchicalGrid&&) = default;
};
