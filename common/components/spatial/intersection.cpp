#include "common/components/spatial/intersection.h"

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/boundingsphere.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/box.h"
#include "common/util/math/bsptree.h"
#include "common/util/math/distance.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace cp
{

namespace
{

using Tree = BspTree::Tree;

bool hasBoundingBox(const Entity& entity)
{
    return entity.findComponent<BoundingBox>() != nullptr;
}

// The bounding box in the entity's frame; the missing-component error without one.
ShapedBox boundingBox(const Entity& entity)
{
    const BoundingBox* box = entity.findComponent<BoundingBox>();
    if (!box)
    {
        const int type = BoundingBox::Type;
        entity.onComponentNotFound(type);
        throw std::runtime_error("Component " + TypeToName(type) + " not found");
    }
    return ShapedBox(static_cast<const Box&>(*box));
}

// The bounding sphere in world coordinates: the component's, which follows
// the plan and the transform; without one the plan's sphere carried by the
// world transform.
Sphere worldBoundingSphere(const Entity& entity)
{
    if (const BoundingSphere* sphere = entity.findComponent<BoundingSphere>())
        return sphere->getSphere();
    const Plan* plan = entity.findComponent<Plan>();
    if (!plan)
        return Sphere(entity.getTranslation(), 0.0f);
    const Sphere& local = plan->getBoundingSphere();
    return Sphere(entity.getMatrix().transformCoord(local.center), local.radius);
}

// The tree of the entity, or null without tree component. A tree built here
// reads the entity's plan, so another entity is held locked meanwhile.
std::shared_ptr<Tree> treeOf(Entity& entity, bool lockEntity)
{
    BspTree* component = entity.findComponent<BspTree>();
    if (!component)
        return nullptr;
    if (!lockEntity)
        return component->getTree();
    ut::TimedLockGuard<std::mutex> guard(entity.getMutex(), UT_LOCK_SITE, "Entity::mutex");
    return component->getTree();
}

Ray carried(const Ray& ray, const Matrix& m)
{
    Ray result(m.transformCoord(ray.origin), m.transformNormal(ray.direction));
    result.thickness = ray.thickness;
    return result;
}

// A convex shape packed as vertices, face axes and edge axes.
struct Convex
{
    std::vector<glm::vec3> geometry;
    std::uint32_t vertices = 0;
    std::uint32_t faceAxes = 0;
    std::uint32_t edgeAxes = 0;

    static Convex of(const SatShape& shape)
    {
        return Convex{shape.geometry, shape.vertexCount, shape.faceAxisCount, shape.edgeAxisCount};
    }
    static Convex of(const SatShape& shape, const Matrix& m)
    {
        Convex convex{{}, shape.vertexCount, shape.faceAxisCount, shape.edgeAxisCount};
        shape.transformGeometry(convex.geometry, m);
        return convex;
    }
    static Convex of(const ShapedBox& box, const Matrix& m)
    {
        Convex convex;
        box.getSatGeometry(convex.geometry, convex.vertices, convex.faceAxes, convex.edgeAxes, m);
        return convex;
    }
};

bool overlaps(const SatShape& shape, const Convex& q)
{
    return satIntersects(shape.geometry.data(), shape.vertexCount, shape.faceAxisCount, shape.edgeAxisCount,
                         q.geometry.data(), q.vertices, q.faceAxes, q.edgeAxes);
}

struct Contact
{
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float depth = 0.0f;
    std::int32_t block = -1;
};

// Depth-first walk: the node's own entries in order, then each child whose
// bounds overlap the shape. With contact, the first overlapping entry's contact
// and element are stored.
bool walk(const Tree& tree, const Tree::Node& node, const Convex& q, Contact* contact)
{
    if (node.indices)
    {
        for (std::int32_t i : *node.indices)
        {
            const Tree::Entry& entry = tree.entries[i];
            if (!contact)
            {
                if (overlaps(entry.shape, q))
                    return true;
                continue;
            }
            const SatShape& s = entry.shape;
            if (satPenetration(s.geometry.data(), s.vertexCount, s.faceAxisCount, s.edgeAxisCount, q.geometry.data(),
                               q.vertices, q.faceAxes, q.edgeAxes, contact->point, contact->normal, contact->depth))
            {
                contact->block = entry.element;
                return true;
            }
        }
    }
    for (std::int32_t child : {node.child0, node.child1})
    {
        const Tree::Node* c = tree.getNode(child);
        if (c && overlaps(c->shape, q) && walk(tree, *c, q, contact))
            return true;
    }
    return false;
}

bool walk(const Tree& tree, const Convex& q, Contact* contact)
{
    return walk(tree, tree.nodes[0], q, contact);
}

bool clipByBox(const ShapedBox& box, const Ray& ray, glm::vec3& entry)
{
    return clipRay(SatShape(box).planes, ray, entry, 0.0f, 1.0f);
}

// The face axes and edge directions of a node shape.
std::vector<glm::vec3> part(const SatShape& shape, std::uint32_t first, std::uint32_t count)
{
    return std::vector<glm::vec3>(shape.geometry.begin() + first, shape.geometry.begin() + first + count);
}

// Entry positions of both trees held by leaf cells whose bounds overlap; m
// carries b's frame into a's. True when both sets are not empty.
bool broadPhase(const Tree& a, const Tree& b, const Matrix& m, std::set<std::int32_t>& inA, std::set<std::int32_t>& inB)
{
    const SatShape& rootA = a.nodes[0].shape;
    const SatShape& rootB = b.nodes[0].shape;
    std::vector<glm::vec3> axes = part(rootA, rootA.vertexCount, rootA.faceAxisCount);
    for (const glm::vec3& normal : part(rootB, rootB.vertexCount, rootB.faceAxisCount))
        axes.push_back(m.transformNormal(normal));
    std::vector<glm::vec3> edgesB = part(rootB, rootB.vertexCount + rootB.faceAxisCount, rootB.edgeAxisCount);
    for (glm::vec3& edge : edgesB)
        edge = m.transformNormal(edge);
    for (const glm::vec3& edgeA : part(rootA, rootA.vertexCount + rootA.faceAxisCount, rootA.edgeAxisCount))
    {
        for (const glm::vec3& edgeB : edgesB)
        {
            glm::vec3 axis = glm::cross(edgeA, edgeB);
            if (glm::length(axis) > 0.0f)
                axes.push_back(glm::normalize(axis));
        }
    }

    std::vector<glm::vec3> vertices;
    auto pairOverlaps = [&](const Tree::Node& n, const Tree::Node& o)
    {
        if (n.shape.vertexCount == 0 || o.shape.vertexCount == 0)
            return false;
        vertices.resize(o.shape.vertexCount);
        for (std::uint32_t i = 0; i < o.shape.vertexCount; ++i)
            vertices[i] = m.transformCoord(o.shape.geometry[i]);
        return satIntersectsOnAxes(n.shape.geometry.data(), n.shape.vertexCount, vertices.data(), vertices.size(),
                                   axes.data(), axes.size());
    };

    std::deque<std::pair<std::int32_t, std::int32_t>> queue{{0, 0}};
    std::vector<std::pair<std::int32_t, std::int32_t>> leaves;
    while (!queue.empty())
    {
        auto [i, j] = queue.front();
        queue.pop_front();
        const Tree::Node& n = a.nodes[i];
        const Tree::Node& o = b.nodes[j];
        if (!pairOverlaps(n, o))
            continue;
        const std::int32_t childrenA[2] = {n.child0, n.child1};
        const std::int32_t childrenB[2] = {o.child0, o.child1};
        bool leafA = n.child0 == -1 && n.child1 == -1;
        bool leafB = o.child0 == -1 && o.child1 == -1;
        if (leafA && leafB)
            leaves.emplace_back(i, j);
        else if (leafA)
        {
            for (std::int32_t cb : childrenB)
                if (cb != -1)
                    queue.emplace_back(i, cb);
        }
        else if (leafB)
        {
            for (std::int32_t ca : childrenA)
                if (ca != -1)
                    queue.emplace_back(ca, j);
        }
        else
        {
            for (std::int32_t ca : childrenA)
                for (std::int32_t cb : childrenB)
                    if (ca != -1 && cb != -1)
                        queue.emplace_back(ca, cb);
        }
    }
    for (auto [i, j] : leaves)
    {
        if (a.nodes[i].indices)
            inA.insert(a.nodes[i].indices->begin(), a.nodes[i].indices->end());
        if (b.nodes[j].indices)
            inB.insert(b.nodes[j].indices->begin(), b.nodes[j].indices->end());
    }
    return !inA.empty() && !inB.empty();
}

// Tree against tree. own/other are the trees with their world matrices; with
// contact the point and normal come back in world space and ownBlock/otherBlock
// name the blocks of each side.
bool treeAgainstTree(const Tree& own, const Matrix& ownWorld, const Matrix& ownInverse, const Tree& other,
                     const Matrix& otherWorld, const Matrix& otherInverse, Contact* contact, std::int32_t* otherBlock)
{
    const Matrix toOwn = otherWorld * ownInverse;
    const Matrix toOther = ownWorld * otherInverse;
    std::set<std::int32_t> inOwn, inOther;
    if (!broadPhase(own, other, toOwn, inOwn, inOther))
        return false;

    const bool iterateOwn = inOther.size() > inOwn.size();
    const Tree& source = iterateOwn ? own : other;
    const Tree& target = iterateOwn ? other : own;
    const Matrix& carry = iterateOwn ? toOther : toOwn;
    const Matrix& targetWorld = iterateOwn ? otherWorld : ownWorld;
    for (std::int32_t position : iterateOwn ? inOwn : inOther)
    {
        const Tree::Entry& candidate = source.entries[position];
        Convex q = Convex::of(candidate.shape, carry);
        if (!walk(target, q, contact))
            continue;
        if (contact)
        {
            contact->point = targetWorld.transformCoord(contact->point);
            contact->normal = targetWorld.transformNormal(contact->normal);
            // contact->block holds the target's block.
            if (iterateOwn)
            {
                *otherBlock = contact->block;
                contact->block = candidate.element;
            }
            else
                *otherBlock = candidate.element;
        }
        return true;
    }
    return false;
}

// A tree against the box of another entity; carries the contact to world with
// the tree entity's matrix and stores the tree's block in contact->block.
bool treeAgainstBox(const Tree& tree, const Matrix& treeWorld, const Matrix& treeInverse, const ShapedBox& box,
                    const Matrix& boxWorld, Contact* contact)
{
    Convex q = Convex::of(box, boxWorld * treeInverse);
    if (!walk(tree, q, contact))
        return false;
    if (contact)
    {
        contact->point = treeWorld.transformCoord(contact->point);
        contact->normal = treeWorld.transformNormal(contact->normal);
    }
    return true;
}

} // namespace

Intersection::Intersection(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Intersection::Intersection(const Intersection& other) : BaseComponent(other)
{
}

Entity& Intersection::owner() const
{
    Entity* entity = getEntity();
    if (!entity)
        throw std::logic_error("Intersection: component without entity");
    return *entity;
}

bool Intersection::intersectsSphere(const Sphere& sphere) const
{
    Entity& entity = owner();
    Sphere local(entity.getInverseWorldMatrix().transformCoord(sphere.center), sphere.radius);
    if (BspTree* tree = entity.findComponent<BspTree>())
        return tree->intersectsSphere(local, -1);
    if (hasBoundingBox(entity))
        return boundingBox(entity).intersects(local);
    if (entity.findComponent<BoundingSphere>())
    {
        Sphere world = worldBoundingSphere(entity);
        float reach = world.radius + sphere.radius;
        glm::vec3 d = world.center - sphere.center;
        return reach * reach > glm::dot(d, d);
    }
    return false;
}

bool Intersection::intersectRay(const Ray& ray, int32_t& block, glm::vec3& point) const
{
    block = -1;
    point = glm::vec3(0.0f);
    Entity& entity = owner();
    Ray local = carried(ray, entity.getInverseWorldMatrix());
    if (!intersectLocalRay(local, block, point))
        return false;
    point = entity.getMatrix().transformCoord(point);
    return true;
}

bool Intersection::intersectLocalRay(const Ray& ray, int32_t& block, glm::vec3& point) const
{
    point = glm::vec3(0.0f);
    Entity& entity = owner();
    if (BspTree* tree = entity.findComponent<BspTree>())
    {
        block = tree->intersectRay(ray, 0.0f, 1.0f, point);
        return block != -1;
    }
    if (hasBoundingBox(entity))
    {
        glm::vec3 entry;
        if (!clipByBox(boundingBox(entity), ray, entry))
            return false;
        point = entry;
        block = entity.getRootBlockIndex();
        return true;
    }
    return false;
}

bool Intersection::intersectsRay(const Ray& ray) const
{
    return intersectsLocalRay(carried(ray, owner().getInverseWorldMatrix()));
}

bool Intersection::intersectsLocalRay(const Ray& ray) const
{
    Entity& entity = owner();
    if (BspTree* tree = entity.findComponent<BspTree>())
        return tree->getTree()->intersectsRay(ray, 0.0f, 1.0f, -1);
    glm::vec3 entry;
    return hasBoundingBox(entity) && clipByBox(boundingBox(entity), ray, entry);
}

bool Intersection::intersectsOrientedBox(const Box& box, const Matrix& transform) const
{
    return intersectsLocalOrientedBox(box, transform * owner().getInverseWorldMatrix());
}

bool Intersection::intersectsLocalOrientedBox(const Box& box, const Matrix& transform) const
{
    Entity& entity = owner();
    if (BspTree* tree = entity.findComponent<BspTree>())
    {
        std::shared_ptr<Tree> held = tree->getTree();
        return walk(*held, Convex::of(ShapedBox(box), transform), nullptr);
    }
    if (hasBoundingBox(entity))
        return ::intersects(boundingBox(entity), ShapedBox(box), transform);
    return false;
}

float Intersection::getDistance(const Intersection& other) const
{
    Entity& own = owner();
    Entity& second = other.owner();
    ShapedBox otherBox = boundingBox(second);
    ShapedBox ownBox = boundingBox(own);
    return ::distance(ownBox, own.getMatrix(), otherBox, second.getMatrix());
}

float Intersection::getDistanceToPoint(const glm::vec3& point, int32_t depth) const
{
    Entity& entity = owner();
    glm::vec3 local = entity.getInverseWorldMatrix().transformCoord(point);
    if (BspTree* tree = entity.findComponent<BspTree>())
        return tree->getDistanceAtDepth(local, depth);
    return ::distance(local, boundingBox(entity));
}

bool Intersection::intersects(const Intersection& other) const
{
    glm::vec3 point, normal;
    float depth = 0.0f;
    int32_t ownBlock = -1, otherBlock = -1;
    Entity& own = owner();
    Entity& second = other.owner();
    bool ownTree = own.findComponent<BspTree>() != nullptr;
    bool otherTree = second.findComponent<BspTree>() != nullptr;
    bool ownVolume = ownTree || hasBoundingBox(own);
    bool otherVolume = otherTree || hasBoundingBox(second);
    if (!ownVolume || !otherVolume)
        throw std::runtime_error("intersection could not find any bounding volumes to intersect");
    if (ownTree && otherTree)
    {
        std::shared_ptr<Tree> a = treeOf(own, false);
        std::shared_ptr<Tree> b = treeOf(second, &second != &own);
        return treeAgainstTree(*a, own.getMatrix(), own.getInverseWorldMatrix(), *b, second.getMatrix(),
                               second.getInverseWorldMatrix(), nullptr, nullptr);
    }
    return intersect(other, point, normal, depth, ownBlock, otherBlock);
}

bool Intersection::intersect(const Intersection& other, glm::vec3& point, glm::vec3& normal, float& depth,
                             int32_t& ownBlock, int32_t& otherBlock) const
{
    Entity& own = owner();
    Entity& second = other.owner();
    bool ownTree = own.findComponent<BspTree>() != nullptr;
    bool otherTree = second.findComponent<BspTree>() != nullptr;
    bool ownBox = hasBoundingBox(own);
    bool otherBox = hasBoundingBox(second);
    if (!(ownTree || ownBox) || !(otherTree || otherBox))
        return false;

    Contact contact;
    bool hit = false;
    if (ownTree && otherTree)
    {
        std::shared_ptr<Tree> a = treeOf(own, false);
        std::shared_ptr<Tree> b = treeOf(second, &second != &own);
        int32_t block = -1;
        hit = treeAgainstTree(*a, own.getMatrix(), own.getInverseWorldMatrix(), *b, second.getMatrix(),
                              second.getInverseWorldMatrix(), &contact, &block);
        if (hit)
        {
            ownBlock = contact.block;
            otherBlock = block;
        }
    }
    else if (otherTree)
    {
        std::shared_ptr<Tree> b = treeOf(second, &second != &own);
        hit = treeAgainstBox(*b, second.getMatrix(), second.getInverseWorldMatrix(), boundingBox(own), own.getMatrix(),
                             &contact);
        if (hit)
        {
            ownBlock = own.getRootBlockIndex();
            otherBlock = contact.block;
        }
    }
    else if (ownTree)
    {
        std::shared_ptr<Tree> a = treeOf(own, false);
        hit = treeAgainstBox(*a, own.getMatrix(), own.getInverseWorldMatrix(), boundingBox(second), second.getMatrix(),
                             &contact);
        if (hit)
        {
            ownBlock = contact.block;
            otherBlock = second.getRootBlockIndex();
        }
    }
    else
    {
        point = glm::vec3(0.0f);
        normal = glm::vec3(0.0f);
        depth = 0.0f;
        const Matrix& world = own.getMatrix();
        ShapedBox a = boundingBox(own);
        hit = penetration(a, boundingBox(second), second.getMatrix() * own.getInverseWorldMatrix(), contact.point,
                          contact.normal, contact.depth);
        if (hit)
        {
            contact.point = world.transformCoord(contact.point);
            contact.normal = world.transformNormal(contact.normal);
            ownBlock = own.getRootBlockIndex();
            otherBlock = second.getRootBlockIndex();
        }
    }
    if (hit)
    {
        point = contact.point;
        normal = contact.normal;
        depth = contact.depth;
    }
    return hit;
}

void Intersection::addReceiver(int32_t key, Receiver* receiver)
{
    receivers.emplace(key, receiver);
}

void Intersection::notifyReceivers(Entity* first, Entity* second, const glm::vec3& point, const glm::vec3& normal,
                                   float depth)
{
    for (const auto& [key, receiver] : receivers)
        receiver->onIntersection(first, second, point, normal, depth);
}

Intersection* Intersection::clone() const
{
    return new Intersection(*this);
}

} // namespace cp
