#include "common/components/combat/recoilapplyer.h"

#include "common/components/spatial/parententity.h"
#include "common/components/spatial/physics.h"
#include "common/entity/entity.h"
#include "common/world/items/shot.h"

#include <mutex>

namespace cp
{

RecoilApplyer::RecoilApplyer(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

void RecoilApplyer::connect()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    if (entity->findComponent<Physics>() || entity->findComponent<ParentEntity>())
        entity->getComponent<Weapons>()->registerFireCallbackReceiver(this, 0);
}

RecoilApplyer* RecoilApplyer::clone() const
{
    return new RecoilApplyer(nullptr);
}

void RecoilApplyer::onShotFired(Weapons&, Weapon& weapon, Shot& shot)
{
    Entity* entity = getEntity();
    if (!entity || entity->isAIOwned())
        return;
    const auto push = [&](Physics& physics) {
        physics.applyImpulse(entity->getPreciseTranslation(), -shot.direction, double(weapon.recoil));
    };
    if (ParentEntity* link = entity->findComponent<ParentEntity>())
    {
        Entity* parent = link->getParent();
        if (!parent)
            return;
        std::lock_guard<std::mutex> lock(parent->getMutex());
        if (Physics* physics = parent->findComponent<Physics>())
            push(*physics);
        return;
    }
    if (Physics* physics = entity->findComponent<Physics>())
        push(*physics);
}

} // namespace cp
