#pragma once

#include "common/util/math/box.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// The node structure of a block tree as flat arrays: what BspTree's build
// computes before it makes its nodes. Nodes halve their box across the longest
// axis (child0 the upper half); each node's entry indices lie at
// lists[first, first + count). Building here allocates a handful of arrays,
// not one list per node, and works on boxes only.
class BspLayout
{
public:
    struct Node
    {
        Box box;
        std::int32_t child0 = -1;
        std::int32_t child1 = -1;
        std::int32_t first = 0;
        std::int32_t count = 0;
    };

    // The entry boxes: count boxes, stride bytes apart (a member of a larger entry).
    struct Boxes
    {
        const char* base = nullptr;
        std::size_t stride = 0;
        std::size_t count = 0;

        const Box& operator[](std::size_t i) const { return *reinterpret_cast<const Box*>(base + i * stride); }
    };

    std::vector<Node> nodes;
    std::vector<std::int32_t> lists;

    // Replaces the content: a root over root, every entry inserted in order (by
    // overlap or by strict containment, splitting nodes larger than cellSize on
    // some axis down to maxDepth), then the clean-up pass (empty leaves unlinked,
    // small sibling leaves that share most entries pulled up, boxes shrunk to
    // what lies below). Throws ut::out_of_nodes when more than capacity nodes
    // would be needed.
    void build(const Boxes& boxes, const Box& root, bool overlap, const glm::vec3& cellSize, int maxDepth,
               std::size_t capacity);

private:
    struct Link
    {
        std::int32_t entry;
        std::int32_t next;
    };
    struct Building
    {
        std::int32_t head = -1;
        std::int32_t tail = -1;
        std::int32_t count = 0;
    };

    bool isLargerThanCell(const Box& box) const;
    void split(std::int32_t node);
    void add(std::int32_t node, std::int32_t entry);
    void insertOverlapping(std::int32_t node, std::int32_t entry, const Box& box, int depth);
    void insertContained(std::int32_t node, std::int32_t entry, const Box& box, int depth);
    void optimize(std::int32_t node, const Boxes& boxes);
    bool contains(std::int32_t node, std::int32_t entry) const;

    glm::vec3 cell{0.0f};
    int depthLimit = 0;
    std::size_t nodeCapacity = 0;
    std::vector<Building> building;
    std::vector<Link> links;
};
