#include "tests/support/model/fakescene.h"

#include "common/components/combat/shotintersection.h"
#include "common/components/crew/lootattractor.h"
#include "common/entity/entity.h"
#include "common/entity/entitydescriptor.h"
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
    enterLists(entity);
    entity.setScene(this);
    tellEntityAdded(entity);
}

void FakeScene::enterLists(Entity& entity)
{
    for (cp::BaseComponent* component : entity.getComponents())
    {
        componentLists.add(component);
        inScene.insert(component);
    }
    entities[entity.getIndex()] = &entity;
    sentinels[&entity] = std::make_shared<ReferenceSentinel>();
    fileUnderFaction(entity);
}

void FakeScene::tellEntityAdded(Entity& entity)
{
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
    if (auto* shot = entity.findComponent<cp::ShotIntersection>())
        shotIntersections.erase(shot);
    sentinels.erase(&entity);
    removeFromFactions(entity);
    const ComponentSet listeners = entityRemovedListeners;
    for (cp::BaseComponent* listener : listeners)
        listener->onEntityRemoved(entity);
    entity.setScene(nullptr);
}

Entity* FakeScene::createEntity(EntityDescriptor&& descriptor)
{
    auto entity = std::make_unique<Entity>(this);
    descriptor.index = ut::uuid::random();
    entity->takeOverDescriptor(std::move(descriptor));
    addEntity(*entity);
    entity->onAddedToScene();
    created.push_back(std::move(entity));
    return created.back().get();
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

void FakeScene::updateEntityFaction(Entity* entity)
{
    factionUpdates.push_back(entity);
    if (sentinels.contains(entity))
    {
        removeFromFactions(*entity);
        fileUnderFaction(*entity);
    }
}

void FakeScene::fileUnderFaction(Entity& entity)
{
    entitiesByFaction[entity.getFactionIndex()].insert(&entity);
}

void FakeScene::removeFromFactions(const Entity& entity)
{
    for (auto& [faction, members] : entitiesByFaction)
        members.erase(const_cast<Entity*>(&entity));
}

namespace
{

template <class Map>
const typename Map::mapped_type& entryOrEmpty(const Map& map, int key)
{
    static const typename Map::mapped_type none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

} // namespace

const boost::container::flat_set<Entity*>& FakeScene::getEnemies(int factionIndex) const
{
    return entryOrEmpty(enemies, factionIndex);
}

const boost::container::flat_set<ut::uuid>& FakeScene::getAllyIds(int factionIndex) const
{
    return entryOrEmpty(allyIds, factionIndex);
}

const boost::container::flat_set<Entity*>& FakeScene::getEntitiesByFaction(int factionIndex) const
{
    return entryOrEmpty(entitiesByFaction, factionIndex);
}

bool FakeScene::isEntityOfFaction(int factionIndex, const ut::uuid& index) const
{
    const Entity* entity = getEntity(index);
    return entity && getEntitiesByFaction(factionIndex).contains(const_cast<Entity*>(entity));
}

bool FakeScene::containsEntity(const Entity* entity) const
{
    return sentinels.contains(entity);
}

bool FakeScene::isSetForDeletion(const Entity* entity) const
{
    for (const auto& [deleted, reason] : deletions)
    {
        if (deleted == entity)
            return true;
    }
    return false;
}

Entity* FakeScene::createEntity(const EntityDescriptor& descriptor)
{
    // Bound to the scene before its set-up, as the scene's own entities are.
    EntityDescriptor copy(descriptor);
    copy.index = ut::uuid::random();
    auto entity = std::make_unique<Entity>(this);
    entity->assignFromDescriptor(copy);
    enterLists(*entity);
    tellEntityAdded(*entity);
    entity->onAddedToScene();
    created.push_back(std::move(entity));
    return created.back().get();
}

EntityReference FakeScene::getEntityReference(const ut::uuid& index) const
{
    Entity* entity = getEntity(index);
    const auto found = sentinels.find(entity);
    if (!entity || found == sentinels.end())
        return EntityReference();
    return EntityReference(found->second, entity, entity->getIndex());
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
