#include "common/components/crew/crew.h"

#include "common/components/combat/turrets.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/scripts.h"
#include "common/entity/statsbonuses.h"
#include "common/util/localization.h"
#include "common/util/namedformat.h"
#include "common/util/numbers.h"
#include "common/util/random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace cp
{

namespace
{

constexpr int32_t crewQuartersBlock = 6;
constexpr int32_t engineBlock = 3;
constexpr int32_t thrusterBlock = 7;
constexpr int32_t shieldGeneratorBlock = 50;
constexpr int32_t stationType = 3;
constexpr float payPeriod = 10800.0f;

// Bytes of one entry of each list of the stream form.
constexpr uint64_t memberEntryBytes = 13;
constexpr uint64_t workforceEntryBytes = 8;
constexpr uint64_t penaltyEntryBytes = 8;

// The stat type of each profession's workforce bonus; -1 for none.
constexpr int32_t workforceStatTypes[CrewProfession::Number] = {-1, 29, 31, 32, 30, -1, 33, 34, 35, 36, 37, 38, 39};

bool moraleApplies(CrewProfession profession)
{
    switch (profession.type)
    {
    case CrewProfession::Engine:
    case CrewProfession::Gunner:
    case CrewProfession::Miner:
    case CrewProfession::Repair:
    case CrewProfession::Security:
        return true;
    default:
        return false;
    }
}

// A whole count rounded up from a float requirement, as int.
int32_t ceilToInt(float value)
{
    return ut::saturatingCast<int32_t>(std::ceil(value));
}

// Sum of a map's values with a missing key counting 0: equal as the receivers see it.
bool sameValues(const std::map<int32_t, float>& a, const std::map<int32_t, float>& b)
{
    for (const auto& [key, value] : a)
    {
        const auto it = b.find(key);
        if (value != (it == b.end() ? 0.0f : it->second))
            return false;
    }
    for (const auto& [key, value] : b)
        if (!a.contains(key) && value != 0.0f)
            return false;
    return true;
}

} // namespace

Crew::CrewMan::CrewMan(CrewProfession profession, bool specialist, int32_t level) : profession(profession)
{
    if (profession.type == CrewProfession::None || (profession.isAssignable() && !specialist))
    {
        this->specialist = false;
        this->level = 1;
        return;
    }
    this->specialist = true;
    this->level = std::clamp(level, 1, 3);
}

float Crew::CrewMan::getWorkforcePerUnit() const
{
    switch (profession.type)
    {
    case CrewProfession::Pilot:
    case CrewProfession::Security:
    case CrewProfession::Attacker:
    case CrewProfession::Captain:
        return 1.0f;
    default:
        break;
    }
    if (!specialist)
        return 1.0f;
    return 1.0f + float(level - 1) * 0.5f + (profession.isAssignable() ? 0.5f : 0.0f);
}

bool Crew::CrewMan::operator<(const CrewMan& other) const
{
    if (profession != other.profession)
        return profession < other.profession;
    if (level != other.level)
        return level < other.level;
    return specialist < other.specialist;
}

std::string Crew::getProblemText(int32_t problem, bool longText)
{
    switch (problem)
    {
    case Overpopulated: return longText ? "Not enough crew quarters."_t : "Overpopulated."_t;
    case Underpaid: return longText ? "You haven't paid your crew."_t : "Underpaid."_t;
    case NotEnoughSergeants: return longText ? "Not enough sergeants."_t : "Not Enough Sergeants."_t;
    case NotEnoughLieutenants: return longText ? "Not enough lieutenants."_t : "Not Enough Lieutenants."_t;
    case NotEnoughCommanders: return longText ? "Not enough commanders."_t : "Not Enough Commanders."_t;
    case NotEnoughGenerals: return longText ? "Not enough generals."_t : "Not Enough Generals."_t;
    default: return std::string();
    }
}

Crew::Crew(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Crew::Crew(const Crew& other)
    : BaseComponent(other), PlanChangeCallbackReceiver(other), PlanCombatCallbackReceiver(other),
      LifeSupport::CrewMembers(other), size(other.size), maxSize(other.maxSize), hardMaximum(other.hardMaximum),
      autoAssignCrew(other.autoAssignCrew), morale(other.morale), moralePenalties(other.moralePenalties),
      members(other.members), professionCounts(other.professionCounts), workforce(other.workforce)
{
}

Crew& Crew::operator=(const Crew& other)
{
    if (this == &other)
        return *this;
    size = other.size;
    members = other.members;
    professionCounts = other.professionCounts;
    workforce = other.workforce;
    // A craft's capacity stays the one of its own quarters.
    if (!getEntity() || !getEntity()->findComponent<Plan>())
        maxSize = other.maxSize;
    notifyReset();
    return *this;
}

void Crew::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
    {
        plan->addChangeReceiver(Plan::getCallbackPriority(Type), this);
        plan->addDestructionReceiver(Plan::getCallbackPriority(Type), this);
    }
}

Crew* Crew::clone() const
{
    return new Crew(*this);
}

void Crew::onPlanChanged(Plan&, bool)
{
}

void Crew::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    maxSize = getQuarters(*statistics);
    markForSync(true);
}

void Crew::onPlanDestroyed(Plan&)
{
}

void Crew::onBlockDestroyed(Plan&, int32_t, BlockPlanItem& block)
{
    const double volume = BlockStatistics::makeEntry(block).statistics.getBlockVolume(crewQuartersBlock);
    const int32_t housed = getQuartersForVolume(volume) - getBaseQuarters();
    const int32_t dead = ut::saturatingCast<int32_t>(float(housed) * ut::random().getFloat(0.5f, 1.1f));
    if (dead > 0)
        kill(uint32_t(dead));
}

void Crew::onBlockDamaged(Plan&, float, int32_t, int32_t, BlockPlanItem&, const glm::vec3&, const ut::uuid&)
{
}

void Crew::onBlockHealed(Plan&, float, BlockPlanItem&, const ut::uuid&)
{
}

void Crew::registerCallbackReceiver(ChangedCallbackReceiver* receiver, int32_t priority)
{
    receivers.add(receiver, priority);
}

void Crew::add(uint32_t count, const CrewMan& kind)
{
    if (count == 0 || (hardMaximum && uint64_t(uint32_t(size)) + count > uint64_t(uint32_t(maxSize))))
        return;
    if (addUnchecked(count, kind) > 0)
        notify(int32_t(count), kind.profession);
}

uint32_t Crew::addUnchecked(uint32_t count, const CrewMan& kind)
{
    if (int64_t(size) + int64_t(count) > INT32_MAX)
        return 0;
    size += int32_t(count);
    members[kind] += int32_t(count);
    professionCounts[kind.profession.type] += int32_t(count);
    workforce[kind.profession.type] += float(count) * kind.getWorkforcePerUnit();
    return count;
}

uint32_t Crew::remove(uint32_t count, const CrewMan& kind)
{
    const uint32_t removed = removeUnchecked(count, kind);
    if (removed > 0)
        notify(-int32_t(removed), kind.profession);
    return removed;
}

uint32_t Crew::removeUnchecked(uint32_t count, const CrewMan& kind)
{
    const auto member = members.find(kind);
    if (member == members.end())
        return 0;
    int32_t& ofProfession = professionCounts[kind.profession.type];
    const int32_t removed =
        std::max(0, std::min({int32_t(std::min<uint32_t>(count, INT32_MAX)), size, member->second, ofProfession}));
    size -= removed;
    member->second -= removed;
    ofProfession -= removed;
    workforce[kind.profession.type] -= float(removed) * kind.getWorkforcePerUnit();
    if (ofProfession == 0)
        professionCounts.erase(kind.profession.type);
    if (member->second == 0)
        members.erase(member);
    return uint32_t(removed);
}

uint32_t Crew::removeByProfessionQuietly(uint32_t count, CrewProfession profession)
{
    // The members' keys order by profession first, so that profession's kinds
    // lie together, untrained and low levels first.
    std::vector<CrewMan> kinds;
    for (const auto& [kind, number] : members)
        if (kind.profession == profession && number != 0)
            kinds.push_back(kind);
    uint32_t removed = 0;
    for (const CrewMan& kind : kinds)
    {
        if (removed == count)
            break;
        removed += removeUnchecked(count - removed, kind);
    }
    return removed;
}

uint32_t Crew::removeByProfession(uint32_t count, CrewProfession profession)
{
    const uint32_t removed = removeByProfessionQuietly(count, profession);
    if (removed > 0)
        notify(-int32_t(removed), profession);
    return removed;
}

void Crew::changeEmployment(int32_t count, CrewProfession profession)
{
    if (count == 0)
        return;
    const CrewMan crewman(CrewProfession::None);
    if (count > 0)
    {
        if (profession.type == CrewProfession::None)
            return;
        const uint32_t n = std::min(uint32_t(count), uint32_t(std::max(getMembersByProfession(crewman.profession), 0)));
        const uint32_t moved = removeUnchecked(n, crewman);
        if (moved == 0)
            return;
        notify(-int32_t(moved), crewman.profession);
        // The crewmen who left make room for themselves: past the maximum
        // check they always fit back in.
        addUnchecked(moved, CrewMan(profession, false, 1));
        notify(int32_t(moved), profession);
        return;
    }
    const uint32_t n = count == INT32_MIN ? uint32_t(INT32_MAX) + 1u : uint32_t(-count);
    if (profession.type == CrewProfession::None)
    {
        remove(n, crewman);
        return;
    }
    const CrewMan kind(profession, false, 1);
    const uint32_t moved = remove(std::min(n, uint32_t(std::max(getNumMembers(kind), 0))), kind);
    if (moved == 0)
        return;
    addUnchecked(moved, crewman);
    notify(int32_t(moved), crewman.profession);
}

std::map<int32_t, int32_t> Crew::kill(uint32_t count)
{
    std::map<int32_t, int32_t> dead;
    if (count >= uint32_t(std::max(size, 0)))
    {
        size = 0;
        const auto all = std::move(members);
        members.clear();
        professionCounts.clear();
        workforce.clear();
        for (const auto& [kind, number] : all)
        {
            dead[kind.profession.type] += number;
            if (number != 0)
                notify(-number, kind.profession);
        }
        return dead;
    }

    Random& random = ut::random();
    std::vector<float> weights;
    weights.reserve(members.size());
    float total = 0.0f;
    for (const auto& [kind, number] : members)
    {
        weights.push_back(float(number) + float(size) * random.getFloat(-0.1f, 0.1f));
        total += weights.back();
    }

    uint32_t killed = 0;
    // Many kinds can sum to a weight of 0 or less; the top-up then decides alone.
    if (total > 0.0f && std::isfinite(total))
    {
        size_t i = 0;
        for (auto& [kind, number] : members)
        {
            // A weight can come out negative; nobody of that kind dies then.
            const int32_t k = std::clamp(ut::saturatingCast<int32_t>(std::round(weights[i++] / total * float(count))), 0,
                                         number);
            const int32_t limited = int32_t(std::min<uint32_t>(uint32_t(k), count - killed));
            workforce[kind.profession.type] -= float(limited) * kind.getWorkforcePerUnit();
            number -= limited;
            professionCounts[kind.profession.type] -= limited;
            size -= limited;
            dead[kind.profession.type] += limited;
            killed += uint32_t(limited);
        }
    }

    std::vector<float> shares;
    std::vector<CrewMan> kinds;
    while (killed < count && size > 0)
    {
        // Pick one member at random; each kind weighs its share of the crew.
        shares.clear();
        kinds.clear();
        for (const auto& [kind, number] : members)
        {
            shares.push_back(float(number) / float(size));
            kinds.push_back(kind);
        }
        const CrewMan kind = kinds[size_t(random.getValueOfDistribution(shares))];
        const uint32_t removed = removeUnchecked(1, kind);
        dead[kind.profession.type] += int32_t(removed);
        killed += removed;
        if (removed == 0)
            break; // only empty kinds left; cannot happen while size > 0
    }

    // Kinds emptied by the proportional step leave the maps now.
    std::erase_if(members, [](const auto& entry) { return entry.second == 0; });
    std::erase_if(professionCounts, [](const auto& entry) { return entry.second == 0; });

    for (const auto& [profession, number] : dead)
        if (number != 0)
            notify(-number, profession);
    return dead;
}

void Crew::clear()
{
    size = 0;
    members.clear();
    professionCounts.clear();
    workforce.clear();
    notifyReset();
}

bool Crew::canAdd(uint32_t count, CrewProfession profession, bool fromUnemployed,
                  ut::Localization::Format& error) const
{
    if (!fromUnemployed)
    {
        if (hardMaximum && uint64_t(uint32_t(size)) + count > uint64_t(uint32_t(maxSize)))
        {
            error = {"There's not enough space in your crew."_t, {}};
            return false;
        }
        return true;
    }
    if (profession.isAssignable())
    {
        if (int64_t(getMembersByProfession(CrewProfession::None)) >= int64_t(count))
            return true;
        error = {"You don't have enough unemployed crew members."_t, {}};
        return false;
    }
    error = {"You can't assign %s."_t, {ut::PluralForm(profession.getName(2, true))}};
    return false;
}

void Crew::addAll(const Crew& other)
{
    const auto kinds = other.members; // other may be this crew
    for (const auto& [kind, number] : kinds)
    {
        if (number <= 0)
            continue;
        if (hardMaximum && int64_t(size) + number > int64_t(uint32_t(maxSize)))
            continue;
        if (const uint32_t added = addUnchecked(uint32_t(number), kind); added > 0)
            notify(int32_t(added), kind.profession);
    }
}

void Crew::addAllQuietly(const Crew& other)
{
    const auto kinds = other.members;
    for (const auto& [kind, number] : kinds)
        if (number > 0)
            addUnchecked(uint32_t(number), kind);
}

int32_t Crew::getNumMembers(const CrewMan& kind) const
{
    const auto it = members.find(kind);
    return it == members.end() ? 0 : it->second;
}

int32_t Crew::getMembersByProfession(CrewProfession profession) const
{
    const auto it = professionCounts.find(profession.type);
    return it == professionCounts.end() ? 0 : it->second;
}

std::map<Crew::CrewMan, int32_t> Crew::getMembersOfProfession(CrewProfession profession) const
{
    std::map<CrewMan, int32_t> result;
    for (const auto& [kind, number] : members)
        if (kind.profession == profession)
            result.emplace(kind, number);
    return result;
}

Crew::CrewMan Crew::findMember(CrewProfession profession) const
{
    for (const auto& [kind, number] : members)
        if (kind.profession == profession)
            return kind;
    throw std::runtime_error("crewman not found");
}

int32_t Crew::getNumEmployed() const
{
    int64_t employed = 0;
    for (int32_t profession = CrewProfession::Engine; profession <= CrewProfession::Attacker; ++profession)
        employed += getMembersByProfession(profession);
    return int32_t(std::clamp<int64_t>(employed, INT32_MIN, INT32_MAX));
}

int64_t Crew::getSalary() const
{
    // At most 2^31 members times 15000 credits each: no int64 overflow.
    int64_t sum = 0;
    for (const auto& [kind, number] : members)
        sum += int64_t(number) * kind.profession.getSalary();
    return std::max<int64_t>(sum, 0);
}

int64_t Crew::getPayment(bool isStation, float seconds) const
{
    const int64_t periods = ut::saturatingCast<int64_t>(seconds / payPeriod);
    const float amount = float(periods) * float(getSalary()) * (isStation ? 0.25f : 1.0f);
    return ut::saturatingCast<int64_t>(amount);
}

void Crew::setMaxSize(int32_t value)
{
    maxSize = value;
    markForSync(true);
}

void Crew::setHardMaximum(bool value)
{
    hardMaximum = value;
    markForSync(true);
}

void Crew::setMoralePenalty(CrewProblem problem, float value)
{
    if (value == 0.0f)
        moralePenalties.erase(problem);
    else
        moralePenalties[problem] = std::max(value, -1.0f);
    recomputeMorale();
    markForSync(true);
}

void Crew::recomputeMorale()
{
    float sum = 0.0f;
    for (const auto& [key, penalty] : moralePenalties)
        sum += penalty;
    const float value = 1.0f - sum;
    morale = value > 0.0f ? std::min(value, 2.0f) : 0.0f;
}

float Crew::getWorkforce(CrewProfession profession, bool withMorale, bool withBonus) const
{
    const auto it = workforce.find(profession.type);
    float value = it == workforce.end() ? 0.0f : it->second;
    if (withBonus && CrewProfession::isValid(profession.type) && workforceStatTypes[profession.type] >= 0)
    {
        const Entity* entity = getEntity();
        if (const auto* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr)
            value = bonuses->getBonusedValue(workforceStatTypes[profession.type], value);
    }
    if (withMorale && moraleApplies(profession))
        value *= morale;
    return value;
}

std::map<int32_t, float> Crew::getWorkforces() const
{
    std::map<int32_t, float> result;
    for (const auto& [profession, value] : workforce)
        result[profession] = getWorkforce(profession, true, true);
    return result;
}

int Crew::getMinimumForProfession(CrewProfession profession, const EntityType* entityType,
                                  const BlockStatistics& statistics)
{
    if (profession.type == CrewProfession::Repair)
    {
        const double divisor = entityType && entityType->is(stationType) ? 320.0 : 150.0;
        return ut::saturatingCast<int>(std::floor(statistics.crewLoad / divisor));
    }
    if (profession.type == CrewProfession::Engine)
    {
        const float a = float(statistics.getBlockVolume(engineBlock) / 30.0 + 0.0);
        const float b = float(double(a) + statistics.getBlockVolume(thrusterBlock) / 50.0);
        const float c = float(double(b) + statistics.getBlockVolume(shieldGeneratorBlock) / 25.0);
        return ut::saturatingCast<int>(c);
    }
    return 0;
}

Crew::Requirements Crew::computeRequiredCrew(const EntityType* entityType, const BlockStatistics* statistics,
                                             const Requirements* turretRequirements,
                                             const std::vector<uint32_t>* fighterPilots) const
{
    Requirements required;
    if (statistics)
    {
        required[CrewProfession::Repair] +=
            float(uint32_t(getMinimumForProfession(CrewProfession::Repair, entityType, *statistics)));
        required[CrewProfession::Engine] +=
            float(uint32_t(getMinimumForProfession(CrewProfession::Engine, entityType, *statistics)));
    }
    if (turretRequirements)
        for (const auto& [profession, amount] : *turretRequirements)
            if (amount > 0.0f)
                required[profession] += amount;
    if (fighterPilots)
        for (const uint32_t pilots : *fighterPilots)
            required[CrewProfession::Pilot] += float(pilots);

    // Members counted toward the officers: a profession's requirement in
    // full where workforce lacks, else the members present, up to it.
    uint64_t base = 0;
    for (const auto& [profession, amount] : required)
    {
        if (amount == 0.0f)
            continue;
        const int32_t missing = std::max(ceilToInt(amount - getWorkforce(profession, false, true)), 0);
        const int64_t have = getMembersByProfession(profession);
        const uint64_t counted = uint64_t(std::clamp<int64_t>(int64_t(missing) + have, 0, UINT32_MAX));
        const uint64_t cap = uint64_t(uint32_t(ceilToInt(amount)));
        base += std::min(counted, cap);
    }
    base = std::min<uint64_t>(base, UINT32_MAX);

    const std::pair<int32_t, uint32_t> ranks[] = {
        {CrewProfession::Sergeant, uint32_t(getCrewPerSergeant())},
        {CrewProfession::Lieutenant, uint32_t(getSergeantsPerLieutenant())},
        {CrewProfession::Commander, uint32_t(getLieutenantsPerCommander())},
        {CrewProfession::General, uint32_t(getCommandersPerGeneral())},
    };
    for (const auto& [rank, ratio] : ranks)
    {
        const uint32_t q = uint32_t(base) / ratio;
        required[rank] = float(q);
        const int32_t missing = std::max(ceilToInt(float(q) - getWorkforce(rank, false, true)), 0);
        const int64_t have = int64_t(missing) + getMembersByProfession(rank);
        base = std::min<uint64_t>(q, uint64_t(std::clamp<int64_t>(have, 0, UINT32_MAX)));
    }
    return required;
}

Crew::Requirements Crew::getRequiredCrew() const
{
    const Entity* entity = getEntity();
    if (!entity)
        return computeRequiredCrew(nullptr, nullptr, nullptr, nullptr);
    const auto* plan = entity->findComponent<Plan>();
    const auto statistics = plan ? plan->getStatistics() : nullptr;
    // Fighter pilots join once crafts carry hangars.
    const auto* turrets = entity->findComponent<Turrets>();
    const Requirements turretCrew = turrets ? turrets->getRequiredCrew() : Requirements();
    return computeRequiredCrew(entity->findComponent<EntityType>(), statistics.get(), turrets ? &turretCrew : nullptr,
                               nullptr);
}

Crew::Requirements Crew::getRequiredCrewForDisplay() const
{
    Requirements required = getRequiredCrew();
    const int32_t employed = getNumEmployed();
    const int32_t sergeants = getMembersByProfession(CrewProfession::Sergeant);
    const int32_t lieutenants = getMembersByProfession(CrewProfession::Lieutenant);
    const int32_t commanders = getMembersByProfession(CrewProfession::Commander);
    auto raise = [&](int32_t rank, int32_t present, int ratio) {
        float& value = required[rank];
        value = std::max(value, float(std::max(present, 0) / ratio));
    };
    raise(CrewProfession::Sergeant, employed, getCrewPerSergeant());
    raise(CrewProfession::Lieutenant, sergeants, getSergeantsPerLieutenant());
    raise(CrewProfession::Commander, lieutenants, getLieutenantsPerCommander());
    raise(CrewProfession::General, commanders, getCommandersPerGeneral());
    return required;
}

Crew Crew::buildCrew(const Requirements& requirements)
{
    Crew crew;
    for (const auto& [profession, amount] : requirements)
    {
        const CrewMan kind(profession, false, 1);
        const int32_t n = ceilToInt(amount);
        if (n > 0 && crew.addUnchecked(uint32_t(n), kind) > 0)
            crew.notify(n, kind.profession);
    }
    return crew;
}

Crew Crew::buildMinimumCrew() const
{
    return buildCrew(getRequiredCrew());
}

std::pair<float, float> Crew::getEngineerMechanicEfficiency() const
{
    const Requirements required = getRequiredCrew();
    auto factor = [&](int32_t profession) {
        const auto it = required.find(profession);
        const float r = it == required.end() ? 0.0f : it->second;
        if (!(r > 0.0f))
            return 1.0f;
        const double w = double(getWorkforce(profession) * morale);
        const double f = 0.2 + 0.8 * w / double(r);
        return f < 1.3 ? float(f) : 1.3f;
    };
    return {factor(CrewProfession::Engine), factor(CrewProfession::Repair)};
}

int Crew::getQuartersForVolume(double volume)
{
    return ut::saturatingCast<int>(volume * 1000.0 / 950.0 + 8.0);
}

int Crew::getQuarters(const BlockStatistics& statistics)
{
    return getQuartersForVolume(statistics.getBlockVolume(crewQuartersBlock));
}

void Crew::serialize(IOutDataStream& out) const
{
    out << size << maxSize << hardMaximum << uint32_t(members.size());
    for (const auto& [kind, number] : members)
        out << uint32_t(kind.profession.type) << uint32_t(kind.level) << kind.specialist << number;
    out << uint32_t(workforce.size());
    for (const auto& [profession, value] : workforce)
        out << uint32_t(profession) << value;
    out << uint32_t(moralePenalties.size());
    for (const auto& [problem, value] : moralePenalties)
        out << uint32_t(problem) << value;
    out << autoAssignCrew;
}

void Crew::deserialize(IInDataStream& in)
{
    int32_t newSize = 0;
    int32_t newMaxSize = 0;
    bool newHardMaximum = false;
    in >> newSize >> newMaxSize >> newHardMaximum;

    uint32_t count = 0;
    in >> count;
    if (count > in.remaining() / memberEntryBytes)
        throw std::runtime_error("crew stream claims more member entries than it holds");
    std::map<CrewMan, int32_t> newMembers;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t profession = 0;
        uint32_t level = 0;
        bool specialist = false;
        int32_t number = 0;
        in >> profession >> level >> specialist >> number;
        // The kind exactly as sent; the first entry of a kind stays.
        CrewMan kind(CrewProfession::None);
        kind.profession = CrewProfession(int32_t(profession));
        kind.level = int32_t(level);
        kind.specialist = specialist;
        newMembers.emplace(kind, number);
    }

    in >> count;
    if (count > in.remaining() / workforceEntryBytes)
        throw std::runtime_error("crew stream claims more workforce entries than it holds");
    std::map<int32_t, float> newWorkforce;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t profession = 0;
        float value = 0.0f;
        in >> profession >> value;
        newWorkforce.emplace(int32_t(profession), value);
    }

    in >> count;
    if (count > in.remaining() / penaltyEntryBytes)
        throw std::runtime_error("crew stream claims more morale penalties than it holds");
    std::map<int32_t, float> newPenalties;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t problem = 0;
        float value = 0.0f;
        in >> problem >> value;
        newPenalties.emplace(int32_t(problem), value);
    }
    bool newAutoAssign = false;
    in >> newAutoAssign;

    // Everything read: take it over and tell the receivers what changed.
    const bool reset = newSize != size || newMaxSize != maxSize || newHardMaximum != hardMaximum ||
                       !sameValues(newWorkforce, workforce) || !sameValues(newPenalties, moralePenalties);
    const auto oldMembers = std::move(members);
    size = newSize;
    maxSize = newMaxSize;
    hardMaximum = newHardMaximum;
    members = std::move(newMembers);
    workforce = std::move(newWorkforce);
    moralePenalties = std::move(newPenalties);
    autoAssignCrew = newAutoAssign;
    professionCounts.clear();
    for (const auto& [kind, number] : members)
        professionCounts[kind.profession.type] += number;
    recomputeMorale();

    if (reset)
        receivers.notify([&](ChangedCallbackReceiver& receiver) { receiver.onCrewReset(*this); });
    for (const auto& [kind, number] : members)
    {
        const auto old = oldMembers.find(kind);
        const int64_t delta = int64_t(number) - (old == oldMembers.end() ? 0 : old->second);
        if (delta != 0)
        {
            const int32_t told = int32_t(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
            receivers.notify([&](ChangedCallbackReceiver& r) { r.onCrewMembersChanged(*this, told, kind.profession); });
        }
    }
    for (const auto& [kind, number] : oldMembers)
        if (number != 0 && !members.contains(kind))
            receivers.notify([&](ChangedCallbackReceiver& r) {
                r.onCrewMembersChanged(*this, number == INT32_MIN ? INT32_MAX : -number, kind.profession);
            });
}

void Crew::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    if (!table.getDataBase())
        throw std::runtime_error("the crew needs the entity table's database");
    saveMembers(*table.getDataBase(), componentTableName(Type, entityIndex, "Crew"));
    row.set<bool>("hard_maximum", hardMaximum);
    row.set<bool>("auto_assigned", autoAssignCrew);
}

void Crew::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    if (!table.getDataBase())
        throw std::runtime_error("the crew needs the entity table's database");
    loadMembers(*table.getDataBase(), componentTableName(Type, entityIndex, "Crew"));
    hardMaximum = row.get<bool>("hard_maximum", false);
    autoAssignCrew = row.get<bool>("auto_assigned", false);
}

void Crew::saveMembers(DataBase& database, const std::string& name) const
{
    writeMembers(*database.createTable(name));
}

void Crew::loadMembers(DataBase& database, const std::string& name)
{
    readMembers(*database.getTable(name));
}

void Crew::writeMembers(DataTable& table) const
{
    for (const auto& [kind, number] : members)
    {
        DataRow row = table.newRow();
        row.set<int>("profession", kind.profession.type);
        row.set<bool>("specialist", kind.specialist);
        row.set<int>("level", kind.level);
        row.set<unsigned>("amount", unsigned(number));
    }
}

void Crew::readMembers(DataTable& table)
{
    size = 0;
    members.clear();
    professionCounts.clear();
    workforce.clear();
    notifyReset();
    for (DataRow row : table)
    {
        const unsigned amount = row.get<unsigned>("amount", 0u);
        if (amount == 0)
            continue;
        // The kind exactly as saved.
        CrewMan kind(CrewProfession::None);
        kind.profession = CrewProfession(row.get<int>("profession", 0));
        kind.specialist = row.get<bool>("specialist", false);
        kind.level = row.get<int>("level", 1);
        addUnchecked(amount, kind);
    }
}

std::string Crew::toString() const
{
    std::ostringstream text;
    text << *this;
    return text.str();
}

std::ostream& operator<<(std::ostream& out, const Crew& crew)
{
    for (const auto& [kind, number] : crew.getMembers())
        out << kind.profession.getName(number, true) << '\n';
    return out << crew.getSize() << '/' << crew.getMaxSize();
}

void Crew::notify(int32_t delta, CrewProfession profession)
{
    receivers.notify([&](ChangedCallbackReceiver& receiver) { receiver.onCrewMembersChanged(*this, delta, profession); });
    markForSync(true);
}

void Crew::notifyReset()
{
    receivers.notify([&](ChangedCallbackReceiver& receiver) { receiver.onCrewReset(*this); });
    markForSync(true);
}

} // namespace cp
