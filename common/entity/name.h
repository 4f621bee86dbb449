#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"

#include <string>

namespace cp
{

// The entity's name, a plain text such as a ship's name. Receivers learn of
// every change together with the previous name.
class Name : public BaseComponent
{
public:
    static constexpr int Type = 201;
    static constexpr int Slot = 18;

    // Told after the component holds the new name.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onNameChanged(Name& component, const std::string& previousName) = 0;
    };

    explicit Name(Entity* entity);
    // Copies the name; no receivers.
    Name(const Name& other);

    const std::string& getName() const { return name; }
    // A different name is stored, marked for a full update and announced to
    // the receivers; the current name again changes nothing.
    void setName(const std::string& newName);

    void registerCallback(CallbackReceiver* receiver, int32_t priority) { receivers.add(receiver, priority); }

    // The name as a text; reading a different name counts as setName.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Column "name"; reading marks nothing and tells nobody.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;

private:
    ReceiverRegistry<CallbackReceiver> receivers;
    std::string name;
};
static_assert(Name::Slot == TypeToSlot(Name::Type));

} // namespace cp
