#include "common/components/thrusters.h"

#include "common/util/localization.h"

namespace cp
{

Thrusters::Thrusters(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Thrusters::clone() const
{
    return new Thrusters(*this);
}

double Thrusters::getRequiredEnergy() const
{
    return planEnergy;
}

std::string Thrusters::getDisplayName() const
{
    return "Thrusters"_t;
}

std::string Thrusters::getIconPath() const
{
    return "data/textures/icons/thrusters.png";
}

int Thrusters::getDefaultPriority() const
{
    return 5;
}

} // namespace cp
