#pragma once

#include "common/util/math/color.h"
#include "common/world/items/shot.h"

// A shot that flies at a velocity for a time and may home in on a target.
class Projectile : public Shot
{
public:
    bool isProjectile() const override { return true; }
    bool isBeam() const override { return false; }

    // The shot part, then target, time, max time, velocity, shape, size,
    // colour and step.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void toTable(const DataRow& row) const override;
    void fromTable(const DataRow& row) override;

    ut::uuid target;
    float time = 0.0f;
    float maxTime = 0.0f;
    float velocity = 0.0f;
    int32_t shape = 0;
    float size = 0.0f;
    Color color;
    // The distance moved in the last update.
    float step = 0.0f;
    bool exploding = false;
};
