#pragma once

#include "common/entity/entity.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/iscene.h"
#include "common/entity/references.h"
#include "common/util/math/sphere.h"
#include "common/util/uuid.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"
#include "common/world/rules/coordinates.h"

#include <boost/container/flat_set.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

namespace test
{

// A scene for tests: the sets of its passes, deferred updates on a clock that
// only advance() moves, the scene-kind flags and the async switch, logs of
// wake-ups, sleeps, deletions and faction updates, the shot set, the
// component lists, the entities by index with their entity-added and -removed
// listeners, the entities it creates, and spheres that tests give entities in place of a spatial grid.
// Passes walk snapshots of their sets, like the real scene.
class FakeScene : public IScene
{
public:
    using ComponentSet = boost::container::flat_set<cp::BaseComponent*>;

    std::recursive_mutex& getMutex() override { return mutex; }

    void registerUpdate(cp::BaseComponent* component) override { updated.insert(component); }
    void unregisterUpdate(cp::BaseComponent* component) override { updated.erase(component); }
    void registerAwakeUpdate(cp::BaseComponent* component) override { awakeUpdated.insert(component); }
    void unregisterAwakeUpdate(cp::BaseComponent* component) override { awakeUpdated.erase(component); }
    void registerFrameEnd(cp::BaseComponent* component) override { frameEnd.insert(component); }
    void unregisterFrameEnd(cp::BaseComponent* component) override { frameEnd.erase(component); }
    void registerPausedUpdate(cp::BaseComponent* component) override { pausedUpdated.insert(component); }
    void unregisterPausedUpdate(cp::BaseComponent* component) override { pausedUpdated.erase(component); }
    void registerAsyncWork(cp::BaseComponent* component) override { asyncWork.insert(component); }
    void unregisterAsyncWork(cp::BaseComponent* component) override { asyncWork.erase(component); }
    void scheduleUpdate(cp::BaseComponent* component, double delay) override;

    bool asyncWorkEnabled() const override { return asyncEnabled; }
    bool isOnClient() const override { return onClient; }
    bool isServerSector() const override { return serverSector; }

    void wakeUp(Entity* entity) override { woken.push_back(entity); }
    void putToSleep(Entity* entity) override { putAsleep.push_back(entity); }
    void addShotIntersection(IShotIntersection* intersection) override { shotIntersections.insert(intersection); }
    void removeShotIntersection(IShotIntersection* intersection) override { shotIntersections.erase(intersection); }
    void setForDeletion(Entity* entity, int reason) override { deletions.emplace_back(entity, reason); }
    // Logs the entity and files it under its current faction.
    void updateEntityFaction(Entity* entity) override;
    IGameContext* getGameContext() const override { return gameContext; }

    Entity* getEntity(const ut::uuid& index) const override;
    // Tests each entity that has an entry in `spheres`.
    std::vector<Entity*> getEntitiesInSphere(const Sphere& sphere) const override;
    void addEntityAddedListener(cp::BaseComponent* component) override;
    void addEntityRemovedListener(cp::BaseComponent* component) override;

    // Enters every component of the entity in its list and the entity under
    // its index and faction, gives it a reference sentinel, sets the entity's
    // scene, then tells the entity-added listeners. The reverse takes the
    // entity and its components out of every set, releases its sentinel,
    // tells the entity-removed listeners and clears the entity's scene.
    // Neither initialises.
    void addEntity(Entity& entity);
    void removeEntity(Entity& entity);

    // Moves the clock and runs each deferred update that became due, in due
    // order, taking it off the queue first.
    void advance(double seconds);
    // The update pass over a snapshot of the update set.
    void runUpdatePass(float timeStep);
    // The background-work pass over a snapshot of its set.
    void runAsyncWorkPass();

    std::recursive_mutex mutex;
    bool asyncEnabled = true;
    bool onClient = false;
    bool serverSector = false;
    IGameContext* gameContext = nullptr;
    double time = 0.0;

    ComponentSet updated;
    ComponentSet awakeUpdated;
    ComponentSet frameEnd;
    ComponentSet pausedUpdated;
    ComponentSet asyncWork;
    boost::container::flat_set<IShotIntersection*> shotIntersections;
    std::vector<Entity*> woken;
    std::vector<Entity*> putAsleep;
    std::vector<std::pair<Entity*, int>> deletions;
    std::vector<Entity*> factionUpdates;
    std::map<ut::uuid, Entity*> entities;
    ComponentSet entityAddedListeners;
    ComponentSet entityRemovedListeners;
    // An entity's sphere in the world, as the grid would hold it.
    std::map<const Entity*, Sphere> spheres;

private:
    struct Deferred
    {
        double dueTime;
        double scheduledAt;
        cp::BaseComponent* component;
        bool operator>(const Deferred& other) const { return dueTime > other.dueTime; }
    };
    std::priority_queue<Deferred, std::vector<Deferred>, std::greater<>> deferred;
    ComponentSet inScene;

public:
    Coordinates getSectorCoordinates() const override { return sectorCoordinates; }
    Coordinates sectorCoordinates;
    // Shots made through the scene, in creation order.
    Projectile* createProjectile() override { return keep(std::make_unique<Projectile>()); }
    Beam* createBeam() override { return keep(std::make_unique<Beam>()); }
    std::vector<std::unique_ptr<Shot>> shots;

    bool isEntityMarked(const Entity* entity) const override { return markedEntities.contains(entity); }
    std::vector<ut::uuid> getAttackers(const ut::uuid& index) const override;
    // Walk the entities added to the scene.
    std::vector<Entity*> getEntitiesByType(int entityType) const override;
    std::vector<Entity*> getEntitiesByComponent(int componentType) const override;

    boost::container::flat_set<const Entity*> markedEntities;
    // Attacked entity's index to its attackers' indexes.
    std::map<ut::uuid, std::vector<ut::uuid>> attackers;

    // Takes the descriptor's components over into a new entity with a random
    // index, added and told it was added; kept in `created`.
    Entity* createEntity(EntityDescriptor&& descriptor) override;

private:
    template <class T>
    T* keep(std::unique_ptr<T> shot)
    {
        T* raw = shot.get();
        shots.push_back(std::move(shot));
        return raw;
    }

public:
    // Enemies and ally indexes as the tests set them, by faction.
    const boost::container::flat_set<Entity*>& getEnemies(int factionIndex) const override;
    const boost::container::flat_set<ut::uuid>& getAllyIds(int factionIndex) const override;
    // Kept by addEntity, removeEntity and updateEntityFaction.
    const boost::container::flat_set<Entity*>& getEntitiesByFaction(int factionIndex) const override;
    bool isEntityOfFaction(int factionIndex, const ut::uuid& index) const override;
    bool containsEntity(const Entity* entity) const override;
    // Whether setForDeletion was asked for the entity.
    bool isSetForDeletion(const Entity* entity) const override;
    // Records the descriptor's kind of entity as a new entity owned by the
    // scene: clones of its components, a random index, initialised, added.
    Entity* createEntity(const EntityDescriptor& descriptor) override;
    EntityReference getEntityReference(const ut::uuid& index) const override;

    std::map<int, boost::container::flat_set<Entity*>> enemies;
    std::map<int, boost::container::flat_set<ut::uuid>> allyIds;
    // The entities made by createEntity, in creation order.
    std::vector<std::unique_ptr<Entity>> created;

private:
    void enterLists(Entity& entity);
    void tellEntityAdded(Entity& entity);
    void fileUnderFaction(Entity& entity);
    void removeFromFactions(const Entity& entity);

    std::map<int, boost::container::flat_set<Entity*>> entitiesByFaction;
    std::map<const Entity*, std::shared_ptr<ReferenceSentinel>> sentinels;

public:
    // Crews, cargo and loot.
    bool isUnattended() const override { return unattended; }
    bool hasPlayers() const override { return playersPresent; }
    float maxLootAttractorRange() const override { return lootRange; }
    void raiseMaxLootAttractorRange(float range) override { lootRange = std::max(lootRange, range); }
    // Over the loot attractors in the component lists.
    void recomputeMaxLootAttractorRange(float range) override;

    bool unattended = false;
    bool playersPresent = false;
    float lootRange = 0.0f;
};

} // namespace test
