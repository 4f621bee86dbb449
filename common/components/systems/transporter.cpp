#include "common/components/systems/transporter.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"

#include <cstdint>

namespace cp
{

namespace
{

constexpr int32_t transporterBlockType = 56;
constexpr int32_t transporterRangeStat = 22;
constexpr int32_t fighterCargoPickupStat = 24;

} // namespace

Transporter::Transporter(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Transporter::Transporter(const Transporter& other)
    : BaseComponent(other),
      PlanChangeCallbackReceiver(other),
      StatsBonuses::ChangeReceiver(other),
      range(other.range),
      fighterCargoPickup(other.fighterCargoPickup)
{
}

void Transporter::connect()
{
    if (Plan* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(Plan::getCallbackPriority(Type), this);
    if (StatsBonuses* bonuses = getEntity()->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

BaseComponent* Transporter::clone() const
{
    return new Transporter(*this);
}

void Transporter::onPlanChanged(Plan&, bool)
{
}

void Transporter::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
    updateStats();
}

void Transporter::onStatsBonusesChanged(StatsBonuses&)
{
    updateStats();
}

void Transporter::updateStats()
{
    range = 0.0f;
    fighterCargoPickup = false;

    const Entity* entity = getEntity();
    const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr;
    const std::shared_ptr<const BlockStatistics> statistics = plan ? plan->getStatistics() : nullptr;
    if (!statistics || statistics->getBlockNumber(transporterBlockType) <= 0)
        return;

    if (const StatsBonuses* bonuses = entity->findComponent<StatsBonuses>())
    {
        range = bonuses->getBonusedValue(transporterRangeStat, 0.0f);
        fighterCargoPickup = bonuses->getBonusedValue(fighterCargoPickupStat, 0.0f) > 0.0f;
    }
}

} // namespace cp
