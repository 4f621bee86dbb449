#include "common/components/systems/energyconsumer.h"

#include "common/data/datastream.h"
#include "common/data/datatable.h"

namespace cp
{

namespace
{
const char* const priorityColumn = "energy_consumer_priority";
const char* const enabledColumn = "energy_consumer_enabled";
} // namespace

EnergyConsumer::EnergyConsumer(Entity* entity, int type, int slot) : BaseComponent(entity, type, slot)
{
}

EnergyConsumer::EnergyConsumer(const EnergyConsumer& other)
    : BaseComponent(other), energyFactor(other.energyFactor), priority(other.priority), enabled(other.enabled)
{
}

void EnergyConsumer::serialize(IOutDataStream& out) const
{
    out << priority << enabled;
}

void EnergyConsumer::deserialize(IInDataStream& in)
{
    in >> priority;
    in >> enabled;
}

void EnergyConsumer::writeUpdate(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
}

void EnergyConsumer::readUpdate(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
}

void EnergyConsumer::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>(priorityColumn, priority);
    row.set<bool>(enabledColumn, enabled);
}

void EnergyConsumer::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    priority = row.get<int>(priorityColumn, -1);
    enabled = row.get<bool>(enabledColumn, true);
}

void EnergyConsumer::setEnergyFactor(float factor)
{
    energyFactor = factor;
}

void EnergyConsumer::setPriority(int newPriority)
{
    if (newPriority == priority)
        return;
    priority = newPriority;
    receivers.notify([this](CallbackReceiver& receiver) { receiver.onPriorityChanged(this, priority); });
}

void EnergyConsumer::setEnabled(bool newEnabled)
{
    if (newEnabled == enabled)
        return;
    enabled = newEnabled;
    markForSync(true);
}

float EnergyConsumer::getEnergyFactor() const
{
    return energyFactor;
}

int EnergyConsumer::getPriority()
{
    if (priority != -1 && isAdjustable())
        return priority;
    setPriority(getDefaultPriority());
    return priority;
}

int EnergyConsumer::getRawPriority() const
{
    return priority;
}

bool EnergyConsumer::isAdjustable() const
{
    return true;
}

bool EnergyConsumer::isEnabled() const
{
    return enabled;
}

void EnergyConsumer::registerCallbackReceiver(CallbackReceiver* receiver, int32_t order)
{
    receivers.add(receiver, order);
}

} // namespace cp
