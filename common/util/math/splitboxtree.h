#pragma once

#include "common/util/math/box.h"
#include "common/util/math/shapedbox.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// A small tree of boxes over the blocks of a plan while blocks are removed from
// it: nodes halve their region across its longest axis while they are larger
// than minSize on every axis, and the leaves hold (block index, block box)
// pairs; a block touching several leaves is held by each. Children and items are
// held by value and copied deeply. Used on one thread; no lock.
class SplitBoxTree
{
public:
    using Item = std::pair<std::int32_t, ShapedBox>;

    // The root takes the shaped box as it is; children get plain halves.
    ShapedBox region;
    glm::vec3 minSize{0.0f};
    // None or exactly two: the upper half first.
    std::vector<SplitBoxTree> children;
    std::vector<Item> items;

    SplitBoxTree() = default;
    SplitBoxTree(const ShapedBox& region, const glm::vec3& minSize);

    // Gives the node its two halves (Box::split): the upper half first. Throws
    // std::runtime_error when the node already has children.
    void createChildren();

    // Stores the block in every leaf whose region its box touches (box upper >=
    // region lower and region upper > box lower), splitting nodes larger than
    // minSize on the way; a leaf keeps one item per block index.
    void insert(std::int32_t index, const ShapedBox& box);

    // Adds to the set the index of every item below this node whose box overlaps
    // the box (Box::overlaps of the item's box); this node's own region is not
    // tested. The set is not cleared first.
    void queryBox(const Box& box, std::set<int>& indices) const;

private:
    bool isLargerThanMinSize() const;
};
