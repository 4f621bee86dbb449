#include "common/components/systems/cloningpods.h"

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

constexpr double capacityPower = 15'000'000.0;
constexpr double growingPower = 500'000'000.0;
constexpr float progressInterval = 3.0f;
constexpr unsigned consumerBytes = 5;

// A crew with at least one member.
Crew* crewOf(const Entity* entity)
{
    Crew* crew = entity ? entity->findComponent<Crew>() : nullptr;
    return crew && crew->getSize() > 0 ? crew : nullptr;
}

} // namespace

CloningPods::CloningPods(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

CloningPods::CloningPods(const CloningPods& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), capacity(other.capacity), clones(other.clones),
      progressTimer(other.progressTimer)
{
}

void CloningPods::registerCallbackReceiver(CallbackReceiver* receiver, int32_t order)
{
    receivers.add(receiver, order);
}

int32_t CloningPods::getClonableCount(int32_t count) const
{
    if (count <= 0 || !crewOf(getEntity()))
        return 0;
    return int32_t(std::min<uint32_t>(uint32_t(count), maxQueued - std::min(getQueueLength(), maxQueued)));
}

void CloningPods::startCloning(uint32_t count)
{
    count = std::min(count, maxQueued - std::min(getQueueLength(), maxQueued));
    if (count == 0 || !crewOf(getEntity()))
        return;
    clones.insert(clones.end(), count, getCloningDuration());
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningStarted(*this, count); });
    registerForUpdate();
    sendEvent(Started, count);
}

void CloningPods::cancelCloning(int32_t count)
{
    if (clones.empty() || count <= 0)
        return;
    const uint32_t removed = std::min(uint32_t(count), getQueueLength());
    clones.resize(clones.size() - removed);
    receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningCancelled(*this, removed); });
    sendEvent(Cancelled, removed);
}

CloningPods::Progress CloningPods::getCloningProgress() const
{
    if (capacity == 0 || clones.empty())
        return {0, 0.0f};
    return {int32_t(std::min(capacity, getQueueLength())), 1.0f - clones.front() / getCloningDuration()};
}

CloningPods::Progress CloningPods::getCloningTimeLeft() const
{
    if (capacity == 0 || clones.empty())
        return {0, getCloningDuration()};
    return {int32_t(std::min(capacity, getQueueLength())), clones.front()};
}

double CloningPods::getRequiredEnergy() const
{
    return double(capacity) * capacityPower + double(std::min(capacity, getQueueLength())) * growingPower;
}

std::string CloningPods::getDisplayName() const
{
    return "Cloning Pods"_t;
}

void CloningPods::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << capacity << getQueueLength() << (clones.empty() ? 0.0f : clones.front());
}

CloningPods::State CloningPods::readState(IInDataStream& in)
{
    State state;
    in >> state.capacity >> state.length >> state.frontTime;
    // The queue is padded to the length without bytes of its own, so only the
    // cap bounds it.
    if (state.length > maxQueued)
        throw std::runtime_error("cloning stream queues " + std::to_string(state.length) + " clones, more than " +
                                 std::to_string(maxQueued));
    if (!std::isfinite(state.frontTime))
        throw std::runtime_error("cloning stream holds a non-finite time");
    return state;
}

void CloningPods::apply(const State& state)
{
    capacity = state.capacity;
    clones.resize(state.length, 0.0f);
    if (!clones.empty())
        clones.front() = state.frontTime;
}

void CloningPods::deserialize(IInDataStream& in)
{
    // The consumer's bytes are applied with the rest, once everything was read.
    DataStream consumer(consumerBytes);
    in.read(consumer.data(), consumerBytes);
    const State state = readState(in);
    EnergyConsumer::deserialize(consumer);
    apply(state);
}

void CloningPods::writeUpdate(IOutDataStream& out) const
{
    out << uint8_t(Update);
    serialize(out);
}

void CloningPods::sendEvent(EventKind kind, uint32_t count)
{
    DataStream event;
    event << uint8_t(kind);
    serialize(event);
    event << count;
    sendComponentEvent(event, 1);
}

void CloningPods::readUpdate(IInDataStream& in)
{
    uint8_t kind = 0;
    in >> kind;
    if (kind > Finished)
        throw std::runtime_error("cloning update of unknown kind " + std::to_string(kind));
    DataStream consumer(consumerBytes);
    in.read(consumer.data(), consumerBytes);
    const State state = readState(in);
    uint32_t count = 0;
    if (kind != Update)
        in >> count;

    EnergyConsumer::deserialize(consumer);
    apply(state);
    if (kind == Started)
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningStarted(*this, count); });
    else if (kind == Cancelled)
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningCancelled(*this, count); });
    else if (kind == Finished && count > 0)
        receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningFinished(*this, count); });
    followQueue();
}

void CloningPods::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    if (!table.getDataBase())
        throw std::runtime_error("the cloning pods need the entity table's database");
    DataTable& own = *table.getDataBase()->createTable(componentTableName(Type, entityIndex, "CloningPods"));
    for (float time : clones)
        own.newRow().set<float>("time", time);
}

void CloningPods::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    clones.clear();
    if (!table.getDataBase())
        throw std::runtime_error("the cloning pods need the entity table's database");
    DataTable& own = *table.getDataBase()->getTable(componentTableName(Type, entityIndex, "CloningPods"));
    for (DataRow cloneRow : own)
    {
        if (clones.size() == maxQueued)
        {
            ut::err << "Cloning pods of entity " << entityIndex.toString() << " were saved with more than "
                    << maxQueued << " clones; the rest are dropped" << std::endl;
            break;
        }
        clones.push_back(cloneRow.get<float>("time", getCloningDuration()));
    }
}

void CloningPods::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
}

void CloningPods::onSceneChanged(IScene*, IScene*)
{
    if (!clones.empty())
        registerForUpdate();
}

void CloningPods::update(float timeStep)
{
    Entity* entity = getEntity();
    Crew* crew = entity ? entity->findComponent<Crew>() : nullptr;
    if (!crew)
        return;

    const float progress = getEnergyFactor() * timeStep;
    if (isOnServer())
    {
        const size_t growing = std::min<size_t>(capacity, clones.size());
        size_t kept = 0;
        for (size_t i = 0; i < growing; ++i)
        {
            clones[i] -= progress;
            if (clones[i] > 0.0f)
                clones[kept++] = clones[i];
            else // at a full crew the clone finds no place and is lost
                crew->add(1, Crew::CrewMan(CrewProfession::None));
        }
        const uint32_t finished = uint32_t(growing - kept);
        clones.erase(clones.begin() + std::ptrdiff_t(kept), clones.begin() + std::ptrdiff_t(growing));
        if (finished > 0)
        {
            sendEvent(Finished, finished);
            receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningFinished(*this, finished); });
        }
    }
    else if (isOnClient())
    {
        progressTimer += timeStep;
        if (progressTimer >= progressInterval)
        {
            progressTimer = 0.0f;
            receivers.notify([&](CallbackReceiver& receiver) { receiver.onCloningProgress(*this); });
        }
        if (clones.empty())
        {
            unregisterFromUpdate();
            return;
        }
        // Only the front clone counts down here; only the server's event finishes it.
        clones.front() = std::max(clones.front() - progress, 0.0f);
        return;
    }

    if (clones.empty())
        unregisterFromUpdate();
}

CloningPods* CloningPods::clone() const
{
    return new CloningPods(*this);
}

void CloningPods::onPlanChanged(Plan&, bool)
{
}

void CloningPods::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    if (statistics)
        capacity = ut::saturatingCast<uint32_t>(statistics->cloningCapacity);
}

void CloningPods::followQueue()
{
    if (clones.empty())
        unregisterFromUpdate();
    else
        registerForUpdate();
}

} // namespace cp
