#include "common/components/crew/crew.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/statsbonuses.h"
#include "common/util/numbers.h"
#include "common/util/random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cp
{

namespace
{

constexpr int32_t crewQuartersBlock = 6;
constexpr int32_t engineBlock = 3;
constexpr int32_t thrusterBlock = 7;
constexpr int32_t shieldGeneratorBlock = 50;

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

Crew::Crew(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Crew::Crew(const Crew& other)
    : BaseComponent(other), PlanChangeCallbackReceiver(other), LifeSupport::CrewMembers(other), size(other.size),
      maxSize(other.maxSize), hardMaximum(other.hardMaximum), morale(other.morale),
      moralePenalties(other.moralePenalties), members(other.members), professionCounts(other.professionCounts),
      workforce(other.workforce)
{
}

void Crew::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(Plan::getCallbackPriority(Type), this);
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
    maxSize = getQuartersForVolume(statistics->getBlockVolume(crewQuartersBlock));
    markForSync(true);
}

void Crew::registerCallbackReceiver(ChangedCallbackReceiver* receiver, int32_t priority)
{
    receivers.add(receiver, priority);
}

void Crew::add(uint32_t count, const CrewMan& kind)
{
    if (count == 0 || (hardMaximum && uint32_t(size) + count > uint32_t(maxSize)))
        return;
    addUnchecked(count, kind);
    notify(int32_t(count), kind.profession);
}

uint32_t Crew::addUnchecked(uint32_t count, const CrewMan& kind)
{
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

std::map<int32_t, int32_t> Crew::kill(uint32_t count)
{
    std::map<int32_t, int32_t> dead;
    if (count >= uint32_t(size))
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
    size_t i = 0;
    for (auto& [kind, number] : members)
    {
        // A weight can come out negative; nobody of that kind dies then.
        const int32_t k =
            std::clamp(ut::saturatingCast<int32_t>(std::round(weights[i++] / total * float(count))), 0, number);
        const int32_t limited = int32_t(std::min<uint32_t>(uint32_t(k), count - killed));
        workforce[kind.profession.type] -= float(limited) * kind.getWorkforcePerUnit();
        number -= limited;
        professionCounts[kind.profession.type] -= limited;
        size -= limited;
        dead[kind.profession.type] += limited;
        killed += uint32_t(limited);
    }

    while (killed < count && size > 0)
    {
        // Pick one member at random; each kind weighs its number.
        float pick = random.getFloat(0.0f, float(size));
        auto chosen = members.end();
        for (auto it = members.begin(); it != members.end(); ++it)
        {
            if (it->second == 0)
                continue;
            chosen = it;
            pick -= float(it->second);
            if (pick < 0.0f)
                break;
        }
        const CrewMan kind = chosen->first;
        dead[kind.profession.type] += int32_t(removeUnchecked(1, kind));
        ++killed;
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
    float sum = 0.0f;
    for (const auto& [key, penalty] : moralePenalties)
        sum += penalty;
    morale = std::clamp(1.0f - sum, 0.0f, 2.0f);
    markForSync(true);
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

std::pair<float, float> Crew::getEngineerMechanicEfficiency() const
{
    const Entity* entity = getEntity();
    const auto* plan = entity ? entity->findComponent<Plan>() : nullptr;
    const auto statistics = plan ? plan->getStatistics() : nullptr;
    const float required = statistics ? float(getRequiredEngineers(*statistics)) : 0.0f;
    if (!(required > 0.0f))
        return {1.0f, 1.0f};
    const double w = double(getWorkforce(CrewProfession::Engine) * morale);
    const double f = 0.2 + 0.8 * w / double(required);
    return {f < 1.3 ? float(f) : 1.3f, 1.0f};
}

int Crew::getRequiredEngineers(const BlockStatistics& statistics)
{
    const float a = float(statistics.getBlockVolume(engineBlock) / 30.0 + 0.0);
    const float b = float(double(a) + statistics.getBlockVolume(thrusterBlock) / 50.0);
    const float c = float(double(b) + statistics.getBlockVolume(shieldGeneratorBlock) / 25.0);
    return ut::saturatingCast<int>(c);
}

int Crew::getQuartersForVolume(double volume)
{
    return ut::saturatingCast<int>(volume * 1000.0 / 950.0 + 8.0);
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
