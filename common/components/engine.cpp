#include "common/components/engine.h"

#include "common/entity/entity.h"
#include "common/util/localization.h"

namespace cp
{

Engine::Engine(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

BaseComponent* Engine::clone() const
{
    return new Engine(*this);
}

double Engine::getRequiredEnergy() const
{
    if (getEntity() && getEntity()->isAIOwned())
        return 0.0;
    return planEnergy + boostEnergy;
}

std::string Engine::getDisplayName() const
{
    return "Engine"_t;
}

std::string Engine::getIconPath() const
{
    return "data/textures/icons/engine.png";
}

int Engine::getDefaultPriority() const
{
    return 2;
}

} // namespace cp
