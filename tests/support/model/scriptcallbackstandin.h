#pragma once

#include "common/entity/basecomponent.h"

namespace test
{

// Number 11 (ScriptCallback) carries nothing yet: this stand-in takes its
// place in the descriptor kinds until the class exists.
class ScriptCallbackStandIn : public cp::BaseComponent
{
public:
    static constexpr int Type = 11;
    static constexpr int Slot = TypeToSlot(Type);

    explicit ScriptCallbackStandIn(Entity* entity) : BaseComponent(entity, Type, Slot) {}
    ScriptCallbackStandIn* clone() const override { return new ScriptCallbackStandIn(*this); }
};

// Registers the stand-in for number 11 unless a class is registered for it.
void registerScriptCallbackStandIn();

} // namespace test
