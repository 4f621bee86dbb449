#pragma once

#include <glm/vec3.hpp>

#include <vector>

// Appends (without clearing) the cells of a unit grid that the segment from
// start to end passes through, in walking order: generously, with the cells
// beside every diagonal step and one or two cells beyond the end, and with
// repeats. Points are in grid units (cell c covers c to c + 1 on each axis).
// Non-finite points, or points beyond ±2^29 grid units, add nothing.
void gridCellsOnLine(const glm::vec3& start, const glm::vec3& end, std::vector<glm::ivec3>& cells);
