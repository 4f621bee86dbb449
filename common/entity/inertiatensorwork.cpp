#include "common/entity/inertiatensorwork.h"

#include "common/entity/blockstatistics.h"

#include <utility>

namespace cp
{

InertiaTensorWork::InertiaTensorWork(std::shared_ptr<const BlockStatistics> statistics)
    : statistics(std::move(statistics))
{
}

void InertiaTensorWork::run()
{
    if (!statistics)
        return;
    tensor = computePlanInertiaTensor(*statistics);
    inverse = invertByCofactors(tensor);
    computed = true;
}

glm::dmat3 computePlanInertiaTensor(const BlockStatistics& statistics)
{
    return BlockStatistics::computeInertiaTensor(statistics.blocks, statistics.centerOfMass);
}

glm::dmat3 invertByCofactors(const glm::dmat3& m)
{
    // a(r, c) is row r, column c (glm stores columns).
    auto a = [&m](int r, int c) { return m[c][r]; };
    auto cofactor = [&a](int r, int c)
    {
        const int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
        const int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
        const double minor = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        return (r + c) % 2 == 0 ? minor : -minor;
    };
    // Expanded along the first column.
    const double determinant = a(0, 0) * cofactor(0, 0) + a(1, 0) * cofactor(1, 0) + a(2, 0) * cofactor(2, 0);
    glm::dmat3 inverse(0.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse[c][r] = cofactor(c, r) / determinant; // the adjugate is the transposed cofactor matrix
    return inverse;
}

} // namespace cp
