#include "common/components/systems/shipsystem.h"

#include "common/components/spatial/intersection.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/scripthost.h"
#include "common/entity/simplescriptvalues.h"
#include "common/script/callablescript.h"
#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "common/util/work/format.h"
#include "common/world/items/systemupgradetemplate.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

namespace cp
{

namespace
{

constexpr int scriptsType = 10;
constexpr int32_t computerCoreBlock = 54;
constexpr unsigned consumerBytes = 5;
// An empty slot is one byte; a remaining entry its index and the has-upgrade byte.
constexpr uint64_t minSlotBytes = 1;
constexpr uint64_t minRemainingBytes = 5;

std::shared_ptr<ShipSystem::SystemSlot> copyOf(const std::shared_ptr<ShipSystem::SystemSlot>& slot)
{
    if (!slot)
        return nullptr;
    auto copy = std::make_shared<ShipSystem::SystemSlot>(*slot);
    copy->upgrade = std::make_shared<SystemUpgradeTemplate>(slot->upgrade ? *slot->upgrade : SystemUpgradeTemplate());
    return copy;
}

// The arguments of an upgrade script's functions: the seed folded to 32 bits,
// the rarity's value and the permanent flag.
std::vector<LuaValueEx> upgradeArguments(const ShipSystem::SystemSlot& slot)
{
    return {LuaValueEx(int(slot.upgrade->seed.toInt32())), LuaValueEx(slot.upgrade->rarity.toInt()),
            LuaValueEx(slot.permanent)};
}

bool isNumber(const LuaValueEx& value)
{
    if (value.which() != 0)
        return false;
    const int which = value.getValue().which();
    return which == LuaValue::Int || which == LuaValue::Uint || which == LuaValue::Double;
}

// A global read as a flag: false, nil, 0 and texts are false.
bool readsTrue(const LuaValueEx& value)
{
    if (value.which() != 0)
        return true;
    const LuaValue single = value.getValue();
    return single.which() != LuaValue::String && single.toBool();
}

DataBase& databaseOf(const DataTable& table)
{
    if (!table.getDataBase())
        throw std::runtime_error("the ship system needs the entity table's database");
    return *table.getDataBase();
}

} // namespace

ShipSystem::ShipSystem(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

ShipSystem::ShipSystem(const ShipSystem& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), ScriptsCallbackReceiver(other),
      baseEnergy(other.baseEnergy), installedCount(other.installedCount)
{
    slots.reserve(other.slots.size());
    for (const auto& slot : other.slots)
        slots.push_back(copyOf(slot));
    for (const auto& [index, upgrade] : other.remaining)
        remaining[index] = upgrade ? std::make_shared<SystemUpgradeTemplate>(*upgrade) : nullptr;
}

ShipSystem::~ShipSystem() = default;

void ShipSystem::registerCallbackReceiver(CallbackReceiver* receiver, int32_t order)
{
    receivers.add(receiver, order);
}

template <class F>
void ShipSystem::notify(F&& f)
{
    receivers.notify([&](CallbackReceiver& receiver) { f(receiver); });
}

std::shared_ptr<const SystemUpgradeTemplate> ShipSystem::getUpgrade(unsigned index) const
{
    if (index < slots.size() && slots[index])
        return slots[index]->upgrade;
    const auto it = remaining.find(int(std::min<unsigned>(index, INT_MAX)));
    return it == remaining.end() ? nullptr : it->second;
}

bool ShipSystem::isPermanent(unsigned index) const
{
    if (index < slots.size())
        return slots[index] && slots[index]->permanent;
    return remaining.contains(int(std::min<unsigned>(index, INT_MAX)));
}

bool ShipSystem::canRemovePermanentUpgrades() const
{
    const Entity* craft = getEntity();
    IScene* scene = craft ? craft->getScene() : nullptr;
    if (!scene)
        return false;
    const auto& enemies = scene->getEnemies(craft->getFactionIndex());
    const auto* craftIntersection = craft->findComponent<Intersection>();
    // Entities with scripts first, then those with plain script values.
    for (const int type : {10, SimpleScriptValues::Type})
    {
        for (Entity* other : scene->getEntitiesByComponent(type))
        {
            const LuaValue value = other->getValue("remove_permanent_upgrades");
            const bool set = value.which() == LuaValue::String ||
                             (value.which() == LuaValue::Object ? value.get<UserObject*>() != nullptr
                                                                : value.toDouble() != 0.0);
            if (!set || enemies.contains(other))
                continue;
            const auto* otherIntersection = other->findComponent<Intersection>();
            const float distance =
                craftIntersection && otherIntersection ? craftIntersection->getDistance(*otherIntersection) : 0.0f;
            if (distance <= 310.0f)
                return true;
        }
    }
    return false;
}

int ShipSystem::getVolumeForSlot(unsigned index)
{
    if (index >= slotVolumes.size())
    {
        ut::err << ut::format("only %1% slots are allowed", slotVolumes.size()) << std::endl;
        return slotVolumes.back();
    }
    return slotVolumes[index];
}

bool ShipSystem::setUpgrade(const SystemUpgradeTemplate& upgrade, unsigned index, bool permanent)
{
    if (index >= slots.size())
    {
        ut::err << ut::format("only %1% slots available, slot: %2%", slots.size(), index) << std::endl;
        return false;
    }
    if (slots[index])
    {
        ut::err << ut::format("upgrade slot %1% is occupied", index) << std::endl;
        return false;
    }
    ScriptHost* host = getHost();
    if (!host)
        throw std::runtime_error("Component Scripts not found");
    // The script name comes with the item: only names that stay inside the
    // script folders are recorded (the refusal is logged there).
    if (entityScriptCandidates(upgrade.script).empty())
        return false;
    const int scriptIndex = host->getNewScriptIndex();
    if (host->hasScript(scriptIndex))
        throw std::invalid_argument("index is already taken");

    auto slot = std::make_shared<SystemSlot>();
    slot->scriptIndex = scriptIndex;
    slot->upgrade = std::make_shared<SystemUpgradeTemplate>(upgrade);
    slot->permanent = permanent;

    host->insertScriptName(scriptIndex, upgrade.script);
    if (lua::ICallableScript* script = host->loadScript(scriptIndex))
    {
        if (script->isFunctionDefined("initialize"))
            script->call("initialize", upgradeArguments(*slot));
        host->startScript(scriptIndex);
    }
    slots[index] = std::move(slot);
    markForSync(true);
    recount();
    return true;
}

int ShipSystem::addUpgrade(const SystemUpgradeTemplate& upgrade, bool permanent)
{
    const auto empty = std::find(slots.begin(), slots.end(), nullptr);
    if (empty == slots.end())
    {
        ut::err << "ship system has no empty upgrade slot" << std::endl;
        return -1;
    }
    const unsigned index = unsigned(empty - slots.begin());
    return setUpgrade(upgrade, index, permanent) ? int(index) : -1;
}

void ShipSystem::removeUpgrade(unsigned index)
{
    if (index < slots.size())
    {
        const std::shared_ptr<SystemSlot> slot = slots[index];
        if (!slot)
            return;
        notify([&](CallbackReceiver& receiver) { receiver.onUpgradeReturned(*this, *slot->upgrade); });
        removeSlotScript(index);
        return;
    }
    const auto it = remaining.find(int(std::min<unsigned>(index, INT_MAX)));
    if (it == remaining.end())
        return;
    const std::shared_ptr<SystemUpgradeTemplate> upgrade = it->second;
    if (upgrade)
        notify([&](CallbackReceiver& receiver) { receiver.onUpgradeReturned(*this, *upgrade); });
    remaining.erase(int(index));
}

void ShipSystem::clear()
{
    for (unsigned index = 0; index < slots.size(); ++index)
        if (slots[index])
            removeUpgrade(index);
    // Remaining entries go by their own key: one may sit under the index of
    // an existing slot (its return refused or never tried).
    while (!remaining.empty())
    {
        const auto first = remaining.begin();
        const std::shared_ptr<SystemUpgradeTemplate> upgrade = first->second;
        remaining.erase(first);
        if (upgrade)
            notify([&](CallbackReceiver& receiver) { receiver.onUpgradeReturned(*this, *upgrade); });
    }
}

void ShipSystem::swap(unsigned a, unsigned b)
{
    if (a >= slots.size() || b >= slots.size())
    {
        ut::err << ut::format("only %1% slots available, slot: %2%", slots.size(), a >= slots.size() ? a : b)
                << std::endl;
        return;
    }
    if ((slots[a] && slots[a]->permanent) || (slots[b] && slots[b]->permanent))
        return;
    std::swap(slots[a], slots[b]);
    markForSync(true);
}

void ShipSystem::setNumSlots(unsigned count, bool drop)
{
    if (count > maxSlots)
    {
        ut::err << ut::format("%1% upgrade slots asked for, %2% given", count, maxSlots) << std::endl;
        count = maxSlots;
    }
    const size_t previous = slots.size();
    for (size_t index = count; index < previous; ++index)
    {
        const std::shared_ptr<SystemSlot> slot = slots[index];
        if (!slot)
            continue;
        if (slot->permanent)
        {
            notify([&](CallbackReceiver& receiver) { receiver.onUpgradeStored(*this, *slot->upgrade); });
            remaining[int(index)] = slot->upgrade;
        }
        else if (drop)
            notify([&](CallbackReceiver& receiver) { receiver.onUpgradeDropped(*this, *slot->upgrade); });
        else
            notify([&](CallbackReceiver& receiver) { receiver.onUpgradeReturned(*this, *slot->upgrade); });
        removeSlotScript(unsigned(index));
    }
    slots.resize(count);

    // Stored upgrades return to their slots; without scripts they wait on.
    if (getHost())
    {
        for (size_t index = previous; index < count; ++index)
        {
            const auto it = remaining.find(int(index));
            if (it == remaining.end() || !it->second)
                continue;
            const std::shared_ptr<SystemUpgradeTemplate> upgrade = it->second;
            if (setUpgrade(*upgrade, unsigned(index), true))
                remaining.erase(int(index));
        }
    }
    if (slots.size() != previous)
        recount();
    markForSync(true);
}

double ShipSystem::getRequiredEnergy() const
{
    double total = baseEnergy;
    ScriptHost* host = getHost();
    for (const auto& slot : slots)
    {
        if (!slot)
            continue;
        if (slot->energyMode == SystemSlot::Fixed)
        {
            total += slot->energy;
            continue;
        }
        lua::ICallableScript* script = host ? host->findScript(slot->scriptIndex) : nullptr;
        if (!script)
        {
            if (slot->energyMode == SystemSlot::NotAsked)
            {
                slot->energyMode = SystemSlot::Fixed;
                slot->energy = 0.0;
            }
            continue;
        }
        const double energy = askEnergy(*slot, *script);
        if (slot->energyMode == SystemSlot::NotAsked)
        {
            slot->energy = energy;
            slot->energyMode =
                readsTrue(script->getVariable("FixedEnergyRequirement")) ? SystemSlot::Fixed : SystemSlot::AskAlways;
        }
        total += energy;
    }
    return total;
}

double ShipSystem::askEnergy(SystemSlot& slot, lua::ICallableScript& script) const
{
    if (script.getStatus() == lua::ICallableScript::Status::Terminated)
        return 0.0;
    const auto results = script.call("getEnergy", upgradeArguments(slot));
    if (!results)
        return 0.0;
    if (results->empty() || !isNumber(results->front()))
    {
        if (!slot.reportedBadEnergy)
        {
            slot.reportedBadEnergy = true;
            ut::err << "Upgrade script \"" << slot.upgrade->script
                    << "\" answered \"getEnergy\" without a number; it counts 0" << std::endl;
        }
        return 0.0;
    }
    return results->front().toDouble();
}

std::string ShipSystem::getDisplayName() const
{
    return "Ship Systems"_t;
}

void ShipSystem::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << uint32_t(slots.size());
    for (const auto& slot : slots)
    {
        out << uint8_t(slot ? 1 : 0);
        if (!slot)
            continue;
        out << int32_t(slot->scriptIndex) << uint8_t(slot->upgrade ? 1 : 0);
        if (slot->upgrade)
            slot->upgrade->serialize(out);
        out << slot->permanent;
    }
    out << uint32_t(remaining.size());
    for (const auto& [index, upgrade] : remaining)
    {
        out << int32_t(index) << uint8_t(upgrade ? 1 : 0);
        if (upgrade)
            upgrade->serialize(out);
    }
}

void ShipSystem::deserialize(IInDataStream& in)
{
    // Everything is read aside and taken over at the end.
    DataStream consumer(consumerBytes);
    in.read(consumer.data(), consumerBytes);

    uint32_t count = 0;
    in >> count;
    if (count > maxSlots || count > in.remaining() / minSlotBytes)
        throw std::runtime_error("ship system stream claims " + std::to_string(count) + " upgrade slots");
    std::vector<std::shared_ptr<SystemSlot>> readSlots(count);
    for (auto& slot : readSlots)
    {
        uint8_t occupied = 0;
        in >> occupied;
        if (!occupied)
            continue;
        slot = std::make_shared<SystemSlot>();
        slot->upgrade = std::make_shared<SystemUpgradeTemplate>();
        int32_t scriptIndex = -1;
        uint8_t hasUpgrade = 0;
        in >> scriptIndex >> hasUpgrade;
        slot->scriptIndex = scriptIndex;
        if (hasUpgrade)
            slot->upgrade->deserialize(in);
        in >> slot->permanent;
    }

    uint32_t entries = 0;
    in >> entries;
    if (entries > maxSlots || entries > in.remaining() / minRemainingBytes)
        throw std::runtime_error("ship system stream claims " + std::to_string(entries) + " remaining upgrades");
    std::map<int, std::shared_ptr<SystemUpgradeTemplate>> readRemaining;
    for (uint32_t i = 0; i < entries; ++i)
    {
        int32_t index = 0;
        uint8_t hasUpgrade = 0;
        in >> index >> hasUpgrade;
        if (!hasUpgrade)
            continue;
        auto upgrade = std::make_shared<SystemUpgradeTemplate>();
        upgrade->deserialize(in);
        readRemaining[index] = std::move(upgrade);
    }

    EnergyConsumer::deserialize(consumer);
    slots = std::move(readSlots);
    remaining = std::move(readRemaining);
}

void ShipSystem::readUpdate(IInDataStream& in)
{
    deserialize(in);
    recount();
}

void ShipSystem::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    row.set<unsigned int>("allowed_upgrades", unsigned(slots.size()));
    DataBase& database = databaseOf(table);
    DataTable& own = *database.createTable(componentTableName(Type, entityIndex, "ShipSystem"));
    for (size_t index = 0; index < slots.size(); ++index)
    {
        const auto& slot = slots[index];
        if (!slot)
            continue;
        DataRow slotRow = own.newRow();
        slotRow.set<unsigned int>("index", unsigned(index));
        slotRow.set<int>("script_index", slot->scriptIndex);
        slotRow.set<bool>("permanent", slot->permanent);
        slot->upgrade->toTable("", slotRow);
    }
    DataTable& stored = *database.createTable(componentTableName(Type, entityIndex, "ShipSystem_remaining"));
    for (const auto& [index, upgrade] : remaining)
    {
        if (!upgrade)
            continue;
        DataRow storedRow = stored.newRow();
        storedRow.set<int>("slot", index);
        upgrade->toTable("", storedRow);
    }
}

void ShipSystem::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    clear();
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    unsigned allowed = row.get<unsigned int>("allowed_upgrades", 0);
    if (allowed > maxSlots)
    {
        ut::err << "Ship system of entity " << entityIndex.toString() << " was saved with " << allowed
                << " upgrade slots; " << maxSlots << " are kept" << std::endl;
        allowed = maxSlots;
    }
    setNumSlots(allowed, false);

    // The scripts are not loaded here: the entity's scripts restore their own.
    DataBase& database = databaseOf(table);
    DataTable& own = *database.getTable(componentTableName(Type, entityIndex, "ShipSystem"));
    for (DataRow slotRow : own)
    {
        auto slot = std::make_shared<SystemSlot>();
        slot->scriptIndex = slotRow.get<int>("script_index", -1);
        slot->permanent = slotRow.get<bool>("permanent", false);
        slot->upgrade = std::make_shared<SystemUpgradeTemplate>();
        slot->upgrade->fromTable("", slotRow);
        const unsigned index = slotRow.get<unsigned int>("index", UINT_MAX);
        if (index < slots.size())
            slots[index] = std::move(slot);
    }
    if (DataTable* stored = database.findTable(componentTableName(Type, entityIndex, "ShipSystem_remaining")))
    {
        for (DataRow storedRow : *stored)
        {
            auto upgrade = std::make_shared<SystemUpgradeTemplate>();
            upgrade->fromTable("", storedRow);
            const int index = storedRow.get<int>("slot", -1);
            if (index >= 0 && uint32_t(index) < maxSlots)
                remaining[index] = std::move(upgrade);
        }
    }
    recount();
}

void ShipSystem::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
    if (ScriptHost* host = getHost())
        host->registerCallbackReceiver(this, 0);
}

ShipSystem* ShipSystem::clone() const
{
    return new ShipSystem(*this);
}

void ShipSystem::onPlanChanged(Plan&, bool)
{
}

void ShipSystem::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    if (!statistics)
        return;
    baseEnergy = statistics->getBlockEnergyDrain(computerCoreBlock);
    unsigned count = 0;
    if (!plan.empty())
    {
        const auto open = std::count_if(slotVolumes.begin(), slotVolumes.end(),
                                        [&](int volume) { return double(volume) <= statistics->volume; });
        count = std::max(1u, unsigned(open));
    }
    setNumSlots(count, work.byBuilding);
}

void ShipSystem::onScriptRemoved(Scripts*, Script* script)
{
    const ScriptHost* host = getHost();
    const int index = host ? host->getScriptIndex(script) : -1;
    if (index != -1)
        emptySlotsOf(index);
}

ScriptHost* ShipSystem::getHost() const
{
    const Entity* entity = getEntity();
    return entity ? dynamic_cast<ScriptHost*>(entity->getComponentAtSlot(TypeToSlot(scriptsType))) : nullptr;
}

void ShipSystem::removeSlotScript(unsigned index)
{
    if (index >= slots.size())
    {
        ut::err << ut::format("only %1% slots available, slot: %2%", slots.size(), index) << std::endl;
        return;
    }
    const std::shared_ptr<SystemSlot> slot = slots[index];
    if (!slot)
        return;
    if (ScriptHost* host = getHost())
        host->removeScript(slot->scriptIndex);
    // Without running scripts nobody calls back: the slot is emptied here,
    // or the upgrade would stay installed after it was handed out.
    if (index < slots.size() && slots[index] == slot)
    {
        slots[index].reset();
        notify([&](CallbackReceiver& receiver) { receiver.onUpgradeUninstalled(*this, *slot->upgrade); });
        recount();
    }
}

void ShipSystem::emptySlotsOf(int scriptIndex)
{
    bool emptied = false;
    for (auto& entry : slots)
    {
        if (!entry || entry->scriptIndex != scriptIndex)
            continue;
        const std::shared_ptr<SystemSlot> slot = std::move(entry);
        entry.reset();
        emptied = true;
        notify([&](CallbackReceiver& receiver) { receiver.onUpgradeUninstalled(*this, *slot->upgrade); });
    }
    if (emptied)
        recount();
}

void ShipSystem::recount()
{
    installedCount = int(std::count_if(slots.begin(), slots.end(), [](const auto& slot) { return slot != nullptr; }));
    notify([&](CallbackReceiver& receiver) { receiver.onSlotsChanged(*this); });
}

} // namespace cp
