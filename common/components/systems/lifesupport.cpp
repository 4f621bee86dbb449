#include "common/components/systems/lifesupport.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/localization.h"
#include "common/util/numbers.h"

#include <algorithm>
#include <cmath>

namespace cp
{

namespace
{

constexpr int32_t crewSlot = TypeToSlot(202);
constexpr int32_t drainingBlockTypes[] = {1, 2, 6}; // hull, blank hull, crew quarters

} // namespace

LifeSupport::LifeSupport(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

LifeSupport::LifeSupport(const LifeSupport& other)
    : EnergyConsumer(other), PlanChangeCallbackReceiver(other), planEnergy(other.planEnergy),
      graceTime(other.graceTime), checks(other.checks)
{
}

void LifeSupport::registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority)
{
    receivers.add(receiver, priority);
}

double LifeSupport::getRequiredEnergy() const
{
    return planEnergy;
}

std::string LifeSupport::getDisplayName() const
{
    return "Life Support"_t;
}

std::string LifeSupport::getIconPath() const
{
    return "data/textures/icons/health-normal.png";
}

int LifeSupport::getDefaultPriority() const
{
    return 25;
}

void LifeSupport::connect()
{
    getEntity()->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

void LifeSupport::onSceneChanged(IScene*, IScene* current)
{
    // One chain of checks per scene, or the crew would be checked twice as
    // often: set-up announces the scene again, and a craft may return to a
    // scene that still holds its request.
    checks.enter(*this, current);
}

void LifeSupport::update(float timeStep)
{
    checks.next(*this);

    // A bad step would stall the timer (NaN) or never end the loop below (infinity).
    const double dt = std::isfinite(timeStep) && timeStep > 0.0f ? double(timeStep) : 0.0;
    const float supplied = getEnergyFactor();
    if (supplied >= 1.0f)
    {
        graceTime = std::min(graceTime + 2.0 * dt, maxGraceTime);
        return;
    }

    graceTime -= dt;
    while (graceTime < 0.0)
    {
        graceTime += checkInterval;

        Entity* entity = getEntity();
        auto* crew = entity ? dynamic_cast<CrewMembers*>(entity->getComponentAtSlot(crewSlot)) : nullptr;
        if (!crew)
            continue;
        const float members = float(crew->getMemberCount());
        const float capacity = float(crew->getMaxSize());
        // No capacity with crew aboard is endlessly crowded; 0 / 0 kills nobody.
        if (!(members / capacity > supplied))
            continue;
        const int count = std::max(ut::saturatingCast<int>(capacity * 0.01f), 1);
        crew->removeMembers(unsigned(count));
        receivers.notify([this, count](CallbackReceiver& receiver) { receiver.onCrewLost(*this, count); });
    }
}

LifeSupport* LifeSupport::clone() const
{
    return new LifeSupport(*this);
}

bool LifeSupport::updatesInWeakUpdate() const
{
    return true;
}

void LifeSupport::onPlanChanged(Plan&, bool)
{
}

void LifeSupport::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    planEnergy = 0.0;
    if (const std::shared_ptr<const BlockStatistics> statistics = plan.getStatistics())
    {
        for (int32_t type : drainingBlockTypes)
            planEnergy += statistics->getBlockEnergyDrain(type);
    }
}

} // namespace cp
