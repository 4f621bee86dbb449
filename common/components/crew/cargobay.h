#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/statsbonuses.h"
#include "common/world/items/tradinggood.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cp
{

// The trading goods a craft carries: entries of a good and an amount, at most
// one per good (same name and marks), the craft's cargo volume from its plan
// and bonuses (or fixed), the volume in use, and the owner's pick-up rules for
// cargo loot. Every change of an entry goes to the receivers and, as a small
// event, to the clients, which replay it through the same operations. No lock:
// used on its scene's thread.
class CargoBay : public BaseComponent, public PlanChangeCallbackReceiver, public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 200;
    static constexpr int Slot = 17;
    static_assert(Slot == TypeToSlot(Type));

    struct Cargo : Serializable
    {
        Cargo() = default;
        Cargo(TradingGood good, int32_t amount) : good(std::move(good)), amount(amount) {}
        void serialize(IOutDataStream& out) const override;
        void deserialize(IInDataStream& in) override;
        bool operator==(const Cargo& other) const { return good == other.good && amount == other.amount; }

        TradingGood good;
        int32_t amount = 0;
    };

    // The pick-up rules, one bit each.
    enum Rule : uint32_t
    {
        PickUpDefaults = 0,
        PickUpStolen = 1,
        PickUpIllegal = 2,
        PickUpDangerous = 3,
        PickUpScrap = 4,
        PickUpOre = 5,
    };

    // Event kinds of the update form.
    enum EventKind : uint32_t
    {
        Full = 0,
        CargoChanged = 1,
        RulesChanged = 2,
    };

    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        // delta > 0 added, < 0 removed.
        virtual void onCargoChanged(CargoBay& bay, const TradingGood& good, int32_t delta) = 0;
    };
    class CargoHoldChangeCallbackReceiver
    {
    public:
        virtual ~CargoHoldChangeCallbackReceiver() = default;
        virtual void onCargoHoldChanged(CargoBay& bay, float oldSpace) = 0;
    };

    explicit CargoBay(Entity* entity = nullptr);
    // Every value; receivers start empty.
    CargoBay(const CargoBay& other);
    CargoBay* clone() const override { return new CargoBay(*this); }

    // The lowest priority is told first; a pair registered twice is kept once.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority = 0);
    void registerHoldChangeReceiver(CargoHoldChangeCallbackReceiver* receiver, int32_t priority = 0);

    // Adds up to amount units as far as they fit; returns how many went in.
    // An empty bay with atLeastOne takes one unit even when it does not fit.
    int32_t addCargo(const TradingGood& good, int32_t amount);
    // Up to amount units of that good, or of all goods of that name.
    void removeCargo(const TradingGood& good, int32_t amount);
    void removeCargo(const std::string& name, int32_t amount);
    // Destroys about volume of cargo, roughly the same share of each entry
    // rounded up; returns what went.
    std::vector<Cargo> destroyCargo(float volume);
    void clear();
    // addCargo of every entry of other (unchanged); the last result.
    int32_t add(const CargoBay& other);
    // Moves what fits of every entry of other into this bay.
    void transferCargos(CargoBay& other);

    int32_t getCargoAmount(const TradingGood& good) const;
    int32_t getCargoAmount(const std::string& name) const;
    std::map<TradingGood, int32_t> findCargos(const std::string& name) const;
    const Cargo* findCargo(const TradingGood& good) const;
    // std::runtime_error "cargo <name> not found" when absent.
    const Cargo& getCargo(const TradingGood& good) const;
    const std::vector<Cargo>& getCargos() const { return cargos; }
    bool isEmpty() const { return cargos.empty(); }
    // The largest count entries (at least one), by display name, "a, b".
    std::string getSummary(int32_t count, bool withAmounts) const;

    float getSpace() const { return space; }
    float getUsedSpace() const { return usedSpace; }
    float getFreeSpace() const { return space - usedSpace; }
    void setSpace(float value);
    void recomputeSpace(Plan* plan, StatsBonuses* bonuses);
    // The plan's cargo hold; with the craft's bonus when withBonus.
    float getPlanSpace(bool withBonus) const;
    bool getAtLeastOne() const { return atLeastOne; }
    void setAtLeastOne(bool value) { atLeastOne = value; }
    bool getFixedSize() const { return fixedSize; }
    void setFixedSize(bool value) { fixedSize = value; }

    bool getRule(Rule rule) const { return (rules >> rule) & 1u; }
    // Sends the rules event.
    void setRule(Rule rule, bool value);
    uint32_t getRules() const { return rules; }
    // What a client sends to change its craft's rules.
    void writeRulesUpdate(IOutDataStream& out) const;

    void connect() override;
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

    // Space, rules (64 bits), the two flags, the entries. Reading checks the
    // entry count against the bytes left and changes nothing on failure.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A plain 0; the full state travels with the entity's full form.
    void writeUpdate(IOutDataStream& out) const override;
    // Replays an event: 1 a change of an entry, 2 the rules.
    void readUpdate(IInDataStream& in) override;
    // Only a rules change (kind 2), and only from a player seated in the
    // craft or owning it; anything else throws std::runtime_error.
    void readClientUpdate(IInDataStream& in, int playerIndex) override;
    // Columns in the row, entries in the table "200_<entity>_CargoBay".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

private:
    void notifyCargoChanged(const TradingGood& good, int32_t delta);
    void notifyHoldChanged(float oldSpace);
    void sendRules();
    void removeEmptyCargos();
    Cargo* findEntry(const TradingGood& good);

    ReceiverRegistry<CallbackReceiver, std::less<>> callbackReceivers;
    ReceiverRegistry<CargoHoldChangeCallbackReceiver, std::less<>> holdChangeReceivers;
    std::vector<Cargo> cargos;
    uint32_t rules = 0x31;
    float usedSpace = 0.0f;
    float space = 0.0f;
    bool atLeastOne = false;
    bool fixedSize = false;
};

} // namespace cp
