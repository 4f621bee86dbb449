#pragma once

#include "common/components/spatial/position.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"

#include <memory>

class Sphere;

namespace cp
{

// A sphere around the entity, centre in world coordinates: the plan's own
// bounding sphere carried into the world by the entity's current transform,
// refreshed on every plan or position change. Without a plan the centre
// follows the position and the radius stays as it was. Nothing saved or
// networked; no lock (written on the thread that delivers the notification).
class BoundingSphere : public BaseComponent, public PlanChangeCallbackReceiver, public Position::CallbackReceiver
{
public:
    static constexpr int Type = 5;
    static constexpr int Slot = 4;
    static_assert(Slot == TypeToSlot(Type));

    explicit BoundingSphere(Entity* entity);
    // Copies centre and radius; no entity.
    BoundingSphere(const BoundingSphere& other);
    ~BoundingSphere() override;

    float getRadius() const;
    const Sphere& getSphere() const { return *sphere; }
    // Overwrites the radius only; the next recomputation puts the plan's back.
    void setRadius(float radius);
    // For code that changed plan or position without notifications.
    void recompute();

    // Registers with the plan (if any) and the position. Without a position:
    // onComponentNotFound, then std::runtime_error "Component Position not found".
    void connect() override;
    BoundingSphere* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onTranslationChanged(Position& position) override;
    void onOrientationChanged(Position& position) override;

private:
    std::unique_ptr<Sphere> sphere;
};

} // namespace cp
