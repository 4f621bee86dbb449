#pragma once

#include "common/components/energyconsumer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cp
{

// The integrity fields of a craft: the blocks they cover, each protected as
// far as the energy system supplies the fields.
class StructuralIntegrity : public EnergyConsumer
{
public:
    static constexpr int Type = 308;
    static constexpr int Slot = 57;
    static_assert(Slot == TypeToSlot(Type));

    explicit StructuralIntegrity(Entity* entity);

    // Sorted, without duplicates.
    const std::vector<int32_t>& getProtectedBlocks() const { return protectedBlocks; }
    void setProtectedBlocks(std::vector<int32_t> indices);
    // Draws from the calling thread's generator with the energy factor as
    // probability (on every call), then looks the index up.
    bool protectsBlock(int32_t index) const;

    StructuralIntegrity* clone() const override;

    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

private:
    std::vector<int32_t> protectedBlocks;
    // Energy drain of the plan's integrity field generators, watts.
    double requiredEnergy = 0.0;
};

} // namespace cp
