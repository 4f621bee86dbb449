#pragma once

#include "common/components/energyconsumer.h"

#include <string>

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

    // 0 for an AI-owned craft, else planEnergy + boostEnergy.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    // Energy drain of the plan's engine blocks, and what the boost adds; watts.
    double planEnergy = 0.0;
    double boostEnergy = 0.0;
};

} // namespace cp
