#pragma once

#include "common/components/combat/torpedoviews.h"
#include "common/entity/basecomponent.h"
#include "common/entity/componenttype.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace cp
{

// Steers a torpedo after launch: it coasts out of its shaft for the drift
// time, then accelerates at a block of its target chosen by its own id and
// has the control unit turn it there. Passing the aim point is a miss: it
// detonates when the point lay within its explosion radius, flies straight
// for a second and turns back at half speed for three before full speed
// again. It also decides when the torpedo may hit its launching craft.
// Updated in parallel with the other torpedo AIs; reads other entities only
// through the scene's lookup and writes only its own entity.
class TorpedoAI : public BaseComponent, public TorpedoAIView
{
public:
    static constexpr int Type = 505;
    static constexpr int Slot = 74;
    static_assert(Slot == TypeToSlot(Type));

    explicit TorpedoAI(Entity* entity);
    TorpedoAI(const TorpedoAI&) = default; // every field
    TorpedoAI* clone() const override { return new TorpedoAI(*this); }

    // Seconds of drift left, and as set at launch.
    void setDriftTime(float seconds);
    float getDriftTime() const { return driftTime; }

    void onSceneChanged(IScene* previous, IScene* current) override;
    // Throws the component error without direct flight physics, torpedo or
    // control unit.
    void update(float timeStep) override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // State, target, drift time; the update forms are the same.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override { serialize(out); }
    void readUpdate(IInDataStream& in) override { deserialize(in); }
    // Columns "state", "target" (a text id is accepted), "drift_time".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // The entity flown at, as the turrets' point defence reads it.
    ut::uuid getTarget() const override { return target; }

    // Carried by the forms; nothing reads it.
    int32_t state = 0;
    // The entity flown at; nil for none.
    ut::uuid target;
    // Seconds.
    float originalDriftTime = 0.0f;
    // Forward speed asked of the control unit, a fraction of the maximum.
    float desiredVelocity = 0.01f;
    // Seconds steered since the drift ended.
    float flightTime = 0.0f;
    // Metres of the aim point ahead of the torpedo at the last steering step.
    float lastForwardDistance = 0.0f;
    // Seconds left of the reaction to a miss.
    float missTimer = 0.0f;

private:
    void steer(float timeStep);
    // The world point of the target to fly at.
    glm::vec3 aimPoint(const Entity& target) const;

    float driftTime = 0.0f;
};

} // namespace cp
