#include "common/components/combat/torpedolauncher.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/components/systems/controlunit.h"
#include "common/data/column.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/data/finitevalues.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/util/localization.h"
#include "common/util/random.h"
#include "common/util/work/format.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace cp
{

namespace
{

constexpr int LauncherBlockType = 18;
// Storage space of an AI craft, whatever its plan.
constexpr float AIStorageSpace = 100000.0f;
// Key, index, group, capacity, count and loading type.
constexpr uint64_t MinShaftBytes = 6 * 4;
// A torpedo's stream form without its texts.
constexpr uint64_t MinTorpedoBytes = 129;

bool isWeaponGroup(int32_t group)
{
    return group >= TorpedoLauncher::NoWeaponGroup && group <= TorpedoLauncher::MaxWeaponGroup;
}

bool isShaftNumber(int32_t shaft)
{
    return shaft >= TorpedoLauncher::Storage && shaft < TorpedoLauncher::NumShafts;
}

// Reads a count of records and refuses one that the bytes left cannot hold.
uint32_t readCount(IInDataStream& in, uint64_t minRecordBytes, const char* what)
{
    uint32_t count = 0;
    in >> count;
    if (count > in.remaining() / minRecordBytes)
        throw std::runtime_error(std::string("torpedo launcher stream claims more ") + what + " than it holds");
    return count;
}

std::vector<TorpedoTemplate> readTorpedoes(IInDataStream& in)
{
    const uint32_t count = readCount(in, MinTorpedoBytes, "torpedoes");
    std::vector<TorpedoTemplate> torpedoes(count);
    for (TorpedoTemplate& torpedo : torpedoes)
        torpedo.deserialize(in);
    return torpedoes;
}

void writeTorpedoes(IOutDataStream& out, const std::vector<TorpedoTemplate>& torpedoes)
{
    out << uint32_t(torpedoes.size());
    for (const TorpedoTemplate& torpedo : torpedoes)
        torpedo.serialize(out);
}

std::string tableName(const ut::uuid& entityIndex, const char* name)
{
    return ut::format<int, std::string>("%i_%s_", TorpedoLauncher::Type, entityIndex.toString()) + name;
}

DataBase& databaseOf(const DataTable& table)
{
    if (!table.getDataBase())
        throw std::runtime_error("the torpedo launcher needs the entity table's database");
    return *table.getDataBase();
}

} // namespace

float TorpedoLauncher::TorpedoStorage::getUsedSpace() const
{
    float used = 0.0f;
    for (const TorpedoTemplate& torpedo : torpedoes)
        used += torpedo.size;
    return used;
}

float TorpedoLauncher::TorpedoStorage::getFreeSpace() const
{
    return std::max(maxSpace - getUsedSpace(), 0.0f);
}

bool TorpedoLauncher::TorpedoStorage::canTake(const TorpedoTemplate& torpedo) const
{
    switch (limitMode)
    {
    case ByCount:
        return torpedoes.size() < maxCount;
    case BySpace:
        return !(torpedo.size > getFreeSpace());
    default:
        return true;
    }
}

bool TorpedoLauncher::TorpedoStorage::add(const TorpedoTemplate& torpedo)
{
    if (!canTake(torpedo))
        return false;
    torpedoes.push_back(torpedo);
    return true;
}

TorpedoLauncher::Shaft::Shaft(int32_t index) : index(index)
{
    storage.limitMode = TorpedoStorage::ByCount;
}

TorpedoLauncher::TorpedoLauncher(Entity* entity)
    : EnergyConsumer(entity, Type, Slot), launchCooldown(ut::random().getFloat(10.0f, 20.0f))
{
    for (int32_t shaft = 0; shaft < NumShafts; ++shaft)
        shafts.emplace(shaft, Shaft(shaft));
}

TorpedoLauncher::TorpedoLauncher(const TorpedoLauncher& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), Owner::ChangeCallbackReceiver(other),
      shafts(other.shafts), storage(other.storage), requiredEnergy(other.requiredEnergy),
      launchCooldown(other.launchCooldown), launchRequested(other.launchRequested)
{
}

std::string TorpedoLauncher::getDisplayName() const
{
    return "Torpedo Launcher"_t;
}

TorpedoLauncher::TorpedoStorage* TorpedoLauncher::container(int shaft)
{
    if (shaft == Storage)
        return &storage;
    auto found = shafts.find(shaft);
    return found == shafts.end() ? nullptr : &found->second.storage;
}

const TorpedoLauncher::TorpedoStorage* TorpedoLauncher::container(int shaft) const
{
    return const_cast<TorpedoLauncher*>(this)->container(shaft);
}

const TorpedoLauncher::Shaft* TorpedoLauncher::getShaft(int shaft) const
{
    auto found = shafts.find(shaft);
    return found == shafts.end() ? nullptr : &found->second;
}

void TorpedoLauncher::recomputeRequiredEnergy()
{
    double sum = 0.0;
    for (const TorpedoTemplate& torpedo : storage.torpedoes)
        sum += torpedo.storageEnergyDrain;
    for (const auto& [number, shaft] : shafts)
        for (const TorpedoTemplate& torpedo : shaft.storage.torpedoes)
            sum += torpedo.storageEnergyDrain;
    requiredEnergy = sum;
}

void TorpedoLauncher::sendEvent(const DataStream& event)
{
    sendComponentEvent(event, 1);
}

void TorpedoLauncher::notifyAdded(int shaft, const TorpedoTemplate& torpedo)
{
    DataStream event;
    event << int32_t(Added) << int32_t(shaft);
    torpedo.serialize(event);
    sendEvent(event);
    const int index = int(container(shaft)->torpedoes.size()) - 1;
    changeReceivers.notify([&](ChangeCallbackReceiver& r) { r.onTorpedoAdded(*this, shaft, index, torpedo); });
    recomputeRequiredEnergy();
}

bool TorpedoLauncher::addTorpedo(int shaft, const TorpedoTemplate& torpedo)
{
    TorpedoStorage* target = nullptr;
    if (shaft == Storage)
        target = &storage;
    else if (auto found = shafts.find(shaft); found != shafts.end() && found->second.enabled)
        target = &found->second.storage;
    if (!target || !target->add(torpedo))
        return false;
    notifyAdded(shaft, torpedo);
    return true;
}

void TorpedoLauncher::removeTorpedo(int shaft, int index)
{
    if (!container(shaft))
        return;
    removeFrom(shaft, index);
}

void TorpedoLauncher::removeFrom(int shaft, int index)
{
    changeReceivers.notify([&](ChangeCallbackReceiver& r) { r.onTorpedoRemove(*this, shaft, index); });
    // Looked up again: a receiver may have changed the containers.
    if (TorpedoStorage* source = container(shaft); source && index >= 0 && size_t(index) < source->torpedoes.size())
        source->torpedoes.erase(source->torpedoes.begin() + index);
    DataStream event;
    event << int32_t(Removed) << int32_t(shaft) << int32_t(index);
    sendEvent(event);
    changeReceivers.notify([&](ChangeCallbackReceiver& r) { r.onTorpedoRemoved(*this, shaft, index); });
    recomputeRequiredEnergy();
}

void TorpedoLauncher::moveTorpedo(int fromShaft, int index, int toShaft)
{
    const TorpedoStorage* source = container(fromShaft);
    const TorpedoStorage* target = nullptr;
    if (toShaft == Storage)
        target = &storage;
    else if (const Shaft* shaft = getShaft(toShaft); shaft && shaft->enabled)
        target = &shaft->storage;
    if (!source || !target || index < 0 || size_t(index) >= source->torpedoes.size())
        return;
    const TorpedoTemplate copy = source->torpedoes[size_t(index)];
    // The torpedo still counts as held when both are the same container.
    if (!target->canTake(copy))
        return;
    removeTorpedo(fromShaft, index);
    addTorpedo(toShaft, copy);
}

void TorpedoLauncher::moveStorageTorpedoToShaft(int storageIndex, int shaft)
{
    moveTorpedo(Storage, storageIndex, shaft);
}

void TorpedoLauncher::loadShaftsAutomatically()
{
    if (storage.torpedoes.empty())
        return;
    for (int32_t number : getShafts())
    {
        const Shaft* shaft = getShaft(number);
        if (!shaft || shaft->automaticLoadingType == NoLoadingType)
            continue;
        for (size_t i = 0; i < storage.torpedoes.size(); ++i)
        {
            const TorpedoTemplate& torpedo = storage.torpedoes[i];
            if (torpedo.type == shaft->automaticLoadingType && shaft->storage.canTake(torpedo))
            {
                moveStorageTorpedoToShaft(int(i), number);
                break;
            }
        }
    }
}

void TorpedoLauncher::setShaftWeaponGroup(int shaft, int group)
{
    auto found = shafts.find(shaft);
    if (!isWeaponGroup(group) || found == shafts.end() || found->second.weaponGroup == group)
        return;
    found->second.weaponGroup = group;
    DataStream event;
    event << int32_t(GroupAssigned) << int32_t(shaft) << int32_t(group);
    sendEvent(event);
    changeReceivers.notify([&](ChangeCallbackReceiver& r) { r.onShaftWeaponIndexAssign(*this, shaft, group); });
}

void TorpedoLauncher::setShaftAutomaticLoadingType(int shaft, int type)
{
    auto found = shafts.find(shaft);
    if (found == shafts.end() || found->second.automaticLoadingType == type)
        return;
    found->second.automaticLoadingType = type;
    DataStream event;
    event << int32_t(LoadingTypeAssigned) << int32_t(shaft) << int32_t(type);
    sendEvent(event);
    changeReceivers.notify([&](ChangeCallbackReceiver& r) { r.onShaftAutomaticLoadingTypeAssign(*this, shaft, type); });
}

void TorpedoLauncher::clear()
{
    storage.torpedoes.clear();
    for (auto& [number, shaft] : shafts)
        shaft.storage.torpedoes.clear();
    recomputeRequiredEnergy();
    DataStream event;
    event << int32_t(FullState);
    serialize(event);
    sendEvent(event);
}

std::optional<TorpedoTemplate> TorpedoLauncher::getTorpedo(int index, int shaft) const
{
    const TorpedoStorage* source = container(shaft);
    if (!source || index < 0 || size_t(index) >= source->torpedoes.size())
        return std::nullopt;
    return source->torpedoes[size_t(index)];
}

uint32_t TorpedoLauncher::getNumTorpedoes() const
{
    size_t count = storage.torpedoes.size();
    for (const auto& [number, shaft] : shafts)
        count += shaft.storage.torpedoes.size();
    return uint32_t(count);
}

int TorpedoLauncher::getNumTorpedoes(int shaft) const
{
    const TorpedoStorage* source = container(shaft);
    return source ? int(source->torpedoes.size()) : 0;
}

std::vector<int32_t> TorpedoLauncher::getShafts() const
{
    std::vector<int32_t> numbers;
    for (const auto& [number, shaft] : shafts)
        numbers.push_back(number);
    return numbers;
}

TorpedoLauncher::LaunchGeometry TorpedoLauncher::computeLaunchGeometry(const ShapedBox& box)
{
    LaunchGeometry geometry;
    const Matrix orientation = box.getOrientation();
    geometry.ejectDirection = orientation.getRight();
    geometry.look = orientation.getLook();
    const glm::vec3 size = box.upper - box.lower;
    geometry.centre = (box.lower + box.upper) / 2.0f;
    geometry.launcherBox = box;

    // Grown by the extent of the eject direction, whatever its sign, so that a
    // shaft ejecting towards -X, -Y or -Z gets a real box beside it.
    ShapedBox clearance = box;
    const glm::vec3 grown = size + 20.0f * glm::abs(geometry.ejectDirection);
    clearance.setSize(grown);
    clearance.setCenter(geometry.centre + 0.5f * geometry.ejectDirection * (grown + size));
    clearance.setSize(0.95f * clearance.size());
    geometry.clearanceBox = clearance;

    geometry.exitPoint = geometry.centre + 0.5f * size * geometry.ejectDirection;
    const float extent = glm::length(size * geometry.ejectDirection);
    geometry.clearPoint = geometry.exitPoint + (extent + 3.0f) * geometry.ejectDirection;
    geometry.aimPoint = geometry.clearPoint + 20.0f * geometry.look;
    return geometry;
}

void TorpedoLauncher::updateShafts(Plan* plan)
{
    for (auto& [number, shaft] : shafts)
        shaft.enabled = false;

    Entity* entity = getEntity();
    BspTree* tree = entity ? entity->findComponent<BspTree>() : nullptr;
    if (tree && plan)
    {
        int32_t next = 0;
        for (const BlockPlanItem* item : plan->getPlan().getBlocksByType(LauncherBlockType))
        {
            auto found = shafts.find(next);
            if (found == shafts.end())
                break;
            const LaunchGeometry geometry = computeLaunchGeometry(item->block.getBox());
            if (tree->intersectsBox(geometry.clearanceBox, item->index))
                continue;

            Shaft& shaft = found->second;
            shaft.geometry = geometry;
            shaft.cooldown = 0.0f;
            shaft.enabled = true;
            const uint32_t capacity = shaftCapacity(item->block.getMaterial().value());
            // What no longer fits goes to the storage while it has room.
            while (shaft.storage.torpedoes.size() > capacity && storage.canTake(shaft.storage.torpedoes[capacity]))
            {
                const TorpedoTemplate moved = shaft.storage.torpedoes[capacity];
                removeTorpedo(next, int(capacity));
                addTorpedo(Storage, moved);
            }
            // Looked up again: the receivers may have run.
            Shaft& trimmed = shafts.at(next);
            trimmed.storage.maxCount = capacity;
            if (trimmed.storage.torpedoes.size() > capacity)
                trimmed.storage.torpedoes.resize(capacity);
            recomputeRequiredEnergy();
            ++next;
        }
    }

    for (int32_t number : getShafts())
    {
        const Shaft* shaft = getShaft(number);
        if (shaft && !shaft->enabled && shaft->weaponGroup != NoWeaponGroup)
            setShaftWeaponGroup(number, NoWeaponGroup);
    }
}

void TorpedoLauncher::refreshStorageSpace()
{
    Entity* entity = getEntity();
    if (entity && entity->isAIOwned())
    {
        storage.maxSpace = AIStorageSpace;
        return;
    }
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    const auto statistics = plan ? plan->getStatistics() : nullptr;
    storage.maxSpace = statistics ? float(statistics->torpedoStorage) : 0.0f;
}

void TorpedoLauncher::connect()
{
    Entity* entity = getEntity();
    if (!entity)
        return;
    if (Plan* plan = entity->findComponent<Plan>())
        plan->addChangeReceiver(Plan::getCallbackPriority(Type), this);
    if (Owner* owner = entity->findComponent<Owner>())
        owner->registerCallback(this, 0);
}

void TorpedoLauncher::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void TorpedoLauncher::onPlanChanged(Plan&, bool)
{
}

void TorpedoLauncher::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    refreshStorageSpace();
    updateShafts(&plan);
}

void TorpedoLauncher::onFactionIndexChanged(int32_t, int32_t)
{
    refreshStorageSpace();
}

void TorpedoLauncher::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << uint32_t(shafts.size());
    for (const auto& [number, shaft] : shafts)
    {
        out << number << shaft.index << shaft.weaponGroup << shaft.storage.maxCount;
        writeTorpedoes(out, shaft.storage.torpedoes);
        out << shaft.automaticLoadingType;
    }
    out << storage.maxCount;
    writeTorpedoes(out, storage.torpedoes);
}

void TorpedoLauncher::deserialize(IInDataStream& in)
{
    int32_t priority = -1;
    bool enabled = true;
    in >> priority >> enabled;

    Shafts read;
    const uint32_t count = readCount(in, MinShaftBytes, "shafts");
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t key = 0;
        Shaft shaft;
        in >> key >> shaft.index >> shaft.weaponGroup >> shaft.storage.maxCount;
        shaft.storage.torpedoes = readTorpedoes(in);
        in >> shaft.automaticLoadingType;
        // Only the ten shafts; a key read twice keeps its first shaft.
        if (key < 0 || key >= NumShafts || read.contains(key))
            continue;
        shaft.index = key;
        if (!isWeaponGroup(shaft.weaponGroup))
            shaft.weaponGroup = NoWeaponGroup;
        read.emplace(key, std::move(shaft));
    }
    uint32_t storageMaxCount = 0;
    in >> storageMaxCount;
    std::vector<TorpedoTemplate> stored = readTorpedoes(in);

    DataStream energy;
    energy << priority << enabled;
    EnergyConsumer::deserialize(energy);
    shafts.swap(read);
    storage.maxCount = storageMaxCount;
    storage.torpedoes.swap(stored);
    recomputeRequiredEnergy();
    if (Entity* entity = getEntity())
        updateShafts(entity->getComponent<Plan>());
}

void TorpedoLauncher::writeUpdate(IOutDataStream& out) const
{
    out << int32_t(EnergyState);
    EnergyConsumer::serialize(out);
}

void TorpedoLauncher::readUpdate(IInDataStream& in)
{
    int32_t kind = 0;
    in >> kind;
    int32_t shaft = 0, index = 0, other = 0;
    switch (kind)
    {
    case FullState:
        deserialize(in);
        break;
    case EnergyState:
        EnergyConsumer::deserialize(in);
        break;
    case Launched:
    {
        ut::uuid id;
        in >> id;
        const IScene* scene = getScene();
        if (Entity* torpedo = scene ? scene->getEntity(id) : nullptr)
            notifyTorpedoLaunched(*torpedo);
        break;
    }
    case Added:
    {
        TorpedoTemplate torpedo;
        in >> shaft;
        torpedo.deserialize(in);
        addTorpedo(shaft, torpedo);
        break;
    }
    case Moved:
        in >> shaft >> index >> other;
        moveTorpedo(shaft, index, other);
        break;
    case Removed:
        in >> shaft >> index;
        removeTorpedo(shaft, index);
        break;
    case GroupAssigned:
        in >> shaft >> other;
        setShaftWeaponGroup(shaft, other);
        break;
    case LoadingTypeAssigned:
        in >> shaft >> other;
        setShaftAutomaticLoadingType(shaft, other);
        break;
    default:
        break;
    }
}

void TorpedoLauncher::readClientUpdate(IInDataStream& in, int playerIndex)
{
    int32_t kind = 0;
    in >> kind;
    // A client may only rearrange what the craft holds: never whole launchers
    // or torpedoes of its own making.
    int32_t shaft = 0, index = 0, other = 0;
    switch (kind)
    {
    case Moved:
        in >> shaft >> index >> other;
        break;
    case Removed:
        in >> shaft >> index;
        break;
    case GroupAssigned:
    case LoadingTypeAssigned:
        in >> shaft >> other;
        break;
    default:
        return;
    }

    Entity* entity = getEntity();
    if (!entity)
        return;
    const ControlUnit* unit = entity->findComponent<ControlUnit>();
    if (playerIndex != entity->getFactionIndex() && !(unit && unit->isPlayerAPilot(playerIndex)))
        return;
    if (!isShaftNumber(shaft))
        return;
    const TorpedoStorage* source = container(shaft);
    const bool indexInside = source && index >= 0 && size_t(index) < source->torpedoes.size();

    switch (kind)
    {
    case Moved:
        if (indexInside && isShaftNumber(other))
            moveTorpedo(shaft, index, other);
        break;
    case Removed:
        if (indexInside)
            removeTorpedo(shaft, index);
        break;
    case GroupAssigned:
        if (isWeaponGroup(other))
            setShaftWeaponGroup(shaft, other);
        break;
    case LoadingTypeAssigned:
        setShaftAutomaticLoadingType(shaft, other);
        break;
    default:
        break;
    }
}

void TorpedoLauncher::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    DataBase& database = databaseOf(table);
    DataTable& shaftsTable = *database.createTable(tableName(entityIndex, "TorpedoLauncher_Shafts"), BaseColumn::Int32);
    DataTable& torpedoesTable = *database.createTable(tableName(entityIndex, "TorpedoLauncher_Torpedoes"));
    toDataTables(row, shaftsTable, torpedoesTable);
}

void TorpedoLauncher::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    const DataBase& database = databaseOf(table);
    fromDataTables(row, database.findTable(tableName(entityIndex, "TorpedoLauncher_Shafts")),
                   database.findTable(tableName(entityIndex, "TorpedoLauncher_Torpedoes")));
}

void TorpedoLauncher::toDataTables(const DataRow& row, DataTable& shaftsTable, DataTable& torpedoesTable) const
{
    row.set<float>("max_space", storage.maxSpace);
    for (const auto& [number, shaft] : shafts)
    {
        std::string reason;
        // A table that holds the key already keeps its row.
        const DataRow shaftRow = shaftsTable.newRow<int32_t>(number, reason);
        if (!shaftRow.isValid())
            continue;
        shaftRow.set<int>("weapon_group", shaft.weaponGroup);
        shaftRow.set<bool>("enabled", shaft.enabled);
        shaftRow.set<unsigned int>("max_size", shaft.storage.maxCount);
        shaftRow.set<int>("automatic_loading_type", shaft.automaticLoadingType);
    }
    const auto writeRows = [&](int32_t number, const TorpedoStorage& held)
    {
        for (const TorpedoTemplate& torpedo : held.torpedoes)
        {
            const DataRow torpedoRow = torpedoesTable.newRow();
            torpedo.toTable(torpedoRow, "");
            torpedoRow.set<int>("torpedo_shaft", number);
        }
    };
    for (const auto& [number, shaft] : shafts)
        writeRows(number, shaft.storage);
    writeRows(Storage, storage);
}

void TorpedoLauncher::fromDataTables(const DataRow& row, DataTable* shaftsTable, DataTable* torpedoesTable)
{
    Shafts readShafts = shafts;
    TorpedoStorage readStorage = storage;
    readStorage.limitMode = TorpedoStorage::BySpace;
    readStorage.maxSpace = ut::finiteColumn(row, "max_space", 0.0f);

    if (shaftsTable)
    {
        for (const DataRow shaftRow : *shaftsTable)
        {
            auto found = readShafts.find(shaftRow.getKey<int32_t>());
            if (found == readShafts.end())
                continue;
            Shaft& shaft = found->second;
            shaft.weaponGroup = shaftRow.get<int>("weapon_group", NoWeaponGroup);
            if (!isWeaponGroup(shaft.weaponGroup))
                shaft.weaponGroup = NoWeaponGroup;
            shaft.enabled = shaftRow.get<bool>("enabled", false);
            shaft.storage.limitMode = TorpedoStorage::ByCount;
            shaft.storage.maxCount = shaftRow.get<unsigned int>("max_size", 0u);
            if (shaft.storage.torpedoes.size() > shaft.storage.maxCount)
                shaft.storage.torpedoes.resize(shaft.storage.maxCount);
            shaft.automaticLoadingType = shaftRow.get<int>("automatic_loading_type", NoLoadingType);
        }
    }

    if (torpedoesTable)
    {
        for (const DataRow torpedoRow : *torpedoesTable)
        {
            TorpedoTemplate torpedo;
            torpedo.fromTable(torpedoRow, "");
            const int32_t number = torpedoRow.get<int>("torpedo_shaft", Storage);
            auto found = readShafts.find(number);
            TorpedoStorage& target = found == readShafts.end() ? readStorage : found->second.storage;
            target.add(torpedo);
        }
    }

    shafts.swap(readShafts);
    std::swap(storage, readStorage);
    recomputeRequiredEnergy();
}

} // namespace cp
