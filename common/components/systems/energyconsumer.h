#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <string>

namespace cp
{

// The base of every component that draws power from the craft's energy
// system: a requirement in watts, the share of it that the energy system
// supplied in its last update (the energy factor), a priority that decides
// who is served first when energy runs short, an on/off switch, and the
// receivers told of priority changes. Each class supplies its requirement,
// display name, icon and default priority, and decides how it reacts to a
// factor below 1. No lock: used on the thread that owns the entity's scene
// (or inside the energy system's update of the same entity).
class EnergyConsumer : public BaseComponent
{
public:
    // Told when a consumer's priority changed; the energy system is the one
    // implementation. Not owned by the consumer.
    class CallbackReceiver
    {
    public:
        virtual void onPriorityChanged(EnergyConsumer* consumer, int priority) = 0;

    protected:
        ~CallbackReceiver() = default;
    };

    EnergyConsumer(Entity* entity, int type, int slot);
    // Keeps priority, enabled flag and energy factor; no receivers.
    EnergyConsumer(const EnergyConsumer& other);

    // Priority (int32, -1 when none is set) and enabled flag: five bytes. A
    // short stream throws std::out_of_range; what was read before stays read.
    // Reading tells nobody and marks nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Columns "energy_consumer_priority" (default -1) and
    // "energy_consumer_enabled" (default true); a column that cannot be read
    // is logged and read as its default.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // The share (0 to 1) of the requirement supplied in the energy system's
    // last update; 0 while switched off and before the first update.
    virtual void setEnergyFactor(float factor);
    // Stores the priority; when it changed, every receiver hears the new value.
    virtual void setPriority(int priority);
    // Stores the switch; when it changed, marks a full sync. Tells no receiver.
    virtual void setEnabled(bool enabled);
    // Watts needed while enabled.
    virtual double getRequiredEnergy() const = 0;
    virtual float getEnergyFactor() const;
    // Translated.
    virtual std::string getDisplayName() const = 0;
    virtual std::string getIconPath() const = 0;
    virtual int getDefaultPriority() const = 0;
    // The priority the energy system sorts by: the stored one for an
    // adjustable consumer that has one; otherwise the class default is stored
    // first (telling the receivers if that changes it).
    virtual int getPriority();
    // As stored, -1 when none is set.
    virtual int getRawPriority() const;
    // Whether players may change the priority and the switch.
    virtual bool isAdjustable() const;
    virtual bool isEnabled() const;

    // Receivers are not owned and must outlive the component or never be
    // told; a pair already present is not added again.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t order = 0);

private:
    ReceiverRegistry<CallbackReceiver> receivers;
    float energyFactor = 0.0f;
    int32_t priority = -1;
    bool enabled = true;
};

} // namespace cp
