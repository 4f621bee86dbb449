#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/scripts.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SystemUpgradeTemplate;
namespace lua
{
class ICallableScript;
}

namespace cp
{

class ScriptHost;

// The upgrade slots of a craft. The plan's volume decides how many there are
// (up to 15); each occupied slot holds an upgrade whose script runs among the
// entity's scripts and does whatever the upgrade does. Permanently installed
// upgrades of slots that vanish wait until the slots come back. As an energy
// consumer it asks the upgrade scripts for their energy. No lock: used on the
// thread that owns the entity's scene; scripts are called there too.
class ShipSystem : public EnergyConsumer, public PlanChangeCallbackReceiver, public ScriptsCallbackReceiver
{
public:
    static constexpr int Type = 208;
    static constexpr int Slot = 25;
    static_assert(Slot == TypeToSlot(Type));

    // The plan volume at which each slot opens.
    static constexpr std::array<int, 15> slotVolumes = {0,     51,    128,   320,   800,    2000,   5000,  12500,
                                                        19764, 31250, 43065, 59348, 78125, 107664, 148371};
    // The most slots (and remaining upgrades) that scripts, streams or tables may ask for.
    static constexpr uint32_t maxSlots = 1024;

    // One occupied slot.
    struct SystemSlot
    {
        enum EnergyMode
        {
            NotAsked = 0,
            AskAlways = 1,
            Fixed = 2,
        };

        int energyMode = NotAsked;
        double energy = 0.0; // watts, the script's last answer
        int scriptIndex = -1;
        std::shared_ptr<SystemUpgradeTemplate> upgrade;
        bool permanent = false;
        // "getEnergy" answered something other than a number once; not asked to log again.
        bool reportedBadEnergy = false;
    };

    // Told of slot changes, in the changing thread.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        // After every recount of the installed upgrades.
        virtual void onSlotsChanged(ShipSystem& system) = 0;
        // A slot was emptied because its script left the entity.
        virtual void onUpgradeUninstalled(ShipSystem& system, const SystemUpgradeTemplate& upgrade) = 0;
        // A non-permanent upgrade's slot vanished by a change that drops it.
        virtual void onUpgradeDropped(ShipSystem& system, const SystemUpgradeTemplate& upgrade) = 0;
        // An upgrade was taken out, or its non-permanent slot vanished otherwise.
        virtual void onUpgradeReturned(ShipSystem& system, const SystemUpgradeTemplate& upgrade) = 0;
        // A permanent upgrade's slot vanished; it waits among the remaining.
        virtual void onUpgradeStored(ShipSystem& system, const SystemUpgradeTemplate& upgrade) = 0;
    };

    explicit ShipSystem(Entity* entity);
    // Every value, the slot records and remaining upgrades copied anew (a copy
    // in another scene must not share them); no receivers.
    ShipSystem(const ShipSystem& other);
    ~ShipSystem() override;

    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t order = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // The slot's upgrade, else the remaining upgrade of that index; null for none.
    std::shared_ptr<const SystemUpgradeTemplate> getUpgrade(unsigned index) const;
    // A slot's permanent flag; beyond the slots, whether an upgrade remains there.
    bool isPermanent(unsigned index) const;
    // Whether permanent upgrades may be taken out here: some entity of the
    // sector with scripts or script values has "remove_permanent_upgrades"
    // set (a non-zero number, true or any text), is no enemy of the craft's
    // faction and lies within 310 of the craft.
    bool canRemovePermanentUpgrades() const;
    // The plan volume at which the slot opens; beyond the 15th logs and answers the last.
    static int getVolumeForSlot(unsigned index);

    // Installs into the slot: records the upgrade's script under a new index
    // and, while the scripts run, loads it and runs its "initialize". An index
    // beyond the slots, an occupied slot or a script name that could leave the
    // script folders is logged and changes nothing (false). Throws
    // std::invalid_argument "index is already taken" when the new script index
    // is in use, std::runtime_error without the entity's scripts.
    bool setUpgrade(const SystemUpgradeTemplate& upgrade, unsigned index, bool permanent);
    // Installs into the first empty slot and answers its index; -1 (logged)
    // when no slot is free or the upgrade was refused, so the caller keeps it.
    int addUpgrade(const SystemUpgradeTemplate& upgrade, bool permanent);
    // Takes the slot's upgrade out (permanent ones too), or forgets the
    // remaining upgrade of that index; the receivers hear it returned.
    void removeUpgrade(unsigned index);
    // Takes out every installed and every remaining upgrade.
    void clear();
    // Exchanges two slots unless either holds a permanent upgrade.
    void swap(unsigned a, unsigned b);
    // Cuts or grows the slots to count (at most maxSlots). Upgrades of vanished
    // slots are stored (permanent), dropped (drop set) or returned; remaining
    // upgrades return to slots that come back.
    void setNumSlots(unsigned count, bool drop);

    unsigned getNumSlots() const { return unsigned(slots.size()); }
    int getInstalledCount() const { return installedCount; }
    double getBaseEnergy() const { return baseEnergy; }
    const std::vector<std::shared_ptr<SystemSlot>>& getSlots() const { return slots; }

    // The Computer Cores' need plus each upgrade script's "getEnergy". A
    // script with a true "FixedEnergyRequirement" is asked once; others on
    // every call. A terminated or missing function counts 0, and so does an
    // answer that is no number (logged once per script).
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override { return "data/textures/icons/circuitry.png"; }
    int getDefaultPriority() const override { return 10000000; }
    bool isAdjustable() const override { return false; }

    // The consumer's five bytes, the slots and the remaining upgrades.
    // Reading refuses counts beyond the bytes left or maxSlots with
    // std::runtime_error and changes nothing; a slot read anew asks its script
    // for energy again.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override { serialize(out); }
    // The full form, then a recount.
    void readUpdate(IInDataStream& in) override;
    // The consumer's columns, "allowed_upgrades", and the tables
    // "208_<entity>_ShipSystem" and "208_<entity>_ShipSystem_remaining".
    // Reading takes every upgrade out first; the scripts come back with the
    // entity's own scripts. A missing slot table fails the load.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Follows the plan and the scripts, each when the entity has them.
    void connect() override;
    ShipSystem* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // Base energy from the Computer Cores; slots from the plan's volume.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    void onScriptAdded(Scripts*, Script*) override {}
    void onScriptCreated(Scripts*, Script*) override {}
    void onScriptsReinitializing(Scripts*) override {}
    void onScriptsReinitialized(Scripts*) override {}
    void onScriptRemove(Scripts*, Script*) override {}
    // Empties every slot whose script is leaving.
    void onScriptRemoved(Scripts* scripts, Script* script) override;
    void onScriptDelete(Scripts*, Script*) override {}

private:
    ScriptHost* getHost() const;
    // Removes the slot's script; empties the slot when the removal did not.
    void removeSlotScript(unsigned index);
    // Empties every slot of the script index.
    void emptySlotsOf(int scriptIndex);
    void recount();
    double askEnergy(SystemSlot& slot, lua::ICallableScript& script) const;
    template <class F>
    void notify(F&& f);

    ReceiverRegistry<CallbackReceiver> receivers;
    double baseEnergy = 0.0;
    std::vector<std::shared_ptr<SystemSlot>> slots;
    int installedCount = 0;
    std::map<int, std::shared_ptr<SystemUpgradeTemplate>> remaining;
};

} // namespace cp
