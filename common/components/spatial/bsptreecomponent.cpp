#include "common/components/spatial/bsptreecomponent.h"

#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplanbsptree.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/bsptree.h"
#include "common/util/math/matrix.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/random.h"
#include "common/util/work/workpacket.h"
#include "common/world/rules/gameworkerpool.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace cp
{

namespace
{

using Guard = ut::TimedLockGuard<std::recursive_mutex>;

// Squared distance from the point to the box, 0 inside.
float distance2(const Box& box, const glm::vec3& point)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float d = 0.0f;
        if (point[axis] < box.lower[axis])
            d = box.lower[axis] - point[axis];
        else if (point[axis] > box.upper[axis])
            d = point[axis] - box.upper[axis];
        sum += d * d;
    }
    return sum;
}

// The next node of the single descent: the only child, or the nearer of two,
// the second on a tie or a distance that is not a number; null at a leaf.
const BspTree::Tree::Node* descend(const BspTree::Tree& tree, const BspTree::Tree::Node& node, const glm::vec3& point)
{
    const BspTree::Tree::Node* first = tree.getNode(node.child0);
    const BspTree::Tree::Node* second = tree.getNode(node.child1);
    if (!first || !second)
        return first ? first : second;
    return distance2(first->region, point) < distance2(second->region, point) ? first : second;
}

} // namespace

BspTree::BspTree(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

BspTree::BspTree(const BspTree& other) : BaseComponent(other), PlanChangeCallbackReceiver(other)
{
}

std::shared_ptr<BspTree::Tree> BspTree::getTree()
{
    std::shared_ptr<Tree> result;
    {
        Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
        usedSinceCheck = true;
        if (tree)
            return tree;
        Entity* entity = getEntity();
        if (!entity)
            throw std::runtime_error("Component " + TypeToName(Plan::Type) + " not found");
        const Plan* plan = entity->getComponent<Plan>();
        tree = gut::indexBspTreePtr(plan->getItems(), true);
        result = tree;
        usedSinceCheck = false;
    }
    scheduleCheckIfAllowed();
    return result;
}

void BspTree::setTree(std::shared_ptr<Tree> newTree)
{
    clear();
    {
        Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
        tree = std::move(newTree);
        usedSinceCheck = false;
    }
    scheduleCheckIfAllowed();
}

void BspTree::clear()
{
    Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
    if (!tree)
        return;
    // A large tree is freed on a worker, not on the scene's thread.
    auto release = std::make_shared<ut::LambdaWorkPacket>([held = tree]() {});
    tree.reset();
    if (const std::shared_ptr<GameWorkerPool> pool = getWorkerPoolShared())
        pool->queue.push(std::move(release));
}

void BspTree::scheduleCheckIfAllowed()
{
    {
        Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
        if (!mayScheduleCheck || !tree)
            return;
        mayScheduleCheck = false;
    }
    const IScene* scene = getScene();
    if (scene && scene->isServerSector())
        scheduleUpdate(25.0 + double(ut::random().getFloat(15.0f)));
}

void BspTree::update(float)
{
    {
        Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
        if (!usedSinceCheck)
            clear();
        usedSinceCheck = false;
        mayScheduleCheck = true;
    }
    scheduleCheckIfAllowed();
}

std::set<int> BspTree::getBlocksByBox(const Box& box)
{
    std::set<int> result;
    getTree()->queryBox(box, result);
    return result;
}

std::set<int> BspTree::getBlocksBySphere(const Sphere& sphere)
{
    std::set<int> result;
    getTree()->querySphere(sphere, result);
    return result;
}

std::set<int> BspTree::getBlocksByOrientedBox(const Box& box, const Matrix& transform)
{
    std::set<int> result;
    getTree()->queryShape(SatShape(ShapedBox(box), transform), result);
    return result;
}

std::set<int> BspTree::getBlocksByRay(const Ray& ray, float tMin, float tMax)
{
    std::set<int> result;
    getTree()->queryRay(ray, tMin, tMax, result);
    return result;
}

bool BspTree::intersectsBox(const Box& box, int32_t ignoredBlock)
{
    const std::shared_ptr<Tree> current = getTree();
    return ignoredBlock == -1 ? current->intersectsBox(box) : current->intersectsBox(box, ignoredBlock);
}

bool BspTree::intersectsSphere(const Sphere& sphere, int32_t ignoredBlock)
{
    const std::shared_ptr<Tree> current = getTree();
    return ignoredBlock == -1 ? current->intersectsSphere(sphere) : current->intersectsSphere(sphere, ignoredBlock);
}

int32_t BspTree::intersectRay(const Ray& ray, float tMin, float tMax, glm::vec3& point)
{
    glm::vec3 best(std::numeric_limits<float>::infinity());
    int element = -1;
    if (!getTree()->nearestRayHit(ray, tMin, tMax, best, element))
        return -1;
    point = best;
    return element;
}

int32_t BspTree::getClosestBlock(const glm::vec3& point)
{
    const std::shared_ptr<Tree> current = getTree();
    float best = std::numeric_limits<float>::infinity();
    int32_t result = -1;
    for (const Tree::Node* node = current->getNode(0); node; node = descend(*current, *node, point))
    {
        if (!node->indices)
            continue;
        for (std::int32_t entry : *node->indices)
        {
            const Tree::Entry& e = current->entries.at(size_t(entry));
            const float d = distance2(e.box, point);
            if (d < best)
            {
                best = d;
                result = e.element;
            }
        }
    }
    return result;
}

float BspTree::getDistanceAtDepth(const glm::vec3& point, int32_t depth)
{
    const std::shared_ptr<Tree> current = getTree();
    const Tree::Node* node = current->getNode(0);
    for (int32_t step = 0; step < depth; ++step)
    {
        const Tree::Node* next = descend(*current, *node, point);
        if (!next)
            break;
        node = next;
    }
    return std::sqrt(distance2(node->region, point));
}

void BspTree::connect()
{
    Entity* entity = getEntity();
    if (!entity)
        throw std::runtime_error("Component " + TypeToName(Plan::Type) + " not found");
    entity->getComponent<Plan>()->addChangeReceiver(Plan::getCallbackPriority(Type), this);
}

void BspTree::finishInitialization()
{
    clear();
}

void BspTree::onSceneChanged(IScene*, IScene*)
{
    clear();
    Guard guard(mutex, UT_LOCK_SITE, "BspTree::mutex");
    mayScheduleCheck = true;
}

BspTree* BspTree::clone() const
{
    return new BspTree(*this);
}

void BspTree::onPlanChanged(Plan&, bool)
{
}

void BspTree::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

} // namespace cp
