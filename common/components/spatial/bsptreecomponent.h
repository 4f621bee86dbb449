#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

class Box;
class Matrix;
class Ray;
class Sphere;
template <typename T>
class BspTree;

namespace cp
{

// Block-exact spatial queries over the entity's plan, in the plan's own
// frame, answered from a cached BSP tree of block indices. The tree is built
// on demand or handed in by the plan's statistics work; on the server a tree
// that nobody used between two checks (25 to 40 s apart) is dropped, and a
// dropped tree is freed on a worker of the game pool, never on the caller's
// thread. Queries run without lock on their own reference to the tree.
class BspTree : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 14;
    static constexpr int Slot = 13;
    static_assert(Slot == TypeToSlot(Type));

    using Tree = ::BspTree<int>;

    explicit BspTree(Entity* entity);
    // Without tree, both flags false.
    BspTree(const BspTree& other);

    // Never empty; builds the tree from the plan when there is none. Throws
    // std::runtime_error "Component Plan not found" without a plan.
    std::shared_ptr<Tree> getTree();
    // Installs a tree that somebody else built.
    void setTree(std::shared_ptr<Tree> tree);
    // Drops the tree; the last reference is released on a worker.
    void clear();

    std::set<int> getBlocksByBox(const Box& box);
    std::set<int> getBlocksBySphere(const Sphere& sphere);
    // transform carries the box into the plan's frame.
    std::set<int> getBlocksByOrientedBox(const Box& box, const Matrix& transform);
    std::set<int> getBlocksByRay(const Ray& ray, float tMin, float tMax);
    // ignoredBlock -1 ignores none.
    bool intersectsBox(const Box& box, int32_t ignoredBlock);
    bool intersectsSphere(const Sphere& sphere, int32_t ignoredBlock);
    // The block whose shape the ray enters nearest to its origin, -1 for none;
    // point is written only on a hit.
    int32_t intersectRay(const Ray& ray, float tMin, float tMax, glm::vec3& point);
    // The nearest block along a single descent (no backtracking); -1 for none.
    int32_t getClosestBlock(const glm::vec3& point);
    // Distance from the point to the bounds of the node reached after at most
    // depth steps of that descent (0 inside).
    float getDistanceAtDepth(const glm::vec3& point, int32_t depth);

    void connect() override;
    void finishInitialization() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    // The periodic check whether the tree is still used.
    void update(float timeStep) override;
    BspTree* clone() const override;

    // A changed plan reaches the component only through setTree.
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    void scheduleCheckIfAllowed();

    // Guards the three fields below.
    std::recursive_mutex mutex;
    std::shared_ptr<Tree> tree;
    bool usedSinceCheck = false;
    bool mayScheduleCheck = false;
};

} // namespace cp
