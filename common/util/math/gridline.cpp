#include "common/util/math/gridline.h"

#include <cmath>

namespace
{

// Keeps every cell index of the walk, which reaches at most |end - start| + 2
// cells past the start, inside 32-bit integers.
const float maxCoordinate = 536870912.0f; // 2^29

bool walkable(const glm::vec3& p)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(p[i]) < maxCoordinate))
            return false;
    return true;
}

} // namespace

void gridCellsOnLine(const glm::vec3& start, const glm::vec3& end, std::vector<glm::ivec3>& cells)
{
    if (!walkable(start) || !walkable(end))
        return;

    const glm::vec3 delta = end - start;
    glm::ivec3 step, cell;
    glm::vec3 fraction;
    for (int i = 0; i < 3; ++i)
    {
        step[i] = delta[i] > 0.0f ? 1 : -1;
        const float floored = std::floor(start[i]);
        cell[i] = static_cast<int>(floored);
        fraction[i] = std::abs(start[i] - floored);
        if (delta[i] < 0.0f)
            fraction[i] = 1.0f - fraction[i];
    }
    cells.push_back(cell);

    const glm::vec3 length(std::abs(delta.x), std::abs(delta.y), std::abs(delta.z));
    int m, a, b;
    if (length.x > length.y && length.x > length.z)
        m = 0, a = 1, b = 2;
    else if (length.y > length.z)
        m = 1, a = 0, b = 2;
    else
        m = 2, a = 1, b = 0;
    // A zero-length segment makes these NaN, and no minor step is taken.
    const float slopeA = length[a] / length[m];
    const float slopeB = length[b] / length[m];
    float fa = fraction[a], fb = fraction[b];

    const int steps = static_cast<int>(length[m]) + 2;
    for (int i = 0; i < steps; ++i)
    {
        if (i == 0)
        {
            fa += (1.0f - fraction[m]) * slopeA;
            fb += (1.0f - fraction[m]) * slopeB;
        }
        cells.push_back(cell);
        if (fa >= 1.0f)
        {
            fa -= 1.0f;
            if (fb >= 1.0f)
            {
                fb -= 1.0f;
                glm::ivec3 both = cell, onB = cell, onA = cell;
                both[a] += step[a];
                both[b] += step[b];
                onB[b] += step[b];
                onA[a] += step[a];
                cells.push_back(both);
                cells.push_back(onB);
                cells.push_back(onA);
                cell = both;
            }
            else
            {
                cell[a] += step[a];
                cells.push_back(cell);
            }
        }
        else if (fb >= 1.0f)
        {
            fb -= 1.0f;
            cell[b] += step[b];
            cells.push_back(cell);
        }
        cell[m] += step[m];
        fa += slopeA;
        fb += slopeB;
    }
    cells.push_back(cell);
}
