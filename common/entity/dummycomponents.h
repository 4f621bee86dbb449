#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

// Placeholders that keep the numbers 30000-30005 and their slots: no factory
// makes them and they carry nothing, but each has its list.
template <int Number>
class DummyComponent : public BaseComponent
{
public:
    static constexpr int Type = 30000 + Number;
    static constexpr int Slot = 134 + Number;
    static_assert(Slot == TypeToSlot(Type));

    explicit DummyComponent(Entity* entity) : BaseComponent(entity, Type, Slot) {}

    BaseComponent* clone() const override { return new DummyComponent(*this); }
};

using DummyComponent0 = DummyComponent<0>;
using DummyComponent1 = DummyComponent<1>;
using DummyComponent2 = DummyComponent<2>;
using DummyComponent3 = DummyComponent<3>;
using DummyComponent4 = DummyComponent<4>;
using DummyComponent5 = DummyComponent<5>;

} // namespace cp
