#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/util/math/shapedbox.h"
#include "common/world/items/torpedotemplate.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class DataStream;

namespace cp
{

// The torpedoes of a ship or station: one storage limited by space and ten
// shafts limited by count, each shaft usable only over an unobstructed
// launcher block of the plan. Players move torpedoes between them, give each
// shaft a weapon group and a torpedo type that is loaded into it from storage;
// the per-frame update fires the shafts of the pilot's active groups and the
// launches the ship AI asks for, and only the server makes torpedo entities.
// Every change reaches the change receivers and, from the server, the
// clients. Also kept without entity in the stored record of a craft. No lock:
// used on the thread that updates its scene.
class TorpedoLauncher : public EnergyConsumer, public PlanChangeCallbackReceiver, public Owner::ChangeCallbackReceiver
{
public:
    static constexpr int Type = 508;
    static constexpr int Slot = 77;
    static_assert(Slot == TypeToSlot(Type));

    static constexpr int NumShafts = 10;
    // The shaft number that names the storage.
    static constexpr int Storage = -1;
    // A shaft's weapon group 0: no group fires it.
    static constexpr int32_t NoWeaponGroup = 0;
    // The highest weapon group.
    static constexpr int32_t MaxWeaponGroup = 9;
    // A shaft's automatic loading type that loads nothing.
    static constexpr int32_t NoLoadingType = -1;

    // Told of every change of the torpedoes and shafts, in the thread that made it.
    class ChangeCallbackReceiver
    {
    public:
        virtual void onTorpedoAdded(TorpedoLauncher& launcher, int shaft, int index,
                                    const TorpedoTemplate& torpedo) = 0;
        // Before the torpedo is removed.
        virtual void onTorpedoRemove(TorpedoLauncher& launcher, int shaft, int index) = 0;
        virtual void onTorpedoRemoved(TorpedoLauncher& launcher, int shaft, int index) = 0;
        virtual void onShaftWeaponIndexAssign(TorpedoLauncher& launcher, int shaft, int group) = 0;
        virtual void onShaftAutomaticLoadingTypeAssign(TorpedoLauncher& launcher, int shaft, int type) = 0;

    protected:
        ~ChangeCallbackReceiver() = default;
    };

    // Told of every torpedo entity launched.
    class LaunchCallbackReceiver
    {
    public:
        virtual void onTorpedoLaunched(TorpedoLauncher& launcher, Entity& torpedo) = 0;

    protected:
        ~LaunchCallbackReceiver() = default;
    };

    // A container of torpedoes with its limit rule.
    struct TorpedoStorage
    {
        enum LimitMode : int32_t
        {
            ByCount = 0,
            BySpace = 1,
        };

        // Sum of the sizes held.
        float getUsedSpace() const;
        // maxSpace minus the used space, at least 0.
        float getFreeSpace() const;
        // By count below maxCount; by space when the size fits the free space
        // (size 0 always fits); any other mode always.
        bool canTake(const TorpedoTemplate& torpedo) const;
        // Appends a copy when it can take it.
        bool add(const TorpedoTemplate& torpedo);

        int32_t limitMode = BySpace;
        uint32_t maxCount = 15;
        float maxSpace = 0.0f;
        // The last one is fired first.
        std::vector<TorpedoTemplate> torpedoes;
    };

    // Where and how a shaft launches, in the craft's frame, from the shaped
    // box of its launcher block.
    struct LaunchGeometry
    {
        // Unit direction in which the torpedo leaves the shaft.
        glm::vec3 ejectDirection{0.0f};
        // Unit direction the torpedo points in.
        glm::vec3 look{0.0f};
        // The block's centre, where the torpedo starts.
        glm::vec3 centre{0.0f};
        // Centre of the block's face towards ejectDirection.
        glm::vec3 exitPoint{0.0f};
        // Where the torpedo has drifted clear of the craft.
        glm::vec3 clearPoint{0.0f};
        // clearPoint moved 20 along look; drawn by the building display.
        glm::vec3 aimPoint{0.0f};
        // Space beside the block that must be free of other blocks.
        ShapedBox clearanceBox;
        ShapedBox launcherBox;
    };

    struct Shaft
    {
        explicit Shaft(int32_t index = 0);

        int32_t index;
        // 1 to 9; NoWeaponGroup for none.
        int32_t weaponGroup = NoWeaponGroup;
        // The plan has an unobstructed launcher block for it.
        bool enabled = false;
        TorpedoStorage storage;
        LaunchGeometry geometry;
        // Seconds until the shaft can fire again.
        float cooldown = 0.0f;
        // The torpedo type loaded from storage; NoLoadingType for none.
        int32_t automaticLoadingType = NoLoadingType;
    };
    using Shafts = std::map<int32_t, Shaft>;

    // Ten empty disabled shafts, an empty storage, and a launch cooldown of
    // 10 to 20 s drawn from the calling thread's generator.
    explicit TorpedoLauncher(Entity* entity);
    // Every value; receivers start empty.
    TorpedoLauncher(const TorpedoLauncher& other);
    TorpedoLauncher* clone() const override { return new TorpedoLauncher(*this); }

    void addChangeReceiver(ChangeCallbackReceiver* receiver, int32_t order = 0)
    {
        changeReceivers.add(receiver, order);
    }
    void addLaunchReceiver(LaunchCallbackReceiver* receiver, int32_t order = 0)
    {
        launchReceivers.add(receiver, order);
    }

    // Shaft -1 is the storage everywhere. A copy goes to the storage or an
    // existing enabled shaft that can take it; false when nothing was added.
    bool addTorpedo(int shaft, const TorpedoTemplate& torpedo);
    // Tells the change receivers even for an index outside the list (then
    // nothing is erased); nothing at all for a missing shaft.
    void removeTorpedo(int shaft, int index);
    // Into an existing enabled shaft (or the storage) that can take it.
    void moveTorpedo(int fromShaft, int index, int toShaft);
    void moveStorageTorpedoToShaft(int storageIndex, int shaft);
    // At most one storage torpedo of its loading type into each shaft.
    void loadShaftsAutomatically();
    // A group outside 0 to 9 is refused.
    void setShaftWeaponGroup(int shaft, int group);
    void setShaftAutomaticLoadingType(int shaft, int type);
    // Erases every torpedo without telling the receivers, then sends the
    // whole state to the clients.
    void clear();

    std::optional<TorpedoTemplate> getTorpedo(int index, int shaft) const;
    uint32_t getNumTorpedoes() const;
    // 0 for a missing shaft.
    int getNumTorpedoes(int shaft) const;
    std::vector<int32_t> getShafts() const;
    const Shaft* getShaft(int shaft) const;
    const TorpedoStorage& getStorage() const { return storage; }
    float getUsedSpace() const { return storage.getUsedSpace(); }
    float getFreeSpace() const { return storage.getFreeSpace(); }
    float getMaxSpace() const { return storage.maxSpace; }

    // The shafts from the plan's first ten unobstructed launcher blocks; all
    // disabled without a block tree.
    void updateShafts(Plan* plan);
    // The storage space: 100000 for an AI craft, else the plan's torpedo
    // storage.
    void refreshStorageSpace();

    // Firing. The update fires the loaded shafts of the pilot's active groups
    // while seat 0 fires torpedoes, carries out a launch the AI asked for,
    // runs the cooldowns and loads the shafts.
    void update(float timeStep) override;
    void requestLaunch() { launchRequested = true; }
    // The torpedo launchNext would launch now; null while the launch cooldown
    // runs or without a plan root.
    const TorpedoTemplate* getNextLaunchTorpedo() const;
    // Player and alliance crafts: the last torpedo of the first loaded
    // enabled shaft. Others: of the first loaded shaft, else the last of the
    // storage (shaft -1). Null and shaft -1 when there is none.
    const TorpedoTemplate* findNextTorpedo(int& shaft, int& index) const;
    // Removes the next torpedo and launches it from the plan's root block;
    // the launch cooldown becomes the given seconds. False when nothing was
    // taken.
    bool launchNext(float cooldown);
    // Makes the torpedo entity in a server scene (null elsewhere) with the
    // craft's selected target, placed in the shaft and ejected sideways.
    Entity* launchTorpedo(const LaunchGeometry& geometry, const TorpedoTemplate& torpedo);
    // The launch event to the clients and the launch receivers.
    void notifyTorpedoLaunched(Entity& torpedo);
    float getLaunchCooldown() const { return launchCooldown; }
    void setLaunchCooldown(float seconds) { launchCooldown = seconds; }
    bool isLaunchRequested() const { return launchRequested; }

    double getRequiredEnergy() const override { return requiredEnergy; }
    std::string getDisplayName() const override;
    std::string getIconPath() const override { return "data/textures/icons/missile-pod.png"; }
    int getDefaultPriority() const override { return 10000000; }
    bool isAdjustable() const override { return false; }

    void connect() override;
    void onAddedToScene() override { refreshStorageSpace(); }
    void onSceneChanged(IScene* previous, IScene* current) override;
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onFactionIndexChanged(int32_t oldIndex, int32_t newIndex) override;

    // The energy part, the shafts (key, index, group, capacity, torpedoes,
    // loading type) and the storage (capacity, torpedoes). Counts are checked
    // against the bytes left; only shafts 0 to 9 are kept, a group outside 0
    // to 9 reads as none, and nothing changes unless the whole form reads.
    // Then the shafts follow the entity's plan (which must exist).
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Kind 1 and the energy part.
    void writeUpdate(IOutDataStream& out) const override;
    // The server's events: a kind, then its fields.
    void readUpdate(IInDataStream& in) override;
    // From the craft's owner or a pilot only moves, removals, groups and
    // loading types (kinds 4 to 7) of existing torpedoes and shafts; anything
    // else is dropped unapplied.
    void readClientUpdate(IInDataStream& in, int playerIndex) override;
    // The energy columns and "max_space", then the tables
    // "508_<id>_TorpedoLauncher_Shafts" (keyed by shaft) and
    // "508_<id>_TorpedoLauncher_Torpedoes".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    // The table form into the row and two given tables; either table may be
    // missing on reading.
    void toDataTables(const DataRow& row, DataTable& shaftsTable, DataTable& torpedoesTable) const;
    void fromDataTables(const DataRow& row, DataTable* shaftsTable, DataTable* torpedoesTable);

    // The launch geometry of a launcher block's shaped box.
    static LaunchGeometry computeLaunchGeometry(const ShapedBox& box);
    // The torpedoes a shaft over a launcher block of that material holds.
    static uint32_t shaftCapacity(int material) { return uint32_t(3 * material + 5); }

private:
    enum EventKind : int32_t
    {
        FullState = 0,
        EnergyState = 1,
        Launched = 2,
        Added = 3,
        Moved = 4,
        Removed = 5,
        GroupAssigned = 6,
        LoadingTypeAssigned = 7,
    };

    // The container of a shaft number, null when there is none.
    TorpedoStorage* container(int shaft);
    const TorpedoStorage* container(int shaft) const;
    void recomputeRequiredEnergy();
    void sendEvent(const DataStream& event);
    void notifyAdded(int shaft, const TorpedoTemplate& torpedo);
    void removeFrom(int shaft, int index);
    void fireShafts();

    ReceiverRegistry<LaunchCallbackReceiver> launchReceivers;
    ReceiverRegistry<ChangeCallbackReceiver> changeReceivers;
    Shafts shafts;
    TorpedoStorage storage;
    double requiredEnergy = 0.0;
    float launchCooldown;
    bool launchRequested = false;
};

} // namespace cp
