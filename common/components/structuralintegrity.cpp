#include "common/components/structuralintegrity.h"

#include "common/util/localization.h"
#include "common/util/random.h"

#include <algorithm>

namespace cp
{

StructuralIntegrity::StructuralIntegrity(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

void StructuralIntegrity::setProtectedBlocks(std::vector<int32_t> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    protectedBlocks = std::move(indices);
}

bool StructuralIntegrity::protectsBlock(int32_t index) const
{
    if (!ut::random().test(getEnergyFactor()))
        return false;
    return std::binary_search(protectedBlocks.begin(), protectedBlocks.end(), index);
}

StructuralIntegrity* StructuralIntegrity::clone() const
{
    return new StructuralIntegrity(*this);
}

double StructuralIntegrity::getRequiredEnergy() const
{
    return requiredEnergy;
}

std::string StructuralIntegrity::getDisplayName() const
{
    return "Integrity"_t;
}

std::string StructuralIntegrity::getIconPath() const
{
    return "data/textures/icons/integrity.png";
}

int StructuralIntegrity::getDefaultPriority() const
{
    return 3;
}

} // namespace cp
