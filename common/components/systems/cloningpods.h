#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cp
{

// Grows new untrained crew members on a craft. The plan's cloning pod blocks
// give a capacity: that many clones grow at once, further orders wait in the
// queue. A finished clone joins the crew as a crewman; cloning needs a crew of
// at least one member. The server grows the clones; the client mirrors the
// queue from the server's events and counts the front clone down for display.
// No lock: used on the scene's thread.
class CloningPods : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 230;
    static constexpr int Slot = 48;
    static_assert(Slot == TypeToSlot(Type));

    // The longest queue; orders and received forms beyond it are cut or refused.
    static constexpr uint32_t maxQueued = 10'000;

    enum EventKind : uint8_t
    {
        Update = 0,
        Started = 1,
        Cancelled = 2,
        Finished = 3,
    };

    // Told of cloning events, in the thread that caused them.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onCloningStarted(CloningPods& pods, uint32_t count) = 0;
        virtual void onCloningCancelled(CloningPods& pods, uint32_t count) = 0;
        virtual void onCloningFinished(CloningPods& pods, uint32_t count) = 0;
        virtual void onCloningProgress(CloningPods& pods) = 0;
    };

    // The clones growing and the front clone's share done or seconds left.
    struct Progress
    {
        int32_t count = 0;
        float value = 0.0f;
        bool operator==(const Progress&) const = default;
    };

    explicit CloningPods(Entity* entity);
    // Every field but the receivers.
    CloningPods(const CloningPods& other);

    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t order = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // Seconds per clone at full power, and credits per clone.
    static float getCloningDuration() { return 900.0f; }
    static int32_t getCloningCost() { return 50; }

    // count, within the free places of the queue, when the crew has a member;
    // else (and for counts of 0 or less) 0.
    int32_t getClonableCount(int32_t count) const;
    // Queues up to count clones (never beyond the cap) when the crew has a
    // member; the caller has charged the cost.
    void startCloning(uint32_t count);
    // Removes up to count clones from the back of the queue, growing ones
    // included. No refund; the crew is not touched.
    void cancelCloning(int32_t count);

    uint32_t getQueueLength() const { return uint32_t(clones.size()); }
    const std::vector<float>& getClones() const { return clones; }
    uint32_t getCapacity() const { return capacity; }
    // {min(capacity, queue), 1 - front time / 900}; {0, 0} when nothing grows.
    Progress getCloningProgress() const;
    // {min(capacity, queue), front time}; {0, 900} when nothing grows.
    Progress getCloningTimeLeft() const;

    // capacity × 15 MW plus 500 MW per growing clone.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override { return "data/textures/icons/clone.png"; }
    int getDefaultPriority() const override { return 0; }

    // The consumer's five bytes, the capacity, the queue length and the front
    // clone's time. Reading cuts or pads the queue to the length; a length
    // beyond the cap or a non-finite time throws std::runtime_error and
    // changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A kind byte, the full form and the kind's count; reading tells the
    // receivers of the kind and follows the queue with the update registration.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The consumer's columns and one row per clone in the table
    // "230_<entity>_CloningPods"; a missing table fails the load.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Server: grows the clones; client: counts the front one down for display.
    void update(float timeStep) override;
    CloningPods* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    struct State
    {
        uint32_t capacity = 0;
        uint32_t length = 0;
        float frontTime = 0.0f;
    };
    static State readState(IInDataStream& in);
    void apply(const State& state);
    void sendEvent(EventKind kind, uint32_t count);
    void followQueue();

    ReceiverRegistry<CallbackReceiver> receivers;
    uint32_t capacity = 0;
    std::vector<float> clones;
    float progressTimer = 0.0f;
};

} // namespace cp
