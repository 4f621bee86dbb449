#include "common/components/gyros.h"

#include "common/util/localization.h"

namespace cp
{

Gyros::Gyros(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Gyros::clone() const
{
    return new Gyros(*this);
}

double Gyros::getRequiredEnergy() const
{
    return planEnergy;
}

std::string Gyros::getDisplayName() const
{
    return "Gyros"_t;
}

std::string Gyros::getIconPath() const
{
    return "data/textures/icons/gyroscope.png";
}

int Gyros::getDefaultPriority() const
{
    return 5;
}

} // namespace cp
