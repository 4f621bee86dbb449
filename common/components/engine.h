#pragma once

#include "common/components/energyconsumer.h"

namespace cp
{

// The forward drive of a craft. Its presence lets a craft leave a dock by itself.
class Engine : public EnergyConsumer
{
public:
    static constexpr int Type = 303;
    static constexpr int Slot = 52;
    static_assert(Slot == TypeToSlot(Type));

    explicit Engine(Entity* entity);

    BaseComponent* clone() const override;
};

} // namespace cp
