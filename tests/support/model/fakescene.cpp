#include "tests/support/model/fakescene.h"

#include "common/components/crew/lootattractor.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"

#include <stdexcept>

namespace test
{

void FakeScene::scheduleUpdate(cp::BaseComponent* component, double delay)
{
    deferred.push({time + delay, time, component});
}

Entity* FakeScene::getEntity(const ut::uuid& index) const
{
    const auto found = entities.find(index);
    return found == entities.end() ? nullptr : found->second;
}

std::vector<Entity*> FakeScene::getEntitiesInSphere(const Sphere& sphere) const
{
    std::vector<Entity*> result;
    for (const auto& [index, entity] : entities)
    {
        const auto found = spheres.find(entity);
        if (found != spheres.end() && found->second.intersects(sphere))
            result.push_back(entity);
    }
    return result;
}

namespace
{

void requireEntityInScene(const cp::BaseComponent* component, const IScene* scene)
{
    if (!component->getEntity() || component->getEntity()->getScene() != scene)
        throw std::runtime_error("Only entities inside the scene may register callbacks");
}

} // namespace

void FakeScene::addEntityAddedListener(cp::BaseComponent* component)
{
    requireEntityInScene(component, this);
    entityAddedListeners.insert(component);
}

void FakeScene::addEntityRemovedListener(cp::BaseComponent* component)
{
    requireEntityInScene(component, this);
    entityRemovedListeners.insert(component);
}

void FakeScene::addEntity(Entity& entity)
{
    for (cp::BaseComponent* component : entity.getComponents())
    {
        componentLists.add(component);
        inScene.insert(component);
    }
    entities[entity.getIndex()] = &entity;
    entity.setScene(this);
    const ComponentSet listeners = entityAddedListeners;
    for (cp::BaseComponent* listener : listeners)
        listener->onEntityAdded(entity);
}

void FakeScene::removeEntity(Entity& entity)
{
    for (cp::BaseComponent* component : entity.getComponents())
    {
        componentLists.remove(component);
        inScene.erase(component);
        updated.erase(component);
        awakeUpdated.erase(component);
        frameEnd.erase(component);
        pausedUpdated.erase(component);
        asyncWork.erase(component);
        entityAddedListeners.erase(component);
        entityRemovedListeners.erase(component);
    }
    const auto found = entities.find(entity.getIndex());
    if (found != entities.end() && found->second == &entity)
        entities.erase(found);
    spheres.erase(&entity);
    const ComponentSet listeners = entityRemovedListeners;
    for (cp::BaseComponent* listener : listeners)
        listener->onEntityRemoved(entity);
    entity.setScene(nullptr);
}

void FakeScene::advance(double seconds)
{
    time += seconds;
    while (!deferred.empty() && deferred.top().dueTime <= time)
    {
        const Deferred due = deferred.top();
        deferred.pop();
        if (inScene.contains(due.component))
            due.component->update(static_cast<float>(time - due.scheduledAt));
    }
}

void FakeScene::runUpdatePass(float timeStep)
{
    const ComponentSet snapshot = updated;
    for (cp::BaseComponent* component : snapshot)
        component->update(timeStep);
}

void FakeScene::runAsyncWorkPass()
{
    const ComponentSet snapshot = asyncWork;
    for (cp::BaseComponent* component : snapshot)
        component->checkAsyncWorkFinished();
}

std::vector<ut::uuid> FakeScene::getAttackers(const ut::uuid& index) const
{
    const auto found = attackers.find(index);
    return found == attackers.end() ? std::vector<ut::uuid>() : found->second;
}

std::vector<Entity*> FakeScene::getEntitiesByType(int entityType) const
{
    std::vector<Entity*> result;
    for (const auto& [index, entity] : entities)
    {
        const auto* type = entity->findComponent<cp::EntityType>();
        if (type && type->getEntityType() == entityType)
            result.push_back(entity);
    }
    return result;
}

std::vector<Entity*> FakeScene::getEntitiesByComponent(int componentType) const
{
    std::vector<Entity*> result;
    for (const auto& [index, entity] : entities)
    {
        if (entity->findComponent(componentType))
            result.push_back(entity);
    }
    return result;
}

} // namespace test

namespace test
{

void FakeScene::recomputeMaxLootAttractorRange(float range)
{
    if (range != lootRange)
        return;
    lootRange = 0.0f;
    for (const cp::LootAttractor* attractor : getComponents<cp::LootAttractor>())
        lootRange = std::max(lootRange, attractor->getRange());
}

} // namespace test
