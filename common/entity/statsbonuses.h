#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/scripts.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

class IndexManager;
class Script;

namespace cp
{

// The bonuses that scripts put on the stats of a craft. A stat is named by a
// stat type number; the components that compute a stat pass their unbonused
// value through getBonusedValue. Each bonus has a key; a script removes its
// bonuses by key, and a deleted script's bonuses go with it. The bonuses
// travel to the clients with the entity and are not saved. No lock: used on
// the thread that owns the craft's scene; receivers run inside the changing call.
class StatsBonuses : public BaseComponent, public ScriptsCallbackReceiver
{
public:
    static constexpr int Type = 216;
    static constexpr int Slot = 33;
    static_assert(Slot == TypeToSlot(Type));

    // Told when any bonus changed.
    class ChangeReceiver
    {
    public:
        virtual ~ChangeReceiver() = default;
        virtual void onStatsBonusesChanged(StatsBonuses& bonuses) = 0;
    };
    // Told which stat type's bonuses changed.
    class SingleChangeReceiver
    {
    public:
        virtual ~SingleChangeReceiver() = default;
        virtual void onStatsBonusChanged(StatsBonuses& bonuses, int32_t statType) = 0;
    };

    // The bonuses of one stat type, each map from key to value, and the cached
    // parts of the bonused value.
    struct Bonus
    {
        std::map<int32_t, float> multiplyableBiases;
        std::map<int32_t, float> baseMultipliers;
        std::map<int32_t, float> multipliers;
        std::map<int32_t, float> absoluteBiases;
        float baseBias = 0.0f;
        float factor = 1.0f;
        float absoluteBias = 0.0f;

        // The cached parts from the maps, in float, each map in key order.
        void recompute();
        bool empty() const;
    };

    explicit StatsBonuses(Entity* entity);
    // The bonuses and the key registry (the copy hands out the keys the source
    // would); no receivers, no script keys, unattached.
    StatsBonuses(const StatsBonuses& other);
    ~StatsBonuses() override;

    // (value + base bias) * factor + absolute bias in float; the value
    // unchanged for a stat type without bonuses.
    float getBonusedValue(int32_t statType, float value) const;

    // Each add returns the bonus's key: the unkeyed forms take the next key of
    // the key registry, the keyed forms use the given one (replacing a value
    // under that key in the same map). The key is recorded for the script.
    int addMultiplyableBias(int32_t statType, Script* script, float value);
    int addBaseMultiplier(int32_t statType, Script* script, float value);
    int addMultiplier(int32_t statType, Script* script, float value);
    int addAbsoluteBias(int32_t statType, Script* script, float value);
    int addKeyedMultiplyableBias(int32_t statType, int key, Script* script, float value);
    int addKeyedBaseMultiplier(int32_t statType, int key, Script* script, float value);
    int addKeyedMultiplier(int32_t statType, int key, Script* script, float value);
    int addKeyedAbsoluteBias(int32_t statType, int key, Script* script, float value);
    // Removes every bonus with the key, under every stat type, and announces
    // each stat type it changed. The key is not handed out again.
    void removeBonus(int key);

    const std::map<int32_t, Bonus>& getBonuses() const { return bonuses; }
    // The keys recorded for a script; empty when it has none.
    std::set<int> getScriptKeys(Script* script) const;

    // Receivers are not owned; an equal pair is stored once.
    void registerChangeReceiver(ChangeReceiver* receiver, int32_t priority = 0);
    void registerSingleChangeReceiver(SingleChangeReceiver* receiver, int32_t priority = 0);

    // Entries in stat type order, each with its four maps in key order. A
    // failed read leaves the bonuses unchanged; a good one tells the change
    // receivers and marks a full sync.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Announces the bonuses to the change receivers and marks a full sync.
    void postInitialize() override;
    BaseComponent* clone() const override;

    // A deleted script's bonuses go, and so does its entry.
    void onScriptDelete(Scripts* scripts, Script* script) override;
    void onScriptAdded(Scripts*, Script*) override {}
    void onScriptCreated(Scripts*, Script*) override {}
    void onScriptsReinitializing(Scripts*) override {}
    void onScriptsReinitialized(Scripts*) override {}
    void onScriptRemove(Scripts*, Script*) override {}
    void onScriptRemoved(Scripts*, Script*) override {}

private:
    using MapOf = std::map<int32_t, float> Bonus::*;
    int add(MapOf map, int32_t statType, int key, Script* script, float value);
    void announce(int32_t statType);
    void announceAll();

    ReceiverRegistry<ChangeReceiver> changeReceivers;
    ReceiverRegistry<SingleChangeReceiver> singleChangeReceivers;
    std::map<int32_t, Bonus> bonuses;
    std::unique_ptr<IndexManager> keyRegistry;
    std::map<Script*, std::set<int>> scriptKeys;
};

} // namespace cp
