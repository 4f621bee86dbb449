#pragma once

#include "common/entity/basecomponent.h"

namespace cp
{

// The base of every component that draws power from the craft's energy
// system. The energy system hands back, each frame, the share of the
// requirement it could supply; the consumer and its readers scale their
// effect by it.
class EnergyConsumer : public BaseComponent
{
public:
    EnergyConsumer(Entity* entity, int type, int slot);
    // Keeps the energy factor.
    EnergyConsumer(const EnergyConsumer& other) = default;

    // The share (0 to 1) of the requirement supplied in the energy system's
    // last update; 0 while switched off and before the first update.
    virtual void setEnergyFactor(float factor);
    virtual float getEnergyFactor() const;

private:
    float energyFactor = 0.0f;
};

} // namespace cp
