#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/statsbonuses.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class BlockStatistics;
enum class DescriptorKind : uint8_t;

namespace cp
{

// The power plant and battery of a craft. Production and capacity come from
// the plan's statistics and the stat bonuses; every frame the system adds the
// production to the store, serves the entity's energy consumers from the
// highest priority down, hands each the share of its requirement it got, and
// lets only a limited share of the unused production charge the store. The
// consumers are the sibling components of the entity; none is owned. No lock:
// updated in the scene's pass of its type, touching only its own entity
// (turrets draw from it holding their craft entity's lock).
class EnergySystem : public BaseComponent,
                     public PlanChangeCallbackReceiver,
                     public StatsBonuses::ChangeReceiver,
                     public EnergyConsumer::CallbackReceiver
{
public:
    static constexpr int Type = 300;
    static constexpr int Slot = 49;
    static_assert(Slot == TypeToSlot(Type));

    // Consumers grouped by priority, the highest first.
    using PriorityBuckets = std::map<int, std::set<EnergyConsumer*>, std::greater<int>>;

    explicit EnergySystem(Entity* entity);
    // Rates, capacity, stored energy and surplus; never full at the start,
    // without consumers, unattached.
    EnergySystem(const EnergySystem& other);

    // The stored energy as a double. A value that is not finite is refused
    // with std::runtime_error and nothing changes.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Takes the plan (std::runtime_error "Component Plan not found" without)
    // and the stat bonuses, if any, as their receiver.
    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Fills the store when asked to start full, after the plan's statistics arrived.
    void finishInitialization() override;
    // Takes on every energy consumer of the entity, in slot order.
    void onAddedToScene() override;
    // Seconds.
    void update(float timeStep) override;
    // Kind 0 carries the stored energy, kind 1 a consumer's new priority (see
    // energyevents.h). Reading another kind reads and changes nothing; a
    // priority for a type the entity has no consumer of changes nothing.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Column "energy" (double). Reading: missing gives 0; another value type
    // or a row out of range throws (std::bad_cast, std::out_of_range).
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    BaseComponent* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // Ships, stations and drones start with a full store.
    void prepareForKind(DescriptorKind kind);

    void onPlanChanged(Plan&, bool) override {}
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    // Throws as getComponent<Plan> does when the entity has no plan.
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;
    // Files the consumer under its new priority and sends the change to the
    // players as a component event.
    void onPriorityChanged(EnergyConsumer* consumer, int priority) override;

    // Joules; the store stays between 0 and the capacity. None of these marks
    // the component for sync. Each refuses a value that is not finite with
    // std::invalid_argument and changes nothing.
    void addEnergy(double amount);
    // Takes from the surplus first, the rest from the store.
    void removeEnergy(double amount);
    void setEnergy(double energy);
    // Watts, stored as given.
    void setProductionRate(double watts);
    // Joules; lowers the store to it.
    void setCapacity(double joules);

    // Watts needed by the enabled consumers; without ship systems leaves the
    // upgrade slots out.
    double getTotalRequiredEnergy() const;
    double getTotalRequiredEnergy(bool withShipSystems) const;
    // The plan's figures read afresh (0 without plan), optionally with the
    // stat bonuses (not below 0).
    double getPlanProductionRate(bool withBonuses) const;
    double getPlanCapacity(bool withBonuses) const;

    double getEnergy() const { return energy; }
    double getSurplus() const { return surplus; }
    // What can be drawn at once: the store plus the surplus.
    double getAvailableEnergy() const { return energy + surplus; }
    double getProductionRate() const { return productionRate; }
    double getCapacity() const { return capacity; }
    // Share of the capacity per second.
    double getChargeRate() const { return chargeRate; }
    bool getStartFull() const { return startFull; }
    void setStartFull(bool full) { startFull = full; }

    const std::vector<EnergyConsumer*>& getConsumers() const { return consumers; }
    const PriorityBuckets& getPriorityBuckets() const { return buckets; }

private:
    void recomputeStats(const Plan& plan, const StatsBonuses* bonuses);
    double getPlanFigure(double BlockStatistics::*figure, int statType, bool withBonuses) const;
    void takeOn(EnergyConsumer* consumer);

    double productionRate = 10.0;
    double capacity = 100.0;
    double chargeRate = 0.0;
    double energy = 0.0;
    double surplus = 0.0;
    bool startFull = false;
    std::vector<EnergyConsumer*> consumers;
    PriorityBuckets buckets;
};

} // namespace cp
