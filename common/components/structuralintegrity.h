#pragma once

#include "common/components/energyconsumer.h"

#include <cstdint>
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

private:
    std::vector<int32_t> protectedBlocks;
};

} // namespace cp
