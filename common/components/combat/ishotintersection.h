#pragma once

#include "common/util/math/sphere.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class BlockPlanItem;
class Entity;
class IScene;
namespace cp
{
class Intersection;
class Plan;
class Shield;
} // namespace cp

// What the scene's shot collision pass tests against hulls and shields: the
// shots of the scene and the torpedoes' shot intersections. The tests run on
// worker threads and only read; the hit handlers run afterwards.
class IShotIntersection
{
public:
    // A hit on a block of an entity's plan; the point is in world space.
    virtual void onHullHit(cp::Plan& plan, BlockPlanItem& block, const glm::vec3& point) = 0;
    virtual void onShieldHit(cp::Shield& shield, const glm::vec3& point) = 0;
    // A hull hit on an entity without blocks.
    virtual void onEntityHit(Entity& entity, const glm::vec3& point) = 0;
    // Whether the shot hits everything inside its sphere rather than only the
    // nearest thing it meets.
    virtual bool isAreaHit() const = 0;
    // Hull test; on true fills the hit block index and the world hit point.
    virtual bool testHullHit(const cp::Intersection& hull, int32_t& block, glm::vec3& point) const = 0;
    // Shield test; on true fills the world hit point.
    virtual bool testShieldHit(const cp::Shield& shield, glm::vec3& point) const = 0;
    // Adds the entities near the shot to the list (broad phase).
    virtual bool findCandidates(std::vector<Entity*>& candidates, IScene* scene) const = 0;
    // Whether the shot takes part in the tests.
    virtual bool isActive() const = 0;
    virtual bool penetratesShields() const = 0;
    virtual Sphere getSphere() const = 0;
    // The entity the shot never hits; nil for none.
    virtual ut::uuid getIgnoredEntity() const = 0;
    // The craft that fired.
    virtual ut::uuid getShooter() const = 0;
    // The shot's faction; 0 for none.
    virtual int32_t getFactionIndex() const = 0;
    virtual glm::vec3 getPosition() const = 0;

protected:
    ~IShotIntersection() = default;
};
