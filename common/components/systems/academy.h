#pragma once

#include "common/components/crew/crewprofession.h"
#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cp
{

// Trains crew members of a craft into specialists. The plan's academy blocks
// give a capacity: that many trainees train at once, the others wait in the
// queue. A trainee leaves the crew while queued and returns as a level-1
// specialist when done; a cancelled one returns as an untrained crewman. The
// server trains; the client mirrors the queue from the server's events and
// counts the times down for display. No lock: used on the scene's thread.
class Academy : public EnergyConsumer, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 229;
    static constexpr int Slot = 47;
    static_assert(Slot == TypeToSlot(Type));

    // The longest queue; requests and received forms beyond it are cut or refused.
    static constexpr uint32_t maxQueued = 10'000;

    // Event kinds of the update form.
    enum EventKind : uint8_t
    {
        Update = 0,
        Started = 1,
        Cancelled = 2,
        Finished = 3,
    };

    struct Trainee
    {
        CrewProfession profession;
        float time = 0.0f; // seconds of training left at full power
        bool operator==(const Trainee&) const = default;
    };

    // Trainees in training of one profession, and the time of the front-most.
    struct InProgress
    {
        uint32_t count = 0;
        float time = 0.0f;
        bool operator==(const InProgress&) const = default;
    };

    // Told of training events, in the thread that caused them.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onTrainingStarted(Academy& academy, const CrewProfession& profession, uint32_t count) = 0;
        virtual void onTrainingCancelled(Academy& academy, const CrewProfession& profession, uint32_t count) = 0;
        virtual void onTrainingFinished(Academy& academy, const CrewProfession& profession, uint32_t count) = 0;
        virtual void onTrainingProgress(Academy& academy) = 0;
    };

    explicit Academy(Entity* entity);
    // Every field but the receivers.
    Academy(const Academy& other);

    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t order = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // Seconds at full power (1800 for professions outside the table) and
    // credits per trainee (0 outside 1..12).
    static float getTrainingDuration(const CrewProfession& profession);
    static int64_t getTrainingCost(const CrewProfession& profession);

    // How many of count the crew can give to training now: crewmen, else
    // untrained level-1 members of the profession; never beyond the free
    // places of the queue. 0 for crewmen, numbers outside 1..12, or without crew.
    uint32_t getTrainableCount(const CrewProfession& profession, uint32_t count) const;
    // Takes up to count members out of the crew as getTrainableCount counts
    // them and queues them; the caller has charged the cost. Counts of 0 or
    // less do nothing.
    void startTraining(const CrewProfession& profession, int32_t count);
    // Gives up to count queued trainees of the profession back to the crew as
    // crewmen, the most recently queued first. No refund.
    void cancelTraining(const CrewProfession& profession, int32_t count);

    int32_t getQueuedCount(const CrewProfession& profession) const;
    // Over the first `capacity` trainees; empty at capacity 0.
    std::map<CrewProfession, InProgress> getTrainingsInProgress() const;
    // The same with the time replaced by the share done, 0 to 1.
    std::map<CrewProfession, InProgress> getTrainingProgress() const;
    void rebuildQueuedCounts();

    uint32_t getCapacity() const { return capacity; }
    const std::vector<Trainee>& getTrainees() const { return trainees; }

    // capacity × 5 MW plus 200 MW per trainee in training.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override { return "data/textures/icons/graduate-cap.png"; }
    int getDefaultPriority() const override { return 0; }

    // The consumer's five bytes, the capacity, the queued counts and the
    // trainings in progress. Reading rebuilds the queue from them; counts
    // beyond the bytes left or the queue's cap throw std::runtime_error and
    // change nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A kind byte, the full form and the kind's payload; reading tells the
    // receivers of the kind and follows the queue with the update registration.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The consumer's columns and one row per trainee in the table
    // "229_<entity>_AcademyTraining"; a missing table fails the load.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Server: trains; client: counts down for display and nothing finishes.
    void update(float timeStep) override;
    Academy* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // The capacity follows the plan's academy blocks; waiting trainees stay.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    struct State
    {
        uint32_t capacity = 0;
        std::vector<Trainee> trainees;
        std::map<CrewProfession, int32_t> queuedCounts;
    };
    static State readState(IInDataStream& in);
    void sendEvent(EventKind kind, const std::map<CrewProfession, uint32_t>& counts);
    void followQueue();

    ReceiverRegistry<CallbackReceiver> receivers;
    uint32_t capacity = 0;
    std::vector<Trainee> trainees;
    std::map<CrewProfession, int32_t> queuedCounts;
    float progressTimer = 0.0f;
};

} // namespace cp
