#pragma once

#include "common/util/math/color.h"
#include "common/world/items/shot.h"

// A shot that reaches its full length at once.
class Beam : public Shot
{
public:
    bool isProjectile() const override { return false; }
    bool isBeam() const override { return true; }

    // The shot part, then length, updated once, shape, size, width, aura
    // width, animation speed and acceleration, outer and inner colour.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void toTable(const DataRow& row) const override;
    void fromTable(const DataRow& row) override;

    float length = 0.0f;
    bool updatedOnce = false;
    int32_t shape = 0;
    float size = 0.0f;
    float width = 0.0f;
    float auraWidth = 0.0f;
    float animationSpeed = 0.0f;
    float animationAcceleration = 0.0f;
    Color outerColor;
    Color innerColor;
};
