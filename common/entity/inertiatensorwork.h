#pragma once

#include "common/util/work/workpacket.h"

#include <glm/mat3x3.hpp>

#include <memory>

class BlockStatistics;

namespace cp
{

// Background computation of a plan's inertia tensor about its centre of mass,
// and of the tensor's inverse, from the plan's read-only statistics record
// (its per-block entries). The physics component reads the results once the
// packet is finished and was neither cancelled nor failed.
class InertiaTensorWork : public ut::WorkPacket
{
public:
    explicit InertiaTensorWork(std::shared_ptr<const BlockStatistics> statistics);

    void run() override;
    // Whether run() completed; false for a packet that was cancelled before
    // it ran or whose run threw.
    bool hasResults() const { return computed.load(); }

    std::shared_ptr<const BlockStatistics> statistics;
    // Identity until run() has completed.
    glm::dmat3 tensor{1.0};
    glm::dmat3 inverse{1.0};

private:
    std::atomic<bool> computed{false};
};

// The inertia tensor of the statistics' blocks about their centre of mass.
glm::dmat3 computePlanInertiaTensor(const BlockStatistics& statistics);
// The inverse by cofactors: the adjugate divided by the determinant, with no
// test for a zero determinant.
glm::dmat3 invertByCofactors(const glm::dmat3& m);

} // namespace cp
