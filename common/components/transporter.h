#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

// A craft's transporter: the distance over which it counts as docked to a
// station without flying into a dock. 0 means no working transporter.
class Transporter : public BaseComponent
{
public:
    static constexpr int Type = 227;
    static constexpr int Slot = 45;
    static_assert(Slot == TypeToSlot(Type));

    explicit Transporter(Entity* entity);

    BaseComponent* clone() const override;

    // World units; 0 unless the plan holds transporter blocks.
    float range = 0.0f;
};

} // namespace cp
