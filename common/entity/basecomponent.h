#pragma once

#include "common/data/serializable.h"
#include "common/entity/componenttype.h"

#include <memory>
#include <mutex>

class DataRow;
class DataStream;
class DataTable;
class Entity;
class IScene;
namespace ut
{
class uuid;
class WorkPacket;
} // namespace ut

namespace cp
{

// The base of every component: the entity that holds it, its type number and
// slot, and its network sync state (0 nothing to send, 1 changed, 2 a full
// update pending). Owned by the holder in whose slot it lies and deleted
// through the virtual destructor; a destructor releases only the component's
// own members and tells nobody.
//
// Every concrete class passes its own `Type` and `Slot` constants, declares
// `static_assert(Slot == TypeToSlot(Type))`, and has a constructor from the
// owning `Entity*` (null from the factory, for a descriptor or as a copy).
class BaseComponent : public Serializable
{
public:
    BaseComponent(Entity* entity, int type, int slot);
    // Same type and slot, no entity, sync state 0: a copy is never attached.
    BaseComponent(const BaseComponent& other);
    BaseComponent& operator=(const BaseComponent&) = delete;
    ~BaseComponent() override = default;

    // The component's full state; the default writes and reads nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;

    // Initialisation phase 1: find sibling components and register with them.
    virtual void connect();
    // Phase 3: scene and index are known.
    virtual void initialize();
    // Phase 4, first and second pass.
    virtual void postInitialize();
    virtual void finishInitialization();
    // Phases 5 and 6, once the scene has taken the entity into its lists.
    virtual void onAddedToScene();
    virtual void afterAddedToScene();
    // The entity pointer changed (setEntity).
    virtual void onEntityChanged();
    // The entity may be set for deletion only when every component agrees.
    virtual bool canBeDeleted();
    virtual void onRemoveFromScene();
    virtual void onInitializationFinished();
    // The entity moved to another scene; previous is null during initialisation.
    virtual void onSceneChanged(IScene* previous, IScene* current);
    // The entity's index changed; previous is nil during initialisation.
    virtual void onIndexChanged(const ut::uuid& previous, const ut::uuid& current);
    virtual void onEntityAdded(Entity& entity);
    virtual void onEntityRemoved(Entity& entity);
    virtual void frameEndUpdate();

    // The scene's background-work pass: isAsyncWorkFinished, and once it
    // answers true the component leaves the scene's background-work set.
    virtual bool checkAsyncWorkFinished();
    // Whether the background work is done; overrides collect the results here.
    // Called from the scene's pass while the work may still run.
    virtual bool isAsyncWorkFinished();
    // Polls checkAsyncWorkFinished every 50 ms until it answers true (result
    // true) or, with a limit above 0, until more than timeLimit seconds have
    // passed (an error line, result false; the work keeps running). A limit
    // of 0 or less waits without limit.
    bool waitUntilAsyncWorkFinished(float timeLimit);

    // The per-frame (and the deferred) update; seconds.
    virtual void update(float timeStep);
    virtual void updateWhilePaused(float timeStep);

    // The state sent to clients as a sync update, and its reading.
    virtual void writeUpdate(IOutDataStream& out) const;
    virtual void readUpdate(IInDataStream& in);
    // An update sent by a client. The default refuses every such update with
    // std::runtime_error and reads nothing; a type that takes client input
    // overrides it, reads only what the sending player may change and checks
    // the player's right on the entity.
    virtual void readClientUpdate(IInDataStream& in, int playerIndex);

    // The values as named columns of the entity's row (or tables of the
    // component's own, named after the entity index); the default writes and
    // reads nothing.
    virtual void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const;
    virtual void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex);

    virtual void setSyncState(int state);
    virtual int getSyncState() const;
    // False without entity or scene.
    virtual bool isOnClient() const;
    virtual bool isOnServer() const;

    // A new heap copy, made with the copy constructor (unattached, sync state
    // 0), owned by the caller.
    virtual BaseComponent* clone() const = 0;

    // Constant answers of a class: updated in the weak update, split among threads.
    virtual bool updatesInWeakUpdate() const;
    virtual bool updatesInParallel() const;

    Entity* getEntity() const { return entity; }
    // Stores the entity; onEntityChanged when it differs from the stored one.
    void setEntity(Entity* entity);
    int getType() const { return type; }
    int getSlot() const { return slot; }

    // The entity's scene; null without entity or scene.
    IScene* getScene() const;

    // The scene together with its recursive mutex, both null without entity or
    // scene. Not locked: the caller locks for as long as it works on the scene.
    struct LockedScene
    {
        IScene* scene = nullptr;
        std::recursive_mutex* mutex = nullptr;
    };
    LockedScene getLockedScene() const;

    // Scene registration under the scene's mutex; nothing without entity or scene.
    void registerForUpdate();
    void unregisterFromUpdate();
    void registerForUpdateWhileAwake();
    void registerForUpdateWhilePaused();
    // One update, delay seconds of scene time from now.
    void scheduleUpdate(double delay);

    // Runs background work on the worker pool when the entity's scene allows
    // it and a pool runs, and enters the component in the scene's
    // background-work set; otherwise runs it at once on the calling thread,
    // completes it as a worker does (a throw is logged) and calls
    // isAsyncWorkFinished before returning. Synchronous work with successor
    // packets throws std::runtime_error "no continuations allowed in this case!".
    void startAsyncWork(const std::shared_ptr<ut::WorkPacket>& work);

    // The synchronised state changed; passed to the program (ProgramHooks).
    void markForSync(bool fullUpdate = false);
    // A one-off payload for the players that see the entity (ProgramHooks).
    void sendComponentEvent(const DataStream& payload, int mode);

private:
    Entity* entity;
    int syncState = 0;
    int type;
    int slot;
};

} // namespace cp
