#include "common/components/crew/cargobay.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/scripts.h"
#include "common/util/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace cp
{

namespace
{

constexpr int32_t cargoHoldStat = 20;
// The smallest stream form of an entry: four empty texts, price, size, four
// marks, a tag count and the amount.
constexpr uint64_t minimumEntryBytes = 4 * 4 + 4 + 4 + 4 + 4 + 4;

const char* const ruleColumns[] = {"pick_up_defaults", "pick_up_stolen", "pick_up_illegal",
                                   "pick_up_dangerous", "pick_up_scrap",   "pick_up_ore"};

} // namespace

void CargoBay::Cargo::serialize(IOutDataStream& out) const
{
    out << good << uint32_t(amount);
}

void CargoBay::Cargo::deserialize(IInDataStream& in)
{
    TradingGood readGood;
    uint32_t readAmount = 0;
    in >> readGood >> readAmount;
    good = std::move(readGood);
    amount = int32_t(readAmount);
}

CargoBay::CargoBay(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

CargoBay::CargoBay(const CargoBay& other)
    : BaseComponent(other), PlanChangeCallbackReceiver(other), StatsBonuses::ChangeReceiver(other),
      cargos(other.cargos), rules(other.rules), usedSpace(other.usedSpace), space(other.space),
      atLeastOne(other.atLeastOne), fixedSize(other.fixedSize)
{
}

void CargoBay::registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority)
{
    callbackReceivers.add(receiver, priority);
}

void CargoBay::registerHoldChangeReceiver(CargoHoldChangeCallbackReceiver* receiver, int32_t priority)
{
    holdChangeReceivers.add(receiver, priority);
}

CargoBay::Cargo* CargoBay::findEntry(const TradingGood& good)
{
    for (Cargo& cargo : cargos)
        if (cargo.good.isSameGood(good))
            return &cargo;
    return nullptr;
}

int32_t CargoBay::addCargo(const TradingGood& good, int32_t amount)
{
    // Nothing is ever made from a request below one unit.
    if (amount < 1)
        return 0;
    const int32_t fit = good.size > 0.0f ? ut::saturatingCast<int32_t>((space - usedSpace) / good.size) : INT32_MAX;
    amount = std::min(amount, fit);
    Cargo* entry = findEntry(good);
    if (atLeastOne && cargos.empty())
        amount = std::max(amount, 1);
    else if (amount < 1)
        return 0;
    if (entry)
    {
        amount = std::min(amount, INT32_MAX - entry->amount);
        if (amount < 1)
            return 0;
        entry->amount += amount;
    }
    else
        cargos.emplace_back(good, amount);
    usedSpace += float(amount) * good.size;
    notifyCargoChanged(good, amount);
    return amount;
}

void CargoBay::removeCargo(const TradingGood& good, int32_t amount)
{
    if (amount <= 0)
        return;
    if (Cargo* entry = findEntry(good))
    {
        const TradingGood held = entry->good;
        if (amount < entry->amount)
        {
            entry->amount -= amount;
            usedSpace -= held.size * float(amount);
            notifyCargoChanged(good, -amount);
        }
        else
        {
            const int32_t old = entry->amount;
            entry->amount = 0;
            usedSpace -= held.size * float(old);
            if (old != 0)
                notifyCargoChanged(good, -old);
        }
    }
    removeEmptyCargos();
}

void CargoBay::removeCargo(const std::string& name, int32_t amount)
{
    if (amount <= 0)
        return;
    int32_t remaining = amount;
    for (size_t i = 0; i < cargos.size() && remaining > 0; ++i)
    {
        if (cargos[i].good.name != name)
            continue;
        // A receiver may change the bay: work on copies of the entry's values.
        const TradingGood good = cargos[i].good;
        const int32_t taken = std::min(cargos[i].amount, remaining);
        cargos[i].amount -= taken;
        usedSpace -= good.size * float(taken);
        remaining -= taken;
        if (taken != 0)
            notifyCargoChanged(good, -taken);
    }
    removeEmptyCargos();
}

std::vector<CargoBay::Cargo> CargoBay::destroyCargo(float volume)
{
    std::vector<Cargo> destroyed;
    if (!(volume > 0.0f) || !(usedSpace > 0.0f))
        return destroyed;
    const float x = std::min(volume, usedSpace);
    const float total = usedSpace;
    float gone = 0.0f;
    for (Cargo& cargo : cargos)
    {
        const int32_t take =
            std::min(cargo.amount, ut::saturatingCast<int32_t>(std::ceil(x / total * float(cargo.amount))));
        cargo.amount -= take;
        destroyed.emplace_back(cargo.good, take);
        gone += float(take) * cargo.good.size;
        if (gone > x)
            break;
    }
    usedSpace = total - gone;
    removeEmptyCargos();
    for (const Cargo& cargo : destroyed)
        if (cargo.amount != 0)
            notifyCargoChanged(cargo.good, -cargo.amount);
    return destroyed;
}

void CargoBay::clear()
{
    const auto moved = std::move(cargos);
    cargos.clear();
    usedSpace = 0.0f;
    for (const Cargo& cargo : moved)
        if (cargo.amount != 0)
            notifyCargoChanged(cargo.good, -cargo.amount);
}

int32_t CargoBay::add(const CargoBay& other)
{
    const auto entries = other.cargos;
    int32_t result = 0;
    for (const Cargo& cargo : entries)
        result = addCargo(cargo.good, cargo.amount);
    return result;
}

void CargoBay::transferCargos(CargoBay& other)
{
    const auto entries = other.cargos;
    for (const Cargo& cargo : entries)
    {
        const int32_t added = addCargo(cargo.good, cargo.amount);
        if (added > 0)
            other.removeCargo(cargo.good, added);
    }
}

int32_t CargoBay::getCargoAmount(const TradingGood& good) const
{
    const Cargo* cargo = findCargo(good);
    return cargo ? cargo->amount : 0;
}

int32_t CargoBay::getCargoAmount(const std::string& name) const
{
    int64_t sum = 0;
    for (const Cargo& cargo : cargos)
        if (cargo.good.name == name)
            sum += cargo.amount;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::map<TradingGood, int32_t> CargoBay::findCargos(const std::string& name) const
{
    std::map<TradingGood, int32_t> found;
    for (const Cargo& cargo : cargos)
        if (cargo.good.name == name)
            found.emplace(cargo.good, cargo.amount);
    return found;
}

const CargoBay::Cargo* CargoBay::findCargo(const TradingGood& good) const
{
    for (const Cargo& cargo : cargos)
        if (cargo.good.isSameGood(good))
            return &cargo;
    return nullptr;
}

const CargoBay::Cargo& CargoBay::getCargo(const TradingGood& good) const
{
    if (const Cargo* cargo = findCargo(good))
        return *cargo;
    throw std::runtime_error("cargo " + good.name + " not found");
}

std::string CargoBay::getSummary(int32_t count, bool withAmounts) const
{
    // Largest first; of equal amounts the later entry first.
    std::vector<const Cargo*> order;
    for (auto it = cargos.rbegin(); it != cargos.rend(); ++it)
        order.push_back(&*it);
    std::stable_sort(order.begin(), order.end(), [](const Cargo* a, const Cargo* b) { return a->amount > b->amount; });
    std::string text;
    for (size_t i = 0; i < order.size() && (i == 0 || int64_t(i) < int64_t(count)); ++i)
    {
        if (i)
            text += ", ";
        if (withAmounts)
            text += std::to_string(order[i]->amount) + " ";
        text += order[i]->good.displayName(2);
    }
    return text;
}

void CargoBay::setSpace(float value)
{
    if (value == space)
        return;
    const float old = space;
    space = value;
    notifyHoldChanged(old);
}

void CargoBay::recomputeSpace(Plan* plan, StatsBonuses* bonuses)
{
    const float old = space;
    const auto statistics = plan ? plan->getStatistics() : nullptr;
    space = statistics ? float(statistics->cargoHold) : 0.0f;
    if (bonuses)
        space = std::max(0.0f, bonuses->getBonusedValue(cargoHoldStat, space));
    notifyHoldChanged(old);
}

float CargoBay::getPlanSpace(bool withBonus) const
{
    const Entity* entity = getEntity();
    const auto* plan = entity ? entity->findComponent<Plan>() : nullptr;
    const auto statistics = plan ? plan->getStatistics() : nullptr;
    float volume = statistics ? float(statistics->cargoHold) : 0.0f;
    if (withBonus)
        if (const auto* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr)
            volume = std::max(0.0f, bonuses->getBonusedValue(cargoHoldStat, volume));
    return volume;
}

void CargoBay::setRule(Rule rule, bool value)
{
    if (value)
        rules |= 1u << rule;
    else
        rules &= ~(1u << rule);
    sendRules();
}

void CargoBay::writeRulesUpdate(IOutDataStream& out) const
{
    out << uint32_t(RulesChanged) << uint64_t(rules);
}

void CargoBay::sendRules()
{
    DataStream event;
    writeRulesUpdate(event);
    sendComponentEvent(event, 1);
}

void CargoBay::connect()
{
    Entity* entity = getEntity();
    if (auto* plan = entity->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
    if (auto* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void CargoBay::onPlanChanged(Plan&, bool)
{
}

void CargoBay::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    if (!fixedSize)
        recomputeSpace(&plan, getEntity()->findComponent<StatsBonuses>());
}

void CargoBay::onStatsBonusesChanged(StatsBonuses& bonuses)
{
    if (!fixedSize)
        recomputeSpace(getEntity()->findComponent<Plan>(), &bonuses);
}

void CargoBay::serialize(IOutDataStream& out) const
{
    out << space << uint64_t(rules) << atLeastOne << fixedSize << uint32_t(cargos.size());
    for (const Cargo& cargo : cargos)
        out << cargo;
}

void CargoBay::deserialize(IInDataStream& in)
{
    float readSpace = 0.0f;
    uint64_t readRules = 0;
    bool readAtLeastOne = false;
    bool readFixedSize = false;
    uint32_t count = 0;
    in >> readSpace >> readRules >> readAtLeastOne >> readFixedSize >> count;
    if (count > in.remaining() / minimumEntryBytes)
        throw std::runtime_error("cargo bay stream claims more entries than it holds");
    std::vector<Cargo> readCargos(count);
    float used = 0.0f;
    for (Cargo& cargo : readCargos)
    {
        in >> cargo;
        used += float(cargo.amount) * cargo.good.size;
    }
    space = readSpace;
    rules = uint32_t(readRules & 0xFFFF);
    atLeastOne = readAtLeastOne;
    fixedSize = readFixedSize;
    cargos = std::move(readCargos);
    usedSpace = used;
}

void CargoBay::writeUpdate(IOutDataStream& out) const
{
    out << uint32_t(Full);
}

void CargoBay::readUpdate(IInDataStream& in)
{
    uint32_t kind = 0;
    in >> kind;
    if (kind == CargoChanged)
    {
        TradingGood good;
        int32_t delta = 0;
        in >> good >> delta;
        if (delta > 0)
            addCargo(good, delta);
        else if (delta < 0)
            removeCargo(good, delta == INT32_MIN ? INT32_MAX : -delta);
    }
    else if (kind == RulesChanged)
    {
        uint64_t readRules = 0;
        in >> readRules;
        rules = uint32_t(readRules & 0xFFFF);
    }
}

void CargoBay::readClientUpdate(IInDataStream& in, int playerIndex)
{
    const Entity* entity = getEntity();
    if (!entity || !(entity->isPilot(playerIndex) || (playerIndex > 0 && entity->getFactionIndex() == playerIndex)))
        throw std::runtime_error("cargo bay rules may be changed only by the craft's pilots or owner");
    uint32_t kind = 0;
    in >> kind;
    if (kind != RulesChanged)
        throw std::runtime_error("clients may change only the cargo bay's rules");
    uint64_t readRules = 0;
    in >> readRules;
    rules = uint32_t(readRules & 0xFFFF);
    sendRules();
}

void CargoBay::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    row.set<float>("space", space);
    for (const Rule rule : {PickUpStolen, PickUpIllegal, PickUpDangerous, PickUpScrap, PickUpOre, PickUpDefaults})
        row.set<bool>(ruleColumns[rule], getRule(rule));
    row.set<bool>("at_least_one", atLeastOne);
    row.set<bool>("fixed_size", fixedSize);
    if (!table.getDataBase())
        throw std::runtime_error("the cargo bay needs the entity table's database");
    DataTable& own = *table.getDataBase()->createTable(componentTableName(Type, entityIndex, "CargoBay"));
    for (const Cargo& cargo : cargos)
    {
        const DataRow entry = own.newRow();
        entry.set<int>("amount", cargo.amount);
        entry.set("name", cargo.good.name);
        entry.set("plural", cargo.good.plural);
        entry.set("icon", cargo.good.icon);
        entry.set("description", cargo.good.description);
        entry.set<float>("price", cargo.good.price);
        entry.set<float>("size", cargo.good.size);
        entry.set<bool>("stolen", cargo.good.stolen);
        entry.set<bool>("illegal", cargo.good.illegal);
        entry.set<bool>("suspicious", cargo.good.suspicious);
        entry.set<bool>("dangerous", cargo.good.dangerous);
        entry.set("tags", joinTradingGoodTags(cargo.good.tags));
    }
}

void CargoBay::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    space = row.get<float>("space", 0.0f);
    atLeastOne = row.get<bool>("at_least_one", false);
    fixedSize = row.get<bool>("fixed_size", false);
    for (const Rule rule : {PickUpStolen, PickUpIllegal, PickUpDangerous, PickUpScrap, PickUpOre, PickUpDefaults})
        setRule(rule, row.get<bool>(ruleColumns[rule], rule >= PickUpScrap || rule == PickUpDefaults));
    cargos.clear();
    usedSpace = 0.0f;
    if (!table.getDataBase())
        throw std::runtime_error("the cargo bay needs the entity table's database");
    DataTable& own = *table.getDataBase()->getTable(componentTableName(Type, entityIndex, "CargoBay"));
    for (DataRow entry : own)
    {
        Cargo cargo;
        cargo.amount = entry.get<int>("amount", 0);
        cargo.good.name = entry.get<std::string>("name", "");
        cargo.good.plural = entry.get<std::string>("plural", "");
        cargo.good.icon = entry.get<std::string>("icon", "");
        cargo.good.description = entry.get<std::string>("description", "");
        cargo.good.price = entry.get<float>("price", 0.0f);
        cargo.good.size = entry.get<float>("size", 0.0f);
        cargo.good.stolen = entry.get<bool>("stolen", false);
        cargo.good.illegal = entry.get<bool>("illegal", false);
        cargo.good.suspicious = entry.get<bool>("suspicious", false);
        cargo.good.dangerous = entry.get<bool>("dangerous", false);
        cargo.good.tags = splitTradingGoodTags(entry.get<std::string>("tags", ""));
        usedSpace += float(cargo.amount) * cargo.good.size;
        cargos.push_back(std::move(cargo));
    }
}

void CargoBay::notifyCargoChanged(const TradingGood& good, int32_t delta)
{
    callbackReceivers.notify([&](CallbackReceiver& receiver) { receiver.onCargoChanged(*this, good, delta); });
    DataStream event;
    event << uint32_t(CargoChanged) << good << delta;
    sendComponentEvent(event, 1);
}

void CargoBay::notifyHoldChanged(float oldSpace)
{
    holdChangeReceivers.notify(
        [&](CargoHoldChangeCallbackReceiver& receiver) { receiver.onCargoHoldChanged(*this, oldSpace); });
}

void CargoBay::removeEmptyCargos()
{
    std::erase_if(cargos, [](const Cargo& cargo) { return cargo.amount == 0; });
}

} // namespace cp
