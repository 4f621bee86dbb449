#pragma once

#include "common/util/random.h"

#include <glm/vec3.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

// Particles that stay put in the world while a cubic window of cells moves
// with the camera: every cell that enters the window gets on average density
// particles at random places inside it. Users choose the centre cell, drop the
// particles that left the window and fill the cells that entered it; they make
// each particle through makeParticle. Used by one thread at a time.
template <typename T>
class SurroundingParticles
{
public:
    virtual ~SurroundingParticles() = default;

    // Fills the cell at index (each component 0 to size - 1) of the window,
    // appending to particles; draws from the calling thread's engine.
    void fillCell(const glm::ivec3& index);

    // Mean number of particles per cell.
    float density;
    // Edge length of a cell; cell w covers w·cellSize to w·cellSize + cellSize.
    float cellSize;
    // The window reaches radius cells from its centre on every side.
    int32_t radius;
    // Cells per axis of the window, 2·radius + 1.
    int32_t size;
    // The window's centre cell; INT_MAX on every axis before the first window.
    glm::ivec3 center;
    std::vector<T> particles;

protected:
    SurroundingParticles(float density, float cellSize, int32_t radius)
        : density(density), cellSize(cellSize), radius(radius), size(2 * radius + 1), center(INT32_MAX)
    {
    }

    // The particle for a position inside a cell.
    virtual T makeParticle(const glm::vec3& position) = 0;
};

template <typename T>
void SurroundingParticles<T>::fillCell(const glm::ivec3& index)
{
    glm::vec3 lower;
    for (int a = 0; a < 3; ++a)
    {
        // Wrapping 32-bit arithmetic, as the window's cell coordinates wrap.
        const auto world = static_cast<int32_t>(static_cast<uint32_t>(index[a]) + static_cast<uint32_t>(center[a]) -
                                                static_cast<uint32_t>(radius));
        lower[a] = cellSize * static_cast<float>(world);
    }
    const glm::vec3 upper = lower + cellSize;

    // floor(density) particles, and one more with the fraction as probability;
    // the test always draws. A density outside the int range makes none.
    const double whole = std::floor(static_cast<double>(density));
    const int32_t k = whole >= INT32_MIN && whole <= INT32_MAX ? static_cast<int32_t>(whole) : 0;
    const float fraction = density - static_cast<float>(k);
    Random& random = ut::random();
    const int64_t n = int64_t(k) + (random.test(fraction) ? 1 : 0);
    for (int64_t i = 0; i < n; ++i)
        particles.push_back(makeParticle(random.getVector(lower, upper)));
}
