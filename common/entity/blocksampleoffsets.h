#pragma once

#include <glm/vec3.hpp>

#include <array>

// The eight points that stand for a block when its mass distribution is
// summed: the centres of the box's octants, as offsets in units of the box
// size from its centre. x changes slowest, z fastest, the positive value
// first. Constant-initialised, so it is safe to read during other files'
// static initialisation and from any thread.
inline constexpr std::array<glm::vec3, 8> blockSampleOffsets = {
    glm::vec3(0.25f, 0.25f, 0.25f),   glm::vec3(0.25f, 0.25f, -0.25f),  glm::vec3(0.25f, -0.25f, 0.25f),
    glm::vec3(0.25f, -0.25f, -0.25f), glm::vec3(-0.25f, 0.25f, 0.25f),  glm::vec3(-0.25f, 0.25f, -0.25f),
    glm::vec3(-0.25f, -0.25f, 0.25f), glm::vec3(-0.25f, -0.25f, -0.25f),
};

// Sample point k of a block with that box centre and size.
inline glm::vec3 blockSamplePoint(const glm::vec3& center, const glm::vec3& size, int k)
{
    return blockSampleOffsets[k] * size + center;
}
