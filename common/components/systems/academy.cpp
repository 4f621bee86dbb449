#include "common/components/systems/academy.h"

#include "common/components/crew/crew.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/scripts.h"
#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "common/util/numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace cp
{

namespace
{

constexpr double capacityPower = 5'000'000.0;
constexpr double trainingPower = 200'000'000.0;
constexpr float progressInterval = 3.0f;
constexpr unsigned consumerBytes = 5;
constexpr uint64_t queuedEntryBytes = 8;
constexpr uint64_t progressEntryBytes = 12;
constexpr uint64_t finishedEntryBytes = 8;

bool isTrainable(const CrewProfession& profession)
{
    return profession.type >= CrewProfession::Engine && profession.type <= CrewProfession::Captain;
}

Crew* crewOf(const Entity* entity)
{
    return entity ? entity->findComponent<Crew>() : nullptr;
}

} // namespace

Academy::Academy(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Academy::Academy(const Academy& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), capacity(other.capacity), trainees(other.trainees),
      queuedCounts(other.queuedCounts), progressTimer(other.progressTimer)
{
}

void Academy::registerCallbackReceiver(CallbackReceiver* receiver, int32_t order)
{
    receivers.add(receiver, order);
}

float Academy::getTrainingDuration(const CrewProfession& profession)
{
    switch (profession.type)
    {
    case CrewProfession::Sergeant:
    case CrewProfession::Lieutenant:
    case CrewProfession::Commander:
    case CrewProfession::General:
        return 2700.0f;
    case CrewProfession::Captain:
        return 3600.0f;
    default:
        return 1800.0f;
    }
}

int64_t Academy::getTrainingCost(const CrewProfession& profession)
{
    static constexpr int64_t costs[CrewProfession::Number] = {0, 15, 30, 30, 15, 50, 50, 80, 100, 400, 600, 1200, 5000};
    return CrewProfession::isValid(profession.type) ? costs[profession.type] : 0;
}

uint32_t Academy::getTrainableCount(const CrewProfession& profession, uint32_t count) const
{
    const Crew* crew = crewOf(getEntity());
    if (!isTrainable(profession) || !crew)
        return 0;
    count = std::min<uint32_t>(count, maxQueued - std::min<uint32_t>(uint32_t(trainees.size()), maxQueued));
    const uint32_t crewmen = uint32_t(std::max(crew->getMembersByProfession(CrewProfession::None), 0));
    if (const uint32_t n = std::min(count, crewmen); n > 0)
        return n;
    if (!profession.isAssignable())
        return 0;
    return std::min(count, uint32_t(std::max(crew->getNumMembers(Crew::CrewMan(profession, false, 1)), 0)));
}

void Academy::startTraining(const CrewProfession& profession, int32_t count)
{
    Crew* crew = crewOf(getEntity());
    if (count <= 0 || !isTrainable(profession) || !crew)
        return;
    const uint32_t places = maxQueued - std::min<uint32_t>(uint32_t(trainees.size()), maxQueued);
    const uint32_t wanted = std::min(uint32_t(count), places);
    if (wanted == 0)
        return;

    // n is what the removal that ran removed: crewmen, else untrained members
    // of the profession itself.
    uint32_t n = crew->removeByProfession(wanted, CrewProfession::None);
    if (n == 0 && profession.isAssignable())
        n = crew->remove(wanted, Crew::CrewMan(profession, false, 1));
    if (n == 0)
        return;

    trainees.insert(trainees.end(), n, Trainee{profession, getTrainingDuration(profession)});
    queuedCounts[profession] += int32_t(n);
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onTrainingStarted(*this, profession, n); });
    registerForUpdate();
    sendEvent(Started, {{profession, n}});
}

void Academy::cancelTraining(const CrewProfession& profession, int32_t count)
{
    Crew* crew = crewOf(getEntity());
    if (count <= 0 || !crew)
        return;
    uint32_t removed = 0;
    for (auto it = trainees.end(); it != trainees.begin() && removed < uint32_t(count);)
    {
        --it;
        if (it->profession != profession)
            continue;
        it = trainees.erase(it);
        --queuedCounts[profession];
        ++removed;
    }
    if (removed == 0)
        return;
    crew->add(removed, Crew::CrewMan(CrewProfession::None));
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onTrainingCancelled(*this, profession, removed); });
    sendEvent(Cancelled, {{profession, removed}});
}

int32_t Academy::getQueuedCount(const CrewProfession& profession) const
{
    const auto it = queuedCounts.find(profession);
    return it == queuedCounts.end() ? 0 : it->second;
}

std::map<CrewProfession, Academy::InProgress> Academy::getTrainingsInProgress() const
{
    std::map<CrewProfession, InProgress> result;
    const size_t inTraining = std::min<size_t>(capacity, trainees.size());
    for (size_t i = 0; i < inTraining; ++i)
    {
        auto [entry, fresh] = result.try_emplace(trainees[i].profession);
        if (fresh)
            entry->second.time = trainees[i].time;
        ++entry->second.count;
    }
    return result;
}

std::map<CrewProfession, Academy::InProgress> Academy::getTrainingProgress() const
{
    auto result = getTrainingsInProgress();
    for (auto& [profession, entry] : result)
        entry.time = 1.0f - entry.time / getTrainingDuration(profession);
    return result;
}

void Academy::rebuildQueuedCounts()
{
    queuedCounts.clear();
    for (const Trainee& trainee : trainees)
        ++queuedCounts[trainee.profession];
}

double Academy::getRequiredEnergy() const
{
    return double(capacity) * capacityPower + double(std::min<size_t>(capacity, trainees.size())) * trainingPower;
}

std::string Academy::getDisplayName() const
{
    return "Academy"_t;
}

void Academy::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << capacity << uint32_t(queuedCounts.size());
    for (const auto& [profession, count] : queuedCounts)
        out << uint32_t(profession.type) << uint32_t(count);
    const auto inProgress = getTrainingsInProgress();
    out << uint32_t(inProgress.size());
    for (const auto& [profession, entry] : inProgress)
        out << uint32_t(profession.type) << entry.count << entry.time;
}

Academy::State Academy::readState(IInDataStream& in)
{
    State state;
    in >> state.capacity;

    uint32_t queued = 0;
    in >> queued;
    if (queued > in.remaining() / queuedEntryBytes)
        throw std::runtime_error("academy stream claims more queued professions than it holds");
    uint64_t total = 0;
    for (uint32_t i = 0; i < queued; ++i)
    {
        uint32_t profession = 0;
        uint32_t count = 0;
        in >> profession >> count;
        state.queuedCounts[CrewProfession(int32_t(profession))] = int32_t(std::min<uint32_t>(count, maxQueued + 1));
    }
    for (const auto& [profession, count] : state.queuedCounts)
        total += uint64_t(count);
    if (total > maxQueued)
        throw std::runtime_error("academy stream queues more than " + std::to_string(maxQueued) + " trainees");

    uint32_t entries = 0;
    in >> entries;
    if (entries > in.remaining() / progressEntryBytes)
        throw std::runtime_error("academy stream claims more trainings in progress than it holds");
    std::vector<std::pair<CrewProfession, InProgress>> inProgress(entries);
    for (auto& [profession, entry] : inProgress)
    {
        uint32_t type = 0;
        in >> type >> entry.count >> entry.time;
        profession = CrewProfession(int32_t(type));
        if (!std::isfinite(entry.time))
            throw std::runtime_error("academy stream holds a non-finite training time");
    }

    // The front trainee of each profession with its time, then the others of
    // the entry with time 0, then crewmen up to the queued total. The queue
    // never grows beyond that total, so no count can make it large.
    for (const auto& [profession, entry] : inProgress)
        if (entry.count > 0 && state.trainees.size() < total)
            state.trainees.push_back({profession, entry.time});
    for (const auto& [profession, entry] : inProgress)
        for (uint32_t i = 1; i < entry.count && state.trainees.size() < total; ++i)
            state.trainees.push_back({profession, 0.0f});
    state.trainees.resize(size_t(total), Trainee{CrewProfession::None, 0.0f});
    return state;
}

void Academy::deserialize(IInDataStream& in)
{
    // The consumer's bytes are applied with the rest, once everything was read.
    DataStream consumer(consumerBytes);
    in.read(consumer.data(), consumerBytes);
    State state = readState(in);
    EnergyConsumer::deserialize(consumer);
    capacity = state.capacity;
    trainees = std::move(state.trainees);
    queuedCounts = std::move(state.queuedCounts);
}

void Academy::writeUpdate(IOutDataStream& out) const
{
    out << uint8_t(Update);
    serialize(out);
}

void Academy::sendEvent(EventKind kind, const std::map<CrewProfession, uint32_t>& counts)
{
    DataStream event;
    event << uint8_t(kind);
    serialize(event);
    if (kind == Finished)
        event << uint32_t(counts.size());
    for (const auto& [profession, count] : counts)
        event << uint32_t(profession.type) << count;
    sendComponentEvent(event, 1);
}

void Academy::readUpdate(IInDataStream& in)
{
    uint8_t kind = 0;
    in >> kind;
    if (kind > Finished)
        throw std::runtime_error("academy update of unknown kind " + std::to_string(kind));
    DataStream consumer(consumerBytes);
    in.read(consumer.data(), consumerBytes);
    State state = readState(in);

    std::map<CrewProfession, uint32_t> counts;
    if (kind == Started || kind == Cancelled)
    {
        uint32_t profession = 0;
        uint32_t count = 0;
        in >> profession >> count;
        counts[CrewProfession(int32_t(profession))] = count;
    }
    else if (kind == Finished)
    {
        uint32_t entries = 0;
        in >> entries;
        if (entries > in.remaining() / finishedEntryBytes)
            throw std::runtime_error("academy update claims more finished professions than it holds");
        for (uint32_t i = 0; i < entries; ++i)
        {
            uint32_t profession = 0;
            uint32_t count = 0;
            in >> profession >> count;
            counts[CrewProfession(int32_t(profession))] = count;
        }
    }

    EnergyConsumer::deserialize(consumer);
    capacity = state.capacity;
    trainees = std::move(state.trainees);
    queuedCounts = std::move(state.queuedCounts);

    for (const auto& [profession, count] : counts)
    {
        if (kind == Started)
            receivers.notify([&](CallbackReceiver& r) { r.onTrainingStarted(*this, profession, count); });
        else if (kind == Cancelled)
            receivers.notify([&](CallbackReceiver& r) { r.onTrainingCancelled(*this, profession, count); });
        else if (count > 0)
            receivers.notify([&](CallbackReceiver& r) { r.onTrainingFinished(*this, profession, count); });
    }
    followQueue();
}

void Academy::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    if (!table.getDataBase())
        throw std::runtime_error("the academy needs the entity table's database");
    DataTable& own = *table.getDataBase()->createTable(componentTableName(Type, entityIndex, "AcademyTraining"));
    for (const Trainee& trainee : trainees)
    {
        DataRow traineeRow = own.newRow();
        traineeRow.set<int>("profession", trainee.profession.type);
        traineeRow.set<float>("time", trainee.time);
    }
}

void Academy::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    trainees.clear();
    if (!table.getDataBase())
        throw std::runtime_error("the academy needs the entity table's database");
    DataTable& own = *table.getDataBase()->getTable(componentTableName(Type, entityIndex, "AcademyTraining"));
    for (DataRow traineeRow : own)
    {
        const CrewProfession profession(traineeRow.get<int>("profession", 0));
        if (profession.type == CrewProfession::None)
            continue;
        if (trainees.size() == maxQueued)
        {
            ut::err << "Academy of entity " << entityIndex.toString() << " was saved with more than " << maxQueued
                    << " trainees; the rest are dropped" << std::endl;
            break;
        }
        trainees.push_back({profession, traineeRow.get<float>("time", getTrainingDuration(profession))});
    }
    rebuildQueuedCounts();
}

void Academy::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
}

void Academy::onSceneChanged(IScene*, IScene*)
{
    if (!trainees.empty())
        registerForUpdate();
}

void Academy::update(float timeStep)
{
    Crew* crew = crewOf(getEntity());
    if (!crew)
        return;

    const float progress = getEnergyFactor() * timeStep;
    const size_t inTraining = std::min<size_t>(capacity, trainees.size());
    if (isOnServer())
    {
        std::map<CrewProfession, uint32_t> finished;
        size_t kept = 0;
        for (size_t i = 0; i < inTraining; ++i)
        {
            Trainee& trainee = trainees[i];
            trainee.time -= progress;
            if (trainee.time > 0.0f)
            {
                trainees[kept++] = trainee;
                continue;
            }
            // At a full crew the graduate finds no place and is lost.
            crew->add(1, Crew::CrewMan(trainee.profession, true, 1));
            --queuedCounts[trainee.profession];
            ++finished[trainee.profession];
        }
        trainees.erase(trainees.begin() + std::ptrdiff_t(kept), trainees.begin() + std::ptrdiff_t(inTraining));
        if (!finished.empty())
        {
            sendEvent(Finished, finished);
            for (const auto& [profession, count] : finished)
                receivers.notify([&](CallbackReceiver& r) { r.onTrainingFinished(*this, profession, count); });
        }
    }

    if (isOnClient())
    {
        progressTimer += timeStep;
        if (progressTimer >= progressInterval)
        {
            progressTimer = 0.0f;
            receivers.notify([&](CallbackReceiver& r) { r.onTrainingProgress(*this); });
        }
        if (!trainees.empty())
        {
            // Only the server's event finishes a trainee.
            for (size_t i = 0; i < std::min<size_t>(capacity, trainees.size()); ++i)
                trainees[i].time = std::max(trainees[i].time - progress, 0.0f);
            return;
        }
    }

    if (trainees.empty())
        unregisterFromUpdate();
}

Academy* Academy::clone() const
{
    return new Academy(*this);
}

void Academy::onPlanChanged(Plan&, bool)
{
}

void Academy::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    if (statistics)
        capacity = ut::saturatingCast<uint32_t>(statistics->academyCapacity);
}

void Academy::followQueue()
{
    if (trainees.empty())
        unregisterFromUpdate();
    else
        registerForUpdate();
}

} // namespace cp
