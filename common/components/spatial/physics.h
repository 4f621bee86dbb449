#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

class BlockStatistics;

namespace cp
{

class InertiaTensorWork;

// Makes an entity a rigid body: mass, centre of mass and inertia tensor from
// the entity's plan (it listens to the plan's statistics), and the per-frame motion of its position by its velocity
// with drift losses, forces and impulses. The motion state itself lives in the
// entity's Position and Velocity components. Updated only while the entity is
// awake; every move wakes it.
class Physics : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 8;
    static constexpr int Slot = 7;
    static_assert(Slot == TypeToSlot(Type));

    // A force that acts for a while at a point of the entity; point and
    // direction are in the entity's own frame, so the force turns with it.
    struct Force
    {
        glm::vec3 point{0.0f};
        // Not normalised: its length scales the force.
        glm::vec3 direction{0.0f};
        // Impulse per second along direction.
        float strength = 0.0f;
        // Seconds the force still acts.
        float timeLeft = 0.0f;
    };

    explicit Physics(Entity* entity);
    // Copies every value and the forces; a copy carries no background work.
    Physics(const Physics& other);
    // Cancels pending background work.
    ~Physics() override;

    // The plan's statistics were recomputed: mass and centre of mass are
    // taken at once, the inertia tensor the first time on this thread and
    // afterwards in the background (a newer call cancels an older packet).
    // The linear momentum is kept when the mass grew; a lighter plan never
    // speeds the entity up. The position's centre of rotation follows the
    // centre of mass.
    void applyPlanStatistics(const std::shared_ptr<const BlockStatistics>& statistics);

    // Adds a force in the entity's frame for duration seconds and announces
    // it to the clients; nothing for a strength or duration of 0.
    void applyLocalForce(const glm::vec3& point, const glm::vec3& direction, float strength, float duration);
    // The same with point and direction in the world. Throws
    // std::runtime_error "Component Position not found" without a position.
    void applyGlobalForce(const glm::vec3& point, const glm::vec3& direction, float strength, float duration);
    // An impulse at a world point along a world direction.
    void applyImpulse(const glm::dvec3& point, const glm::vec3& direction, double impulse);
    // Puts the entity where its motion leads from the frame's start after t
    // seconds; 0 puts it back on the previous transform.
    void lerpPositions(double t);
    double getKineticEnergy() const;
    double getRotationalEnergy() const;

    // Mass ≤ 0 or not finite gives inverse mass 0: the entity is immovable.
    double getMass() const { return mass; }
    double getInverseMass() const { return inverseMass; }
    // In the plan's own coordinates.
    const glm::vec3& getCenterOfMass() const { return centerOfMass; }
    // About the centre of mass, in the plan's axes.
    const glm::dmat3& getInertiaTensor() const { return inertiaTensor; }
    const glm::dmat3& getInverseInertiaTensor() const { return inverseInertiaTensor; }
    // Fraction of the linear velocity lost per second.
    double getDriftDecrease() const { return driftDecrease; }
    void setDriftDecrease(double value) { driftDecrease = value; }
    const std::vector<Force>& getForces() const { return forces; }

    // The drift decrease as one double.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A kind byte: 0 with the drift decrease, 1 with a force to add; any other
    // kind carries nothing more.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Column "drift_decrease"; 0.025 when missing or unreadable.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Registers with the entity's plan. Throws std::runtime_error "Component
    // Plan not found" without one.
    void connect() override;
    void onSceneChanged(IScene* previousScene, IScene* currentScene) override;
    // Takes over a finished tensor; drops a cancelled or failed one.
    bool isAsyncWorkFinished() override;
    // Moves by the velocity, lets linear and angular speed die away, applies the forces.
    void update(float timeStep) override;
    Physics* clone() const override;
    bool updatesInParallel() const override { return true; }

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // Takes the plan's new statistics (applyPlanStatistics).
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    void setMass(double value);
    // Steps 2 onwards of an impulse, with the velocity and position present.
    void impulse(const glm::dvec3& point, const glm::vec3& direction, double amount);
    void addForce(const Force& force);

    glm::vec3 centerOfMass{0.0f};
    double mass = 1.0;
    double inverseMass = 1.0;
    glm::dmat3 inertiaTensor{1.0};
    glm::dmat3 inverseInertiaTensor{1.0};
    bool inertiaComputed = false;
    double driftDecrease = 0.025;
    std::vector<Force> forces;
    std::shared_ptr<InertiaTensorWork> inertiaWork;
};

} // namespace cp
