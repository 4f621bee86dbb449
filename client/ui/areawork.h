#pragma once

#include "common/world/rules/coordinates.h"

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The galaxy map's rift search: the impassable sectors (rift cells) near known
// sectors, and the overlay quads drawn for them.

// Which sides of a rift cell border passable space: north (x, y + 1), south
// (x, y - 1), west (x - 1, y), east (x + 1, y).
struct RiftCell
{
    bool north = false;
    bool south = false;
    bool west = false;
    bool east = false;

    bool operator==(const RiftCell&) const = default;
};

// The rift cells found, one entry per cell, in sector order.
using RiftCells = std::map<Coordinates, RiftCell>;

// Whether a sector can be passed. May throw; the search then ends with it.
using PassableQuery = std::function<bool(const Coordinates& sector)>;

// The overlay of the cells, in cell order: each cell's centre on the map (one
// sector per tenth of a map unit) and the alpha bytes of its quad's corners
// (-,-), (+,-), (+,+), (-,+) in (x, z). The quad is yellow (red 1, green 1,
// blue 0), lies in the plane y = 0, is riftQuadSize wide on each axis and is
// centred on (point.x, 0, point.y).
struct RiftLayout
{
    std::vector<glm::vec2> points;
    std::vector<std::array<uint8_t, 4>> cornerAlphas;
};

inline constexpr int riftSearchRadius = 15;
inline constexpr float riftQuadSize = 0.105f;

// Every impassable sector within riftSearchRadius sectors of a centre and
// inside the galaxy, each asked once per centre until found; the sides of a
// found cell are asked with the neighbour clamped into the galaxy (so an edge
// cell asks for itself).
RiftCells findRiftCells(const std::vector<Coordinates>& centres, const PassableQuery& passable);

// Corners on a side that borders passable space fade to alpha 191, the others stay 255.
RiftLayout layoutRiftCells(const RiftCells& cells);
