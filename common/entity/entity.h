#pragma once

#include "common/entity/componentholder.h"
#include "common/script/luavalue.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

class BlockPlanItem;
class EntityDescriptor;
class IFaction;
class IScene;
class Matrix;

// A game object of a scene (ship, station, turret, asteroid, loot, ...): a
// holder of components with a scene, an index and the state of its set-up.
// It is built from a descriptor or by adding components, then initialised in
// four phases; once the scene has taken it in, two more phases run. After the
// first initialisation no component can be removed.
//
// The entity's own operations take no lock. Its mutex serves components that
// work on this entity from another entity's update during the parallel passes.
class Entity : public ComponentHolder
{
public:
    explicit Entity(IScene* scene = nullptr);
    // Clones every component and attaches the clones; copies scene, index and
    // whether components may be removed; initPhase 0, both flags false. The
    // copy is not initialised again.
    Entity(const Entity& other);
    // Takes the other's components and attaches them; the other is left empty.
    Entity(Entity&& other);
    Entity& operator=(const Entity&) = delete;
    Entity& operator=(Entity&&) = delete;
    ~Entity() override;

    // Adds by number; a taken slot throws std::runtime_error "component %i is
    // already registered in entity %s". The new component is attached.
    cp::BaseComponent* addComponent(int type) override;
    // Adds a clone, attached; a taken slot throws as above.
    cp::BaseComponent* addComponent(const cp::BaseComponent& component) override;
    // Both throw std::runtime_error "Removing components from entities is not
    // allowed after initialization" once the entity was initialised.
    void removeComponent(int type) override;
    void removeComponentAtSlot(int slot) override;
    // Logs which component is missing and what the entity holds, then the
    // stack trace.
    void onComponentNotFound(int type) const override;

    // Takes over the descriptor's components and index (the descriptor keeps
    // none), deleting components held so far, then initialises. Throws
    // std::runtime_error once the scene has taken the entity in.
    void takeOverDescriptor(EntityDescriptor&& descriptor);
    // Replaces the components by clones of the descriptor's and takes its
    // index, then initialises. Throws std::runtime_error once the scene has
    // taken the entity in (its lists still point to the components).
    void assignFromDescriptor(const EntityDescriptor& descriptor);
    // Replaces the descriptor's components by unattached clones of this
    // entity's and gives it this entity's index.
    void copyToDescriptor(EntityDescriptor& descriptor) const;

    // Phases 1 to 4: connect; scene and index; initialize; postInitialize and
    // finishInitialization. Afterwards no component can be removed.
    void initialize();
    // Phases 5 and 6, right after the scene has taken the entity into its lists.
    void onAddedToScene();
    // Moves the entity to a scene (also the same one again): every sync state
    // and the queued flag are cleared, then each component hears of the move.
    void setScene(IScene* scene);
    IScene* getScene() const { return scene; }
    // Stores the index, then tells every component.
    void setIndex(const ut::uuid& index);
    const ut::uuid& getIndex() const { return index; }

    // False when any component answers false (in slot order, first false wins).
    bool canBeDeleted();
    void onRemoveFromScene();
    void onInitializationFinished();

    // Polls every component's checkAsyncWorkFinished (every 50 ms) until two
    // passes in a row find all work done (true). A limit of 0 or more gives up
    // once more than that many seconds have passed at an unfinished pass (0:
    // at the first), logs what still runs and answers false; a negative limit
    // waits without limit.
    bool waitUntilAsyncWorkFinished(float timeLimit);

    // The position component's current transform. Each throws
    // std::runtime_error "Component Position not found" (after the report of
    // onComponentNotFound) when the entity has none.
    const glm::dvec3& getPreciseTranslation() const;
    glm::vec3 getTranslation() const;
    glm::vec3 getLook() const;
    glm::vec3 getUp() const;
    glm::vec3 getRight() const;
    // The world matrix, which carries local points into the world.
    const Matrix& getOrientation() const;
    const Matrix& getMatrix() const;
    // The world-to-local matrix, rebuilt after the position changed.
    const Matrix& getInverseWorldMatrix() const;

    // The velocity component's linear velocity; zero without one.
    glm::dvec3 getPreciseVelocity() const;
    glm::vec3 getVelocity() const;

    // The id of the entity this one is docked to or sits on; nil without
    // docking partner component or record.
    ut::uuid getDockingPartner() const;
    // Whether some seat of the control unit holds a player; false without one.
    bool hasPilot() const;
    // From the control unit: the player in seat 0 (0 when free), whether seat
    // 0 is held, whether some seat holds the player, the players of the held
    // seats in seat order, and the object selected from seat 0; 0, false,
    // false, empty and nil without one.
    int getPilotIndex() const;
    bool hasPilotInFirstSeat() const;
    bool isPilot(int playerIndex) const;
    std::vector<int> getPilotIndices() const;
    ut::uuid getSelectedObject() const;
    // The entity this one is mounted on, resolved in the scene; null without
    // parent entity component or parent.
    Entity* getParent() const;
    ut::uuid getParentIndex() const;
    // The plan's block with that index; null without plan or block.
    BlockPlanItem* getBlock(int blockIndex) const;
    // -1 without plan or blocks.
    int getRootBlockIndex() const;
    size_t numBlocks() const;
    // The hull points; 0 without durability component.
    double getDurability() const;
    double getMaxDurability() const;
    // The shield points; 0 without shield component.
    double getShieldDurability() const;
    double getShieldMaxDurability() const;

    std::mutex& getMutex() { return mutex; }
    int getInitPhase() const { return initPhase; }
    bool areComponentsRemovable() const { return componentsRemovable; }

    // Name, title and owner, each with a default when its component is missing
    // ("", "", 0, false, null).
    std::string getName() const;
    // The title's untranslated text, and the title translated with its values.
    std::string getTitleFormat() const;
    std::string getTitle() const;
    int getFactionIndex() const;
    // An owner with an index above 0.
    bool hasFaction() const;
    IFaction* getFaction() const;
    bool isPlayerOwned() const;
    bool isAIOwned() const;
    bool isAllianceOwned() const;
    // The entity type number and its translated name; both need the
    // component (typed lookup), and the name throws for a number outside the table.
    int getEntityType() const;
    std::string getTypeName() const;
    // The script value stored under the key (SimpleScriptValues); nil when the
    // entity has no value store or no such value.
    LuaValue getValue(const std::string& key) const;
    // Hand the reason to the entity's Asleep component; nothing without one.
    // wakeUp wakes a sleeping entity, forceWakeUp announces the waking even
    // when the entity is awake.
    void wakeUp(const std::string& reason);
    void forceWakeUp(const std::string& reason);

    // Set by the server's sector while the entity waits in its queue of
    // entities with changed components.
    bool queuedForSync = false;
    // Set by the scene once it has set the entity for deletion.
    bool markedForDeletion = false;

protected:
    void adoptComponent(cp::BaseComponent* component) override;

private:
    void refuseRemoval() const;
    void refuseDuplicate(int type, int slot) const;
    void refuseWhileInScene(const char* operation) const;
    void attachAll();

    std::mutex mutex;
    IScene* scene = nullptr;
    ut::uuid index;
    int initPhase = 0;
    bool componentsRemovable = true;

public:
    // The engine's maximum velocity with its speed factor; 0 without engine.
    double getMaxVelocity() const;

public:
    // How hard the craft can brake, per second squared: with a flight assist
    // its brake acceleration plus its thrusters' acceleration along the look
    // axis; else the engine's acceleration; 0 without either.
    double getAcceleration() const;

    // The largest weapons reach over the turrets; 0 without Turrets or turrets.
    float getMaxTurretReach() const;
};

// The entity's type name, ", index: " and its index: "Ship, index: <uuid>".
// A type number outside the table writes "Unknown" and the number; an entity
// without a type component throws like any required component.
std::ostream& operator<<(std::ostream& out, const Entity& entity);

