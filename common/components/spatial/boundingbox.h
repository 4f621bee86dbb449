#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/util/math/box.h"

namespace cp
{

// The axis-aligned bounding box of the entity's plan in the plan's own frame:
// a cache of the plan's box, refreshed on every plan change. Nothing saved or
// networked; no lock (written on the thread that delivers the notification).
class BoundingBox : public BaseComponent, public Box, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 6;
    static constexpr int Slot = 5;
    static_assert(Slot == TypeToSlot(Type));

    explicit BoundingBox(Entity* entity);

    // Registers with the plan, if the entity has one.
    void connect() override;
    // Without entity and with a default box.
    BoundingBox* clone() const override;

    // Copies the plan's bounding box whole.
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
};

} // namespace cp
