#include "common/entity/statsbonuses.h"

#include "common/data/datastream.h"
#include "common/util/indexmanager.h"

#include <stdexcept>

namespace cp
{

namespace
{

// The four maps in stream order.
std::map<int32_t, float>* mapsOf(StatsBonuses::Bonus& bonus, int i)
{
    switch (i)
    {
    case 0: return &bonus.multiplyableBiases;
    case 1: return &bonus.baseMultipliers;
    case 2: return &bonus.multipliers;
    default: return &bonus.absoluteBiases;
    }
}

const std::map<int32_t, float>* mapsOf(const StatsBonuses::Bonus& bonus, int i)
{
    return mapsOf(const_cast<StatsBonuses::Bonus&>(bonus), i);
}

// Smallest stream form of one entry: stat type and four empty counts.
constexpr uint64_t minEntryBytes = 4 + 4 * 4;
// One bonus: key and value.
constexpr uint64_t bonusBytes = 4 + 4;

} // namespace

void StatsBonuses::Bonus::recompute()
{
    factor = 1.0f;
    for (const auto& entry : baseMultipliers)
        factor += entry.second;
    for (const auto& entry : multipliers)
        factor *= entry.second;
    baseBias = 0.0f;
    for (const auto& entry : multiplyableBiases)
        baseBias += entry.second;
    absoluteBias = 0.0f;
    for (const auto& entry : absoluteBiases)
        absoluteBias += entry.second;
}

bool StatsBonuses::Bonus::empty() const
{
    return multiplyableBiases.empty() && baseMultipliers.empty() && multipliers.empty() && absoluteBiases.empty();
}

StatsBonuses::StatsBonuses(Entity* entity)
    : BaseComponent(entity, Type, Slot), keyRegistry(std::make_unique<IndexManager>())
{
}

StatsBonuses::StatsBonuses(const StatsBonuses& other)
    : BaseComponent(other), ScriptsCallbackReceiver(other), bonuses(other.bonuses),
      keyRegistry(std::make_unique<IndexManager>(*other.keyRegistry))
{
}

StatsBonuses::~StatsBonuses() = default;

float StatsBonuses::getBonusedValue(int32_t statType, float value) const
{
    auto found = bonuses.find(statType);
    if (found == bonuses.end())
        return value;
    const Bonus& bonus = found->second;
    float biased = value + bonus.baseBias;
    float multiplied = biased * bonus.factor;
    return multiplied + bonus.absoluteBias;
}

int StatsBonuses::add(MapOf map, int32_t statType, int key, Script* script, float value)
{
    Bonus& bonus = bonuses[statType];
    (bonus.*map)[key] = value;
    bonus.recompute();
    scriptKeys[script].insert(key);
    announce(statType);
    markForSync(true);
    return key;
}

int StatsBonuses::addMultiplyableBias(int32_t statType, Script* script, float value)
{
    return add(&Bonus::multiplyableBiases, statType, keyRegistry->getIndex(), script, value);
}

int StatsBonuses::addBaseMultiplier(int32_t statType, Script* script, float value)
{
    return add(&Bonus::baseMultipliers, statType, keyRegistry->getIndex(), script, value);
}

int StatsBonuses::addMultiplier(int32_t statType, Script* script, float value)
{
    return add(&Bonus::multipliers, statType, keyRegistry->getIndex(), script, value);
}

int StatsBonuses::addAbsoluteBias(int32_t statType, Script* script, float value)
{
    return add(&Bonus::absoluteBiases, statType, keyRegistry->getIndex(), script, value);
}

int StatsBonuses::addKeyedMultiplyableBias(int32_t statType, int key, Script* script, float value)
{
    return add(&Bonus::multiplyableBiases, statType, key, script, value);
}

int StatsBonuses::addKeyedBaseMultiplier(int32_t statType, int key, Script* script, float value)
{
    return add(&Bonus::baseMultipliers, statType, key, script, value);
}

int StatsBonuses::addKeyedMultiplier(int32_t statType, int key, Script* script, float value)
{
    return add(&Bonus::multipliers, statType, key, script, value);
}

int StatsBonuses::addKeyedAbsoluteBias(int32_t statType, int key, Script* script, float value)
{
    return add(&Bonus::absoluteBiases, statType, key, script, value);
}

void StatsBonuses::removeBonus(int key)
{
    for (auto entry = bonuses.begin(); entry != bonuses.end();)
    {
        Bonus& bonus = entry->second;
        bool removed = false;
        for (int i = 0; i < 4; ++i)
            removed = mapsOf(bonus, i)->erase(key) > 0 || removed;
        const int32_t statType = entry->first;
        if (!removed)
        {
            // An entry read with four empty maps goes silently.
            entry = bonus.empty() ? bonuses.erase(entry) : std::next(entry);
            continue;
        }
        if (bonus.empty())
        {
            entry = bonuses.erase(entry);
        }
        else
        {
            bonus.recompute();
            ++entry;
        }
        announce(statType);
        markForSync(true);
    }
}

std::set<int> StatsBonuses::getScriptKeys(Script* script) const
{
    auto found = scriptKeys.find(script);
    return found == scriptKeys.end() ? std::set<int>() : found->second;
}

void StatsBonuses::registerChangeReceiver(ChangeReceiver* receiver, int32_t priority)
{
    changeReceivers.add(receiver, priority);
}

void StatsBonuses::registerSingleChangeReceiver(SingleChangeReceiver* receiver, int32_t priority)
{
    singleChangeReceivers.add(receiver, priority);
}

void StatsBonuses::announce(int32_t statType)
{
    singleChangeReceivers.notifyInPlace(
        [this, statType](SingleChangeReceiver& receiver) { receiver.onStatsBonusChanged(*this, statType); });
    announceAll();
}

void StatsBonuses::announceAll()
{
    changeReceivers.notifyInPlace([this](ChangeReceiver& receiver) { receiver.onStatsBonusesChanged(*this); });
}

void StatsBonuses::serialize(IOutDataStream& out) const
{
    out << uint32_t(bonuses.size());
    for (const auto& [statType, bonus] : bonuses)
    {
        out << int32_t(statType);
        for (int i = 0; i < 4; ++i)
        {
            const auto& map = *mapsOf(bonus, i);
            out << uint32_t(map.size());
            for (const auto& [key, value] : map)
                out << int32_t(key) << value;
        }
    }
}

void StatsBonuses::deserialize(IInDataStream& in)
{
    std::map<int32_t, Bonus> read;
    uint32_t count = 0;
    in >> count;
    in.requireRemaining(uint64_t(count) * minEntryBytes);
    for (uint32_t n = 0; n < count; ++n)
    {
        int32_t statType = 0;
        in >> statType;
        Bonus bonus;
        for (int i = 0; i < 4; ++i)
        {
            auto& map = *mapsOf(bonus, i);
            uint32_t size = 0;
            in >> size;
            in.requireRemaining(uint64_t(size) * bonusBytes);
            for (uint32_t k = 0; k < size; ++k)
            {
                int32_t key = 0;
                float value = 0.0f;
                in >> key >> value;
                map.emplace(key, value);
            }
        }
        bonus.recompute();
        read.emplace(statType, std::move(bonus));
    }
    bonuses = std::move(read);
    announceAll();
    markForSync(true);
}

void StatsBonuses::writeUpdate(IOutDataStream& out) const
{
    serialize(out);
}

void StatsBonuses::readUpdate(IInDataStream& in)
{
    deserialize(in);
}

void StatsBonuses::postInitialize()
{
    announceAll();
    markForSync(true);
}

BaseComponent* StatsBonuses::clone() const
{
    return new StatsBonuses(*this);
}

void StatsBonuses::onScriptDelete(Scripts*, Script* script)
{
    auto found = scriptKeys.find(script);
    if (found == scriptKeys.end())
        return;
    // The entry goes first: a new script at the same address starts clean.
    std::set<int> keys = std::move(found->second);
    scriptKeys.erase(found);
    for (int key : keys)
        removeBonus(key);
}

} // namespace cp
