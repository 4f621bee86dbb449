#include "common/components/engine.h"

namespace cp
{

Engine::Engine(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Engine::clone() const
{
    return new Engine(*this);
}

} // namespace cp
