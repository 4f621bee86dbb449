#include "common/components/systems/structuralintegrity.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/structuralintegrityfieldworkpacket.h"
#include "common/util/localization.h"
#include "common/util/random.h"

#include <algorithm>

namespace cp
{

StructuralIntegrity::StructuralIntegrity(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

StructuralIntegrity::StructuralIntegrity(const StructuralIntegrity& other)
    : EnergyConsumer(other),
      PlanChangeCallbackReceiver(other),
      protectedBlocks(other.protectedBlocks),
      requiredEnergy(other.requiredEnergy),
      pendingWork(other.pendingWork)
{
}

StructuralIntegrity::~StructuralIntegrity()
{
    if (pendingWork)
        pendingWork->cancel();
}

void StructuralIntegrity::setProtectedBlocks(std::vector<int32_t> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    protectedBlocks = std::move(indices);
}

bool StructuralIntegrity::isBlockProtected(int32_t index) const
{
    if (!ut::random().test(getEnergyFactor()))
        return false;
    return std::binary_search(protectedBlocks.begin(), protectedBlocks.end(), index);
}

void StructuralIntegrity::registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority)
{
    receivers.add(receiver, priority);
}

double StructuralIntegrity::getRequiredEnergy() const
{
    return requiredEnergy;
}

std::string StructuralIntegrity::getDisplayName() const
{
    return "Integrity"_t;
}

std::string StructuralIntegrity::getIconPath() const
{
    return "data/textures/icons/integrity.png";
}

int StructuralIntegrity::getDefaultPriority() const
{
    return 3;
}

void StructuralIntegrity::connect()
{
    if (Plan* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

bool StructuralIntegrity::isAsyncWorkFinished()
{
    if (!pendingWork)
        return true;
    // Only a destroyed copy that shared the work cancels it from outside (a
    // new plan replaces the work before cancelling it). Its result is lost
    // with it, so the field is computed again over the live plan.
    if (pendingWork->isCancelled())
    {
        pendingWork.reset();
        const Entity* entity = getEntity();
        if (const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr)
            startFieldComputation(std::make_shared<const BlockPlan>(plan->getPlan()));
        return !pendingWork;
    }
    if (!pendingWork->isFinished())
        return false;

    const std::shared_ptr<StructuralIntegrityFieldWorkPacket> work = std::move(pendingWork);
    pendingWork.reset();
    // A run that threw leaves the covered blocks as they were.
    if (work->completed && work->result != protectedBlocks)
    {
        protectedBlocks = work->result;
        receivers.notify([this](CallbackReceiver& receiver) { receiver.onIntegrityFieldChanged(*this); });
    }
    return true;
}

StructuralIntegrity* StructuralIntegrity::clone() const
{
    return new StructuralIntegrity(*this);
}

void StructuralIntegrity::onPlanChanged(Plan&, bool)
{
}

void StructuralIntegrity::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const std::shared_ptr<const BlockStatistics> statistics = plan.getStatistics();
    requiredEnergy =
        statistics ? statistics->getBlockEnergyDrain(StructuralIntegrityFieldWorkPacket::generatorBlockType) : 0.0;

    if (pendingWork)
        pendingWork->cancel();

    // Statistics that were set from outside come without a plan copy.
    std::shared_ptr<const BlockPlan> copy = work.getPreparedPlan();
    if (!copy)
        copy = std::make_shared<const BlockPlan>(plan.getPlan());
    startFieldComputation(std::move(copy));
}

void StructuralIntegrity::startFieldComputation(std::shared_ptr<const BlockPlan> plan)
{
    std::shared_ptr<const ::BspTree<int>> tree;
    if (BspTree* component = getEntity()->findComponent<BspTree>())
        tree = component->getTree();
    pendingWork = std::make_shared<StructuralIntegrityFieldWorkPacket>(std::move(plan), std::move(tree));
    startAsyncWork(pendingWork);
}

} // namespace cp
