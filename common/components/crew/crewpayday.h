#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <functional>

class IShipOwner;

namespace cp
{

// Connects the owner's record of when a craft's crew was last paid to that
// crew: on the server it turns the time into the crew's underpaid penalty
// every 10 seconds, tells its receivers, and keeps the time of a craft
// without crew at 0. The time lives with the owner's records, keyed by the
// craft's name; the component has no saved or sent form.
class CrewPayday : public BaseComponent
{
public:
    static constexpr int Type = 217;
    static constexpr int Slot = 34;
    static_assert(Slot == TypeToSlot(Type));

    // Seconds of one pay period.
    static constexpr float getPaymentInterval() { return 10800.0f; }

    class TimeSincePaymentChangedCallbackReceiver
    {
    public:
        virtual ~TimeSincePaymentChangedCallbackReceiver() = default;
        virtual void onTimeSincePaymentChanged(CrewPayday& payday, int32_t seconds) = 0;
    };

    explicit CrewPayday(Entity* entity = nullptr);
    // No receivers.
    CrewPayday(const CrewPayday& other);
    CrewPayday* clone() const override { return new CrewPayday(*this); }

    // The lowest priority is told first.
    void registerCallbackReceiver(TimeSincePaymentChangedCallbackReceiver* receiver, int32_t priority = 0);

    // Asks for the first update 10 seconds on.
    void onSceneChanged(IScene* previous, IScene* current) override;
    void update(float timeStep) override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // The owner's record of the craft; 0 off the server or without name,
    // owner or a ship-owning faction.
    float getTimeSincePayment() const;
    // Stores the time in the owner's record and applies it.
    void setTimeSincePayment(float seconds);
    // Server: the crew's underpaid penalty follows the time. Both sides tell
    // the receivers.
    void applyTimeSincePayment(float seconds);
    // Server: resets the owner's record and the penalty and tells 0; nothing
    // when a piece is missing. Taking the money is the caller's business.
    void pay();
    // Credits due; 0 without crew.
    int64_t getPayment() const;

private:
    // The owner's ship records and the craft's name, when on the server and present.
    IShipOwner* findShipOwner(std::string& craftName) const;
    void tell(int32_t seconds);

    ReceiverRegistry<TimeSincePaymentChangedCallbackReceiver, std::less<>> receivers;
    // The scene that holds the pending update; one chain of updates per scene.
    IScene* scheduledIn = nullptr;
};

} // namespace cp
