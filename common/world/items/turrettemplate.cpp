#include "common/world/items/turrettemplate.h"

#include "common/components/combat/turret.h"
#include "common/components/combat/weapons.h"
#include "common/components/crew/crew.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"

#include <utility>

TurretTemplate::TurretTemplate()
    : weapons(std::make_shared<cp::Weapons>(nullptr)), crew(std::make_shared<cp::Crew>(nullptr))
{
}

TurretTemplate::TurretTemplate(const Entity& turret)
{
    const cp::Turret* component = turret.getComponent<cp::Turret>();
    size = component->getSize();
    turningSpeed = component->getTurningSpeed();
    automatic = component->isAutomatic();
    coaxial = component->isCoaxial();
    slots = component->getUsedSlots();
    favorite = component->isFavorite();
    trash = component->isTrash();
    weapons.reset(turret.getComponent<cp::Weapons>()->clone());
    crew.reset(turret.getComponent<cp::Crew>()->clone());
}

TurretTemplate::TurretTemplate(const TurretTemplate& other)
    : size(other.size), turningSpeed(other.turningSpeed), automatic(other.automatic), coaxial(other.coaxial),
      slots(other.slots), favorite(other.favorite), trash(other.trash), weapons(other.weapons->clone()),
      crew(other.crew->clone())
{
}

TurretTemplate::TurretTemplate(TurretTemplate&& other) noexcept = default;

TurretTemplate& TurretTemplate::operator=(const TurretTemplate& other)
{
    if (this != &other)
    {
        TurretTemplate copy(other);
        *this = std::move(copy);
        favorite = other.favorite;
        trash = other.trash;
    }
    return *this;
}

TurretTemplate& TurretTemplate::operator=(TurretTemplate&& other) noexcept
{
    size = other.size;
    turningSpeed = other.turningSpeed;
    automatic = other.automatic;
    coaxial = other.coaxial;
    slots = other.slots;
    std::swap(weapons, other.weapons);
    std::swap(crew, other.crew);
    return *this;
}

TurretTemplate::~TurretTemplate() = default;

TurretDescriptor TurretTemplate::makeDescriptor() const
{
    TurretDescriptor descriptor;
    descriptor.removeComponent(cp::Weapons::Type);
    descriptor.addComponent(*weapons);
    descriptor.removeComponent(cp::Crew::Type);
    descriptor.addComponent(*crew);
    cp::Turret* turret = descriptor.getComponent<cp::Turret>();
    turret->setSize(size);
    turret->setTurningSpeed(turningSpeed);
    turret->setAutomatic(automatic);
    turret->setCoaxial(coaxial);
    turret->setUsedSlots(slots);
    turret->setFavorite(favorite);
    turret->setTrash(trash);
    return descriptor;
}
