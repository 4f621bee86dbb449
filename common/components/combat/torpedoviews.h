#pragma once

#include "common/util/uuid.h"

namespace cp
{

// What the turrets read of a torpedo's AI (type 505): the entity it flies at,
// nil for none. The torpedo AI implements it; turrets find it by type number.
class TorpedoAIView
{
public:
    virtual ut::uuid getTarget() const = 0;

protected:
    ~TorpedoAIView() = default;
};

// What the turrets read of a torpedo (type 506): the craft that launched it.
class TorpedoView
{
public:
    virtual ut::uuid getShootingCraft() const = 0;

protected:
    ~TorpedoView() = default;
};

} // namespace cp
