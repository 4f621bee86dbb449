#pragma once

#include "common/components/energyconsumer.h"

#include <string>

namespace cp
{

// The turning rates of a craft's gyro blocks, which the rotator adds to the
// thrusters' (scaled by the energy factor). No update of its own.
class Gyros : public EnergyConsumer
{
public:
    static constexpr int Type = 309;
    static constexpr int Slot = 58;
    static_assert(Slot == TypeToSlot(Type));

    explicit Gyros(Entity* entity);

    BaseComponent* clone() const override;

    // planEnergy.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    // Turning rates about up, right and look.
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    // Energy drain of the plan's gyro blocks, watts.
    double planEnergy = 0.0;
};

} // namespace cp
