#include "client/ui/areawork.h"

#include <algorithm>

namespace
{

// Colour::toByte(0.75f): the alpha of a corner towards passable space.
constexpr uint8_t fadedAlpha = 191;

void searchAround(const Coordinates& centre, const PassableQuery& passable, RiftCells& cells)
{
    const int galaxyMin = getMinCoordinate();
    const int galaxyMax = getMaxCoordinate();
    const int radius = riftSearchRadius;
    const float maxSquared = float(radius * radius);
    for (int cx = std::max(centre.x - radius, galaxyMin); cx <= std::min(centre.x + radius, galaxyMax); ++cx)
    {
        for (int cy = std::max(centre.y - radius, galaxyMin); cy <= std::min(centre.y + radius, galaxyMax); ++cy)
        {
            const Coordinates cell(cx, cy);
            if (cells.count(cell))
                continue;
            const float dx = float(cx - centre.x);
            const float dy = float(cy - centre.y);
            if (dx * dx + dy * dy > maxSquared)
                continue;
            if (passable(cell))
                continue;
            RiftCell& sides = cells[cell];
            // The value constructor clamps: an edge cell asks for itself.
            sides.north = passable(Coordinates(cx, cy + 1));
            sides.south = passable(Coordinates(cx, cy - 1));
            sides.west = passable(Coordinates(cx - 1, cy));
            sides.east = passable(Coordinates(cx + 1, cy));
        }
    }
}

} // namespace

RiftCells findRiftCells(const std::vector<Coordinates>& centres, const PassableQuery& passable)
{
    RiftCells cells;
    for (const Coordinates& centre : centres)
        searchAround(centre, passable, cells);
    return cells;
}

RiftLayout layoutRiftCells(const RiftCells& cells)
{
    RiftLayout layout;
    layout.points.reserve(cells.size());
    layout.cornerAlphas.reserve(cells.size());
    for (const auto& [cell, sides] : cells)
    {
        layout.points.emplace_back(float(cell.x) / 10.0f, float(cell.y) / 10.0f);
        std::array<uint8_t, 4> alphas{255, 255, 255, 255};
        auto fade = [&](bool side, int a, int b) {
            if (side)
                alphas[a] = alphas[b] = fadedAlpha;
        };
        fade(sides.south, 0, 1);
        fade(sides.east, 1, 2);
        fade(sides.north, 2, 3);
        fade(sides.west, 0, 3);
        layout.cornerAlphas.push_back(alphas);
    }
    return layout;
}
