#pragma once

#include "common/util/math/bsplayout.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

class Ray;

// What a block tree's ray queries walk: the node boxes, children and entry
// lists as the build left them, in flat arrays, with a slightly grown box per
// entry and, for nodes holding many entries of their own, a small bounding
// volume hierarchy over those entries. The walk enters the same nodes as a walk
// over the tree's nodes (same region test), and hands on every entry of those
// nodes that the ray may touch: entries whose grown box the ray misses are
// passed over, since no exact shape test could hit them. Read-only after build;
// several threads may walk one index at once.
class BspRayIndex
{
public:
    // The exact test of one candidate entry; true ends the walk.
    using Visit = bool (*)(void* context, std::int32_t entry);

    // Per entry: whether the entry's shape fills its whole box (full and oriented
    // boxes), so that thick rays may also be filtered by the grown box.
    void build(const BspLayout& layout, const BspLayout::Boxes& boxes, const std::vector<std::uint8_t>& fullBox);
    void clear();

    // Whether the index was built for a tree of these sizes.
    bool matches(std::size_t nodeCount, std::size_t entryCount) const
    {
        return !nodes.empty() && treeNodeCount == nodeCount && this->entryCount == entryCount;
    }

    // Visits, in the order of the tree's early-exit walk (a node's own entries in
    // list order, then child0's subtree, then child1's), each entry once, when
    // its node is reached: a child is entered when the ray meets its box grown by
    // half the ray's thickness (Box::intersect over tMin to tMax). Returns true
    // as soon as a visit does.
    bool walk(const Ray& ray, float tMin, float tMax, Visit visit, void* context) const;

    // A vector for gathering hits on the calling thread, reused from query to query.
    static std::vector<std::int32_t>& hitScratch();

private:
    // A linked node of the tree, numbered in depth-first order (child0's subtree
    // first), holding its children's boxes so that the two region tests read
    // the node at hand: one cache line.
    struct alignas(64) Node
    {
        glm::vec3 lower[2];
        glm::vec3 upper[2];
        std::int32_t child[2];
        std::int32_t first;
        std::int32_t count;
    };
    // One place of a node's list with the entry's grown box, so that a node's
    // entries lie together in memory. flags: bit 0 finite box (filtering
    // allowed), bit 1 the shape fills the box.
    struct Slot
    {
        glm::vec3 lower;
        glm::vec3 upper;
        std::int32_t entry;
        std::uint32_t flags;
    };
    // Inner nodes have count 0 and their children at left and left + 1; leaves
    // hold bvhSlots[left, left + count), whose flags field is the place in the
    // tree node's list.
    struct BvhNode
    {
        glm::vec3 lower;
        glm::vec3 upper;
        std::int32_t left;
        std::int32_t count;
    };

    std::int32_t buildBvh(Slot* slots, std::int32_t count);

    std::vector<Node> nodes;
    // Per node: root of the hierarchy over its own entries (-1 for none), and
    // whether every own entry fills its box (the hierarchy serves thick rays too).
    std::vector<std::int32_t> nodeBvh;
    std::vector<std::uint8_t> nodeFullBoxes;
    std::vector<Slot> slots;
    std::vector<BvhNode> bvh;
    std::vector<Slot> bvhSlots;
    std::size_t treeNodeCount = 0;
    // Levels of linked nodes below and including the root.
    std::int32_t levels = 0;
    std::size_t entryCount = 0;
    // Whether some entry sits in several lists (overlapping mode): only then do
    // walks mark the entries they visited.
    bool shared = false;
};
