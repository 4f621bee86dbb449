#pragma once

#include "common/util/math/shapedbox.h"

#include <cstdint>

// The block type of a block after mirroring, given its kind after mirroring: the
// two twisted corners swap, and their block types sit side by side in the type
// table ("TwistedCorner2" right after "TwistedCorner1").
int mirroredBlockTypeIndex(int blockTypeIndex, BlockShape mirroredKind);

namespace detail
{

// Throws std::runtime_error "unknown SAT shape type: <kind>" for a kind outside the nine.
void checkShapeKind(BlockShape kind);

// The corner sign triples (r, u, l) of each shape kind, in the order of every
// geometry list. "Default" and "OrientedBox" have no triples: their corners are
// the box's own.
struct ShapeCorners
{
    std::uint8_t count;
    std::int8_t signs[8][3];
};

// Throws "unknown SAT shape type: <kind>" for a kind outside the nine.
const ShapeCorners& shapeCorners(BlockShape kind);

} // namespace detail
