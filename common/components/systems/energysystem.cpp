#include "common/components/systems/energysystem.h"

#include "common/data/column.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/energyevents.h"
#include "common/entity/entity.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/plan/plan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <variant>

namespace cp
{

namespace
{

constexpr int productionStat = 14;
constexpr int capacityStat = 15;
constexpr int chargeRateStat = 16;
constexpr int shipSystemType = 208;
constexpr double defaultChargeRate = 1.0 / 30.0;
const char* const energyColumn = "energy";

double requireFinite(double energy)
{
    if (!std::isfinite(energy))
        throw std::runtime_error("stored energy that is not finite");
    return energy;
}

// Amounts handed in by scripts and other components: a value that is not
// finite would stay in the store for good.
double requireFiniteArgument(double value, const char* operation)
{
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string(operation) + ": the value is not finite");
    return value;
}

double bonused(const StatsBonuses& bonuses, int statType, double value)
{
    return std::max(double(bonuses.getBonusedValue(statType, float(value))), 0.0);
}

} // namespace

EnergySystem::EnergySystem(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

EnergySystem::EnergySystem(const EnergySystem& other)
    : BaseComponent(other), productionRate(other.productionRate), capacity(other.capacity),
      chargeRate(other.chargeRate), energy(other.energy), surplus(other.surplus)
{
}

void EnergySystem::serialize(IOutDataStream& out) const
{
    out << energy;
}

void EnergySystem::deserialize(IInDataStream& in)
{
    double read = 0.0;
    in >> read;
    energy = requireFinite(read);
}

void EnergySystem::connect()
{
    Entity* entity = getEntity();
    entity->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
    if (auto* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void EnergySystem::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void EnergySystem::finishInitialization()
{
    if (startFull)
        energy = std::max(capacity, 0.0);
}

void EnergySystem::onAddedToScene()
{
    consumers.clear();
    buckets.clear();
    for (BaseComponent* component : getEntity()->getComponents())
    {
        if (auto* consumer = dynamic_cast<EnergyConsumer*>(component))
            takeOn(consumer);
    }
}

void EnergySystem::takeOn(EnergyConsumer* consumer)
{
    consumers.push_back(consumer);
    // May store the class default and tell the receivers, which do not yet include us.
    const int priority = consumer->getPriority();
    buckets[priority].insert(consumer);
    consumer->registerCallbackReceiver(this, 0);
}

void EnergySystem::update(float timeStep)
{
    const double dt = timeStep;

    const double produced = productionRate * dt + surplus;
    surplus = 0.0;
    energy += produced;

    double total = 0.0;
    for (const auto& [priority, bucket] : buckets)
    {
        double need = 0.0;
        for (const EnergyConsumer* consumer : bucket)
        {
            if (consumer->isEnabled())
                need += consumer->getRequiredEnergy();
        }
        total += need;

        const double needed = need * dt;
        // A store driven below zero (a negative production set by a script)
        // supplies nothing rather than a negative share.
        const float factor = needed > energy ? float(std::max(energy, 0.0) / needed) : 1.0f;
        for (EnergyConsumer* consumer : bucket)
            consumer->setEnergyFactor(consumer->isEnabled() ? factor : 0.0f);

        // Read again: a consumer may have drawn or added energy while told.
        energy -= needed;
        if (!(energy > 0.0))
            energy = 0.0;
    }

    // Of the production nobody used, only the charge rate's share of the
    // capacity stays in the store; the rest is offered again next frame.
    double excess = produced - total * dt;
    if (excess > 0.0)
    {
        excess -= chargeRate * capacity * dt;
        if (excess > 0.0)
        {
            energy -= excess;
            surplus += excess;
        }
    }
    if (energy > capacity)
        surplus += energy - capacity;
    surplus = std::min(productionRate, surplus);
    energy = std::min(energy, capacity);
    if (energy < 0.0)
        energy = 0.0;
}

void EnergySystem::writeUpdate(IOutDataStream& out) const
{
    detail::UpdateMessage(energy).serialize(out);
}

void EnergySystem::readUpdate(IInDataStream& in)
{
    const detail::EnergyPayload payload = detail::readEnergyPayload(in);
    if (const auto* update = std::get_if<detail::UpdateMessage>(&payload))
    {
        energy = requireFinite(update->energy);
        return;
    }
    const auto* change = std::get_if<detail::SetPriorityMessage>(&payload);
    if (!change || !getEntity() || !findComponentType(change->componentType))
        return;
    if (auto* consumer = dynamic_cast<EnergyConsumer*>(getEntity()->findComponent(change->componentType)))
        consumer->setPriority(change->priority);
}

void EnergySystem::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<double>(energyColumn, energy);
}

void EnergySystem::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid&)
{
    // Unlike most columns a damaged one is not read as its default: the
    // failure goes to the caller.
    const auto column = table.getColumn(energyColumn);
    if (!column)
    {
        energy = 0.0;
        return;
    }
    const auto& values = dynamic_cast<const Column<double>&>(*column).values;
    energy = requireFinite(values.at(size_t(int64_t(row.getIndex()))));
}

BaseComponent* EnergySystem::clone() const
{
    return new EnergySystem(*this);
}

void EnergySystem::prepareForKind(DescriptorKind kind)
{
    if (kind == DescriptorKind::ship || kind == DescriptorKind::station || kind == DescriptorKind::drone)
        startFull = true;
}

void EnergySystem::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    recomputeStats(plan, getEntity() ? getEntity()->findComponent<StatsBonuses>() : nullptr);
}

void EnergySystem::onStatsBonusesChanged(StatsBonuses& bonuses)
{
    recomputeStats(*getEntity()->getComponent<Plan>(), &bonuses);
}

void EnergySystem::recomputeStats(const Plan& plan, const StatsBonuses* bonuses)
{
    const auto statistics = plan.getStatistics();
    double production = statistics->energyGeneration;
    double storage = statistics->energyStorage;
    double charge = defaultChargeRate;
    if (bonuses)
    {
        production = bonused(*bonuses, productionStat, production);
        storage = bonused(*bonuses, capacityStat, storage);
        charge = bonused(*bonuses, chargeRateStat, charge);
    }
    productionRate = production;
    capacity = storage;
    energy = std::min(energy, capacity);
    chargeRate = charge;
}

void EnergySystem::onPriorityChanged(EnergyConsumer* consumer, int priority)
{
    for (auto& [bucketPriority, bucket] : buckets)
        bucket.erase(consumer);
    buckets[priority].insert(consumer);

    DataStream payload;
    detail::SetPriorityMessage(consumer->getType(), priority).serialize(payload);
    sendComponentEvent(payload, 1);
}

void EnergySystem::addEnergy(double amount)
{
    setEnergy(energy + requireFiniteArgument(amount, "addEnergy"));
}

void EnergySystem::removeEnergy(double amount)
{
    requireFiniteArgument(amount, "removeEnergy");
    const double fromSurplus = std::min(amount, surplus);
    surplus -= fromSurplus;
    setEnergy(energy - (amount - fromSurplus));
}

void EnergySystem::setEnergy(double value)
{
    requireFiniteArgument(value, "setEnergy");
    energy = std::min(value, capacity);
    if (energy < 0.0)
        energy = 0.0;
}

void EnergySystem::setProductionRate(double watts)
{
    requireFiniteArgument(watts, "setProductionRate");
    productionRate = watts;
}

void EnergySystem::setCapacity(double joules)
{
    requireFiniteArgument(joules, "setCapacity");
    capacity = joules;
    if (energy > capacity)
        energy = capacity;
}

double EnergySystem::getTotalRequiredEnergy() const
{
    return getTotalRequiredEnergy(true);
}

double EnergySystem::getTotalRequiredEnergy(bool withShipSystems) const
{
    double total = 0.0;
    for (const EnergyConsumer* consumer : consumers)
    {
        if (consumer->isEnabled() && (withShipSystems || consumer->getType() != shipSystemType))
            total += consumer->getRequiredEnergy();
    }
    return total;
}

double EnergySystem::getPlanProductionRate(bool withBonuses) const
{
    return getPlanFigure(&BlockStatistics::energyGeneration, productionStat, withBonuses);
}

double EnergySystem::getPlanCapacity(bool withBonuses) const
{
    return getPlanFigure(&BlockStatistics::energyStorage, capacityStat, withBonuses);
}

double EnergySystem::getPlanFigure(double BlockStatistics::*figure, int statType, bool withBonuses) const
{
    const Plan* plan = getEntity() ? getEntity()->findComponent<Plan>() : nullptr;
    if (!plan)
        return 0.0;
    const double value = (*plan->getStatistics()).*figure;
    const auto* bonuses = withBonuses ? getEntity()->findComponent<StatsBonuses>() : nullptr;
    return bonuses ? bonused(*bonuses, statType, value) : value;
}

} // namespace cp
