#pragma once

#include "common/components/energyconsumer.h"

#include <string>

namespace cp
{

// The manoeuvring power of a craft's thruster blocks: its turning rates about
// the craft's own axes, which the rotator adds to the gyros' (scaled by the
// energy factor). Its presence also lets a craft leave a dock by itself.
class Thrusters : public EnergyConsumer
{
public:
    static constexpr int Type = 304;
    static constexpr int Slot = 53;
    static_assert(Slot == TypeToSlot(Type));

    explicit Thrusters(Entity* entity);

    BaseComponent* clone() const override;

    // planEnergy.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    // Turning rates about up, right and look.
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    // Energy drain of the plan's thruster blocks, watts.
    double planEnergy = 0.0;
};

} // namespace cp
