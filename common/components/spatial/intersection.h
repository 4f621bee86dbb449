#pragma once

#include "common/entity/basecomponent.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <set>
#include <utility>

class Box;
class Entity;
class Matrix;
class Ray;
class Sphere;

namespace cp
{

// Answers an entity's geometric questions in world space (overlap with spheres,
// oriented boxes, ray segments and other entities; contacts and distances) from
// the most precise volume among its siblings: the BSP tree, else the bounding
// box, else (spheres only) the bounding sphere. Keeps no geometry and no state
// between calls; rays are segments over the parameter range 0 to 1.
class Intersection : public BaseComponent
{
public:
    static constexpr int Type = 13;
    static constexpr int Slot = 12;
    static_assert(Slot == TypeToSlot(Type));

    // Hears of contacts passed to notifyReceivers.
    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        virtual void onIntersection(Entity* first, Entity* second, const glm::vec3& point, const glm::vec3& normal,
                                    float depth) = 0;
    };

    explicit Intersection(Entity* entity);
    // No entity, no receivers.
    Intersection(const Intersection& other);

    bool intersectsSphere(const Sphere& sphere) const;
    // block: the hit block, -1 for none (or a box hit on an entity without
    // blocks); point: the world entry point, (0, 0, 0) on a miss.
    bool intersectRay(const Ray& ray, int32_t& block, glm::vec3& point) const;
    // As intersectRay in the local frame; a box miss leaves block untouched.
    bool intersectLocalRay(const Ray& ray, int32_t& block, glm::vec3& point) const;
    bool intersectsRay(const Ray& ray) const;
    bool intersectsLocalRay(const Ray& ray) const;
    // transform carries the box into world space (into the local frame for the
    // local form).
    bool intersectsOrientedBox(const Box& box, const Matrix& transform) const;
    bool intersectsLocalOrientedBox(const Box& box, const Matrix& transform) const;
    // Approximate distance between the two bounding boxes; both entities need one.
    float getDistance(const Intersection& other) const;
    // Distance to the tree node reached by depth steps toward the point, or to
    // the bounding box without tree (0 inside).
    float getDistanceToPoint(const glm::vec3& point, int32_t depth) const;
    // Throws std::runtime_error when the two entities have no volumes to pair.
    bool intersects(const Intersection& other) const;
    // Contact in world space; normal is the axis of least penetration. Outputs
    // carry meaning only on true; nothing is written when no volumes pair.
    bool intersect(const Intersection& other, glm::vec3& point, glm::vec3& normal, float& depth, int32_t& ownBlock,
                   int32_t& otherBlock) const;

    // The receiver is not owned; an entry is held once.
    void addReceiver(int32_t key, Receiver* receiver);
    // Calls every receiver in key order with the arguments unchanged.
    void notifyReceivers(Entity* first, Entity* second, const glm::vec3& point, const glm::vec3& normal, float depth);

    Intersection* clone() const override;

private:
    Entity& owner() const;

    std::set<std::pair<int32_t, Receiver*>> receivers;
};

} // namespace cp
