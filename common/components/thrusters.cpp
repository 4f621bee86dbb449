#include "common/components/thrusters.h"

namespace cp
{

Thrusters::Thrusters(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Thrusters::clone() const
{
    return new Thrusters(*this);
}

} // namespace cp
