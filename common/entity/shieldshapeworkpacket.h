#pragma once

#include "common/util/math/bsptree.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"
#include "common/util/work/workpacket.h"

#include <memory>
#include <vector>

namespace cp
{

// Background work of the shield component: the boxes that make up the
// shield's shape (one for each tree node directly above a non-empty leaf,
// grown by 1 on every side, or one box around the whole plan without such
// nodes), a tree over them, their bounds and bounding sphere. Inputs are
// taken at construction; the outputs are read once the packet is finished.
class ShieldShapeWorkPacket : public ut::WorkPacket
{
public:
    // source may be empty.
    ShieldShapeWorkPacket(const ShapedBox& planBounds, std::shared_ptr<const ::BspTree<int>> source);

    void run() override;

    // Inputs.
    ShapedBox planBounds;
    std::shared_ptr<const ::BspTree<int>> sourceTree;
    // Outputs.
    std::shared_ptr<::BspTree<int>> tree;
    std::vector<ShapedBox> boxes;
    ShapedBox bounds;
    Sphere sphere;
};

} // namespace cp
