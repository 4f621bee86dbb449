#include "common/components/energyconsumer.h"

namespace cp
{

EnergyConsumer::EnergyConsumer(Entity* entity, int type, int slot) : BaseComponent(entity, type, slot)
{
}

void EnergyConsumer::setEnergyFactor(float factor)
{
    energyFactor = factor;
}

float EnergyConsumer::getEnergyFactor() const
{
    return energyFactor;
}

} // namespace cp
