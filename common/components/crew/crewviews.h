#pragma once

#include "common/world/items/material.h"

#include <cstdint>

namespace cp
{

// What the turrets read of an asteroid's or wreckage's mineable material
// (type 400): the material with the largest amount, and whether it shows
// without a deep scan. The mineable material component implements it.
class MineableMaterialView
{
public:
    virtual Material getMaterial() const = 0;
    virtual bool isObviouslyMineable() const = 0;

protected:
    ~MineableMaterialView() = default;
};

// What the turrets read of a craft's boarding (type 228): the faction of the
// boarders on it, 0 without.
class BoardingView
{
public:
    virtual int32_t getBoardingFaction() const = 0;

protected:
    ~BoardingView() = default;
};

} // namespace cp
