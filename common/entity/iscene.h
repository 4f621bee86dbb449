#pragma once

#include "common/entity/componentlistregistry.h"

#include <mutex>
#include <vector>

namespace cp
{
class BaseComponent;
}
class Coordinates;
class Beam;
class Entity;
class EntityDescriptor;

struct EntityReference;
class IGameContext;
class IShotIntersection;
class Projectile;
class Sphere;
namespace ut
{
class uuid;
}

// What entities and components use of the scene they live in: registration for
// its passes, deferred updates, the kind of scene, waking and sleeping, the
// shot set, deletion, faction re-indexing, the game context and the typed
// component lists. The game's scene derives from it.
//
// Components call the registration operations holding the scene's recursive
// mutex (getMutex), also from inside the scene's own passes. Every pass
// therefore walks a snapshot of its set, so a member may register or
// unregister itself or others while the pass runs (a finished background work
// leaves its set during the very pass that polls it); and each deferred update
// is taken off the queue before its update runs, so that the update may ask
// for the next one.
class IScene
{
public:
    virtual ~IScene() = default;

    // The scene lock that guards its entity lists and per-type component sets.
    virtual std::recursive_mutex& getMutex() = 0;

    // The per-frame update pass (`update`).
    virtual void registerUpdate(cp::BaseComponent* component) = 0;
    virtual void unregisterUpdate(cp::BaseComponent* component) = 0;
    // The update pass while the component's entity is awake.
    virtual void registerAwakeUpdate(cp::BaseComponent* component) = 0;
    virtual void unregisterAwakeUpdate(cp::BaseComponent* component) = 0;
    // The frame-end pass (`frameEndUpdate`).
    virtual void registerFrameEnd(cp::BaseComponent* component) = 0;
    virtual void unregisterFrameEnd(cp::BaseComponent* component) = 0;
    // The update pass while the game is paused (`updateWhilePaused`).
    virtual void registerPausedUpdate(cp::BaseComponent* component) = 0;
    virtual void unregisterPausedUpdate(cp::BaseComponent* component) = 0;
    // The background-work pass (`checkAsyncWorkFinished`).
    virtual void registerAsyncWork(cp::BaseComponent* component) = 0;
    virtual void unregisterAsyncWork(cp::BaseComponent* component) = 0;
    // One call of `update`, delay seconds of scene time from now, with the
    // scene time elapsed since the request; dropped when the component has
    // left the scene by then.
    virtual void scheduleUpdate(cp::BaseComponent* component, double delay) = 0;

    // Whether components may run background work on the worker pool; while
    // off they run it on the calling thread.
    virtual bool asyncWorkEnabled() const = 0;
    // Whether this is the client's scene of the current sector.
    virtual bool isOnClient() const = 0;
    // Whether this is one of the server's sectors.
    virtual bool isServerSector() const = 0;

    // The caller holds the scene's mutex.
    virtual void wakeUp(Entity* entity) = 0;
    virtual void putToSleep(Entity* entity) = 0;

    // The set of shot intersections, not owned; the caller holds the scene's mutex.
    virtual void addShotIntersection(IShotIntersection* intersection) = 0;
    virtual void removeShotIntersection(IShotIntersection* intersection) = 0;

    // Sets the entity for deletion when all its components allow it; a
    // repeated request does nothing.
    virtual void setForDeletion(Entity* entity, int reason) = 0;
    // Files the entity under its current owner's faction.
    virtual void updateEntityFaction(Entity* entity) = 0;
    // Not owned; may be null.
    virtual IGameContext* getGameContext() const = 0;

    // The entity of this scene with that index, or null. Links between
    // entities resolve only here, never across scenes.
    virtual Entity* getEntity(const ut::uuid& index) const = 0;
    // A coarse candidate list: the entities whose bounding sphere overlaps the
    // sphere (spheres that only touch do not); callers test exact shapes.
    virtual std::vector<Entity*> getEntitiesInSphere(const Sphere& sphere) const = 0;
    // Components told of every entity added to (onEntityAdded) or removed from
    // (onEntityRemoved) the scene, until their own entity leaves it. Throw
    // std::runtime_error "Only entities inside the scene may register
    // callbacks" when the component's entity is not in this scene. The caller
    // holds the scene's mutex.
    virtual void addEntityAddedListener(cp::BaseComponent* component) = 0;
    virtual void addEntityRemovedListener(cp::BaseComponent* component) = 0;

    // The list of a component type, made on first use; null for a type
    // without a list.
    IComponentList* getComponentList(int type) { return componentLists.getComponentList(type); }
    // The components of one class in the scene, in ascending address order;
    // creates no list.
    template <class T>
    const boost::container::flat_set<T*>& getComponents() const
    {
        return componentLists.getComponents<T>();
    }
    ComponentListRegistry& getComponentLists() { return componentLists; }
    const ComponentListRegistry& getComponentLists() const { return componentLists; }

    // The coordinates of the sector that the scene simulates.
    virtual Coordinates getSectorCoordinates() const = 0;
    // A new shot with every field at its default, kept and owned by the
    // scene. The caller holds the scene's mutex.
    virtual Projectile* createProjectile() = 0;
    virtual Beam* createBeam() = 0;

protected:
    ComponentListRegistry componentLists;

public:
    // Whether the entity is in the scene's set of marked entities.
    virtual bool isEntityMarked(const Entity* entity) const = 0;
    // The indexes of the scene's AI crafts whose ship AI attacks the entity of
    // that index; empty when none.
    virtual std::vector<ut::uuid> getAttackers(const ut::uuid& index) const = 0;
    // The scene's entities of that entity type number.
    virtual std::vector<Entity*> getEntitiesByType(int entityType) const = 0;
    // The scene's entities that hold a component of that type number.
    virtual std::vector<Entity*> getEntitiesByComponent(int componentType) const = 0;

public:
    // Makes an entity of the descriptor (taking its components over) under a
    // fresh random index, adds it to the scene and runs its set-up phases.
    // The caller holds the scene's mutex.
    virtual Entity* createEntity(EntityDescriptor&& descriptor) = 0;

    // Factions, membership and references, as the turrets and their AI ask.
    // The sets are sorted; a faction without an entry gives an empty set.
    // The armed crafts of the factions at war with that faction, as the
    // scene's last enemies pass found them.
    virtual const boost::container::flat_set<Entity*>& getEnemies(int factionIndex) const = 0;
    // The indexes of the turret-carrying crafts of the factions allied with
    // that faction (itself included), as the last allies pass found them.
    virtual const boost::container::flat_set<ut::uuid>& getAllyIds(int factionIndex) const = 0;
    // The entities owned by that faction; 0 gives those without owner.
    virtual const boost::container::flat_set<Entity*>& getEntitiesByFaction(int factionIndex) const = 0;
    virtual bool isEntityOfFaction(int factionIndex, const ut::uuid& index) const = 0;
    // Whether the pointer is in the scene's entity list.
    virtual bool containsEntity(const Entity* entity) const = 0;
    // Whether the scene has set the entity for deletion; such an entity stays
    // in every list until it is removed.
    virtual bool isSetForDeletion(const Entity* entity) const = 0;
    // A new entity of the scene made from clones of the descriptor's
    // components, with a new index, set up and added; not owned.
    virtual Entity* createEntity(const EntityDescriptor& descriptor) = 0;
    // The entity of that index as a reference that expires when the entity
    // leaves the scene; the empty reference for an unknown index.
    virtual EntityReference getEntityReference(const ut::uuid& index) const = 0;
    // Crews, cargo and loot.
    // A server sector without players that runs its weak update.
    virtual bool isUnattended() const = 0;
    // The client's scene always; a server sector while players are in it.
    // The caller holds the scene's mutex.
    virtual bool hasPlayers() const = 0;
    // The largest attraction range of the loot attractors in the scene, the
    // radius of every loot search. Raising keeps the larger value; a
    // recompute with the current maximum takes the largest range of the
    // attractors that remain, and with any other value does nothing.
    virtual float maxLootAttractorRange() const = 0;
    virtual void raiseMaxLootAttractorRange(float range) = 0;
    virtual void recomputeMaxLootAttractorRange(float range) = 0;
};
