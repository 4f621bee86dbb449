#include "common/components/gyros.h"

namespace cp
{

Gyros::Gyros(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Gyros::clone() const
{
    return new Gyros(*this);
}

} // namespace cp
