#pragma once

#include "common/util/math/box.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/outofnodes.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

// How BspTree::build reads a plan item; specialise it for each item type with
//   static const ShapedBox& shape(const Item&);   the block's box in plan coordinates
//   static int collisionClass(const Item&);       2 for items the tree leaves out
template <typename Item>
struct BspItemTraits;

// A space partition over the blocks of a block plan. Every stored block is an
// entry carrying the caller's element (a block index or an item pointer), its
// shaped box and its separating-axis shape. Nodes halve their region across its
// longest axis and hold entry indices. A tree is built once and then only read;
// readers need no lock, a rebuild must not run while others read.
template <typename T>
class BspTree
{
public:
    // Depth below the root at which insertion stops splitting.
    static constexpr int maxDepth = 15;

    struct Entry
    {
        T element;
        ShapedBox box;
        SatShape shape;
    };

    // A node of the tree. Nodes refer to each other by index into the tree's node
    // vector; their box is `region` (default kind, look +Z, up +Y), and an inverted
    // region is empty.
    struct Node
    {
        BspTree* tree = nullptr;
        ShapedBox region;
        // Set from the final region when the build ends; empty before.
        SatShape shape;
        std::int32_t child0 = -1;
        std::int32_t child1 = -1;
        // Indices into the tree's entries; an absent list reads as empty.
        std::shared_ptr<std::vector<std::int32_t>> indices;

        // The index list, created empty when absent.
        std::vector<std::int32_t>& getIndices()
        {
            if (!indices)
                indices = std::make_shared<std::vector<std::int32_t>>();
            return *indices;
        }

        void addIndex(std::int32_t entry)
        {
            std::vector<std::int32_t>& list = getIndices();
            if (list.empty())
                list.reserve(10);
            list.push_back(entry);
        }

        // Whether the region exceeds the tree's minimal cell size on some axis.
        bool isLargerThanCell() const
        {
            glm::vec3 size = region.size();
            const glm::vec3& cell = tree->minCellSize;
            return size.x > cell.x || size.y > cell.y || size.z > cell.z;
        }

        // Appends the two halves of the region as children: child0 the upper half,
        // child1 the lower. Throws ut::out_of_nodes when the node vector's reserved
        // capacity is used up (the vector never reallocates during a build).
        void split()
        {
            Box upperHalf, lowerHalf;
            int axis = 0;
            region.split(upperHalf, lowerHalf, axis);
            std::vector<Node>& nodes = tree->nodes;
            if (nodes.size() == nodes.capacity())
                throw ut::out_of_nodes();
            nodes.push_back(tree->makeNode(upperHalf));
            child0 = std::int32_t(nodes.size() - 1);
            if (nodes.size() == nodes.capacity())
                throw ut::out_of_nodes();
            nodes.push_back(tree->makeNode(lowerHalf));
            child1 = std::int32_t(nodes.size() - 1);
        }

        // Puts the entry into every node below this one that its box overlaps and
        // that is small enough or at the depth limit. The overlap is half open, so
        // a box ending on a split plane goes into both halves, one starting on it
        // only into the upper half.
        void insertOverlapping(std::int32_t entry, const Box& box, int depth, int limit)
        {
            Node* node = this;
            for (;;)
            {
                if (!node->isLargerThanCell() || depth >= limit)
                {
                    node->addIndex(entry);
                    return;
                }
                if (node->child0 == -1 || node->child1 == -1)
                    node->split();
                ++depth;
                std::vector<Node>& nodes = tree->nodes;
                if (touches(box, nodes[node->child0].region))
                    nodes[node->child0].insertOverlapping(entry, box, depth, limit);
                if (!touches(box, nodes[node->child1].region))
                    return;
                node = &nodes[node->child1];
            }
        }

        // Puts the entry into the deepest node below this one whose region strictly
        // contains its box; a box touching a child's face stays in the parent.
        void insertContained(std::int32_t entry, const Box& box, int depth, int limit)
        {
            Node* node = this;
            while (node->isLargerThanCell() && depth < limit)
            {
                if (node->child0 == -1 || node->child1 == -1)
                    node->split();
                std::vector<Node>& nodes = tree->nodes;
                if (box.isInside(nodes[node->child0].region))
                    node = &nodes[node->child0];
                else if (box.isInside(nodes[node->child1].region))
                    node = &nodes[node->child1];
                else
                    break;
                ++depth;
            }
            node->addIndex(entry);
        }

        // The clean-up pass that ends a build, children first: unlinks empty
        // leaves, pulls small sibling leaves that share most of their entries up
        // into this node, shrinks the region to what lies below it and sets the shape.
        void optimize()
        {
            std::vector<Node>& nodes = tree->nodes;
            const std::int32_t visited[2] = {child0, child1};
            for (std::int32_t child : visited)
            {
                if (child != -1)
                    nodes[child].optimize();
            }

            auto isEmptyLeaf = [&nodes](std::int32_t child)
            {
                const Node& node = nodes[child];
                return node.child0 == -1 && node.child1 == -1 && (!node.indices || node.indices->empty());
            };
            if (child0 != -1 && isEmptyLeaf(child0))
                child0 = -1;
            if (child1 != -1 && isEmptyLeaf(child1))
                child1 = -1;

            std::vector<std::int32_t>& own = getIndices();
            if (child0 != -1 && child1 != -1)
            {
                const std::vector<std::int32_t>& first = nodes[child0].getIndices();
                const std::vector<std::int32_t>& second = nodes[child1].getIndices();
                std::set<std::int32_t> distinct(first.begin(), first.end());
                distinct.insert(second.begin(), second.end());
                std::size_t total = first.size() + second.size();
                if (distinct.size() <= 6 && total > 0 && float(total) / float(distinct.size()) > 1.5f)
                {
                    for (std::int32_t entry : distinct)
                    {
                        if (std::find(own.begin(), own.end(), entry) == own.end())
                            addIndex(entry);
                    }
                    child0 = -1;
                    child1 = -1;
                }
            }

            // Bounds of everything below, starting inverted at this region.
            glm::vec3 low = region.upper, high = region.lower;
            auto widen = [&low, &high](const Box& box)
            {
                low = glm::min(low, box.lower);
                high = glm::max(high, box.upper);
            };
            for (std::int32_t entry : own)
                widen(tree->entries[entry].box);
            // Children unlinked in this pass still count.
            for (std::int32_t child : visited)
            {
                if (child != -1)
                    widen(nodes[child].region);
            }
            region.lower = glm::max(region.lower, low);
            region.upper = glm::min(region.upper, high);
            shape.set(region);
        }

    private:
        // Half-open overlap: box.upper >= region.lower and region.upper > box.lower.
        static bool touches(const Box& box, const Box& region)
        {
            return box.upper.x >= region.lower.x && box.upper.y >= region.lower.y && box.upper.z >= region.lower.z &&
                   region.upper.x > box.lower.x && region.upper.y > box.lower.y && region.upper.z > box.lower.z;
        }
    };

    // Cell size below which nodes are not split; a build sets all three alike.
    glm::vec3 minCellSize{0.0f};
    // True: an entry goes into every small node its box overlaps; false: into the
    // deepest node that strictly contains its box.
    bool overlapping = false;
    // nodes[0] is the root.
    std::vector<Node> nodes;
    std::vector<Entry> entries;

    // An empty tree: one root with the zero box.
    BspTree() { nodes.push_back(makeNode(Box())); }

    // Copies get their own index lists, and every node points at its own tree.
    BspTree(const BspTree& other) : minCellSize(other.minCellSize), overlapping(other.overlapping) { copyFrom(other); }

    BspTree(BspTree&& other) noexcept
        : minCellSize(other.minCellSize), overlapping(other.overlapping), nodes(std::move(other.nodes)),
          entries(std::move(other.entries))
    {
        repoint();
    }

    BspTree& operator=(const BspTree& other)
    {
        if (this != &other)
        {
            minCellSize = other.minCellSize;
            overlapping = other.overlapping;
            copyFrom(other);
        }
        return *this;
    }

    BspTree& operator=(BspTree&& other) noexcept
    {
        minCellSize = other.minCellSize;
        overlapping = other.overlapping;
        nodes = std::move(other.nodes);
        entries = std::move(other.entries);
        repoint();
        return *this;
    }

    // Replaces the whole content with the items' blocks, leaving out items of
    // collision class 2 (holograms and portals). element(item) gives each entry's
    // element. The split size is three times the mean block edge.
    template <typename Items, typename ElementFunction>
    void build(bool overlap, Items& items, ElementFunction element)
    {
        using Item = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(items))>>;
        using Traits = BspItemTraits<Item>;

        // Gather the entries apart, so a failure (an unknown shape kind, say) leaves the tree as it was.
        std::vector<Entry> gathered;
        gathered.reserve(std::size(items));
        constexpr float infinity = std::numeric_limits<float>::infinity();
        glm::vec3 sums(0.0f);
        Box bounds = Box::fromCorners(glm::vec3(infinity), glm::vec3(-infinity));
        for (auto& item : items)
        {
            if (Traits::collisionClass(item) == 2)
                continue;
            const ShapedBox& box = Traits::shape(item);
            gathered.push_back(Entry{element(item), box, SatShape(box)});
            sums += box.size();
            bounds.lower = glm::min(bounds.lower, box.lower);
            bounds.upper = glm::max(bounds.upper, box.upper);
        }

        // Three times the mean block edge; without entries not a number, so no
        // node is ever split.
        float n = float(gathered.size());
        float cell = ((sums.x / n + sums.y / n + sums.z / n) / 3.0f) * 3.0f;
        entries = std::move(gathered);
        overlapping = overlap;
        minCellSize = glm::vec3(cell);

        buildNodes(ShapedBox(bounds), overlap);
    }

    // Builds the nodes over the entries from the given root region and ends with
    // the clean-up pass. The node vector is reserved at five nodes per entry; when
    // that runs out the nodes are discarded and built again with twice the room.
    void buildNodes(const ShapedBox& root, bool overlap)
    {
        std::size_t reserve = std::max<std::size_t>(5 * entries.size(), 1);
        for (;;)
        {
            try
            {
                buildNodesOnce(root, overlap, reserve);
                break;
            }
            catch (const ut::out_of_nodes&)
            {
                reserve *= 2;
            }
        }
        try
        {
            nodes.shrink_to_fit();
        }
        catch (...)
        {
            // Keeping the spare capacity is harmless.
        }
    }

private:
    // A node of this tree over the box, with the default kind and orientation.
    Node makeNode(const Box& box)
    {
        Node node;
        node.tree = this;
        node.region = ShapedBox(box);
        return node;
    }

    void buildNodesOnce(const ShapedBox& root, bool overlap, std::size_t reserve)
    {
        nodes = std::vector<Node>();
        nodes.reserve(reserve);
        nodes.push_back(makeNode(root));

        for (std::int32_t i = 0; i < std::int32_t(entries.size()); ++i)
        {
            const Box& box = entries[i].box;
            // Containment from the root at depth 0 is the root's split test followed
            // by insertion into the containing child at depth 1.
            if (overlap)
                nodes[0].insertOverlapping(i, box, 0, maxDepth);
            else
                nodes[0].insertContained(i, box, 0, maxDepth);
        }
        nodes[0].optimize();
    }

    void copyFrom(const BspTree& other)
    {
        entries = other.entries;
        nodes = other.nodes;
        for (Node& node : nodes)
        {
            if (node.indices)
                node.indices = std::make_shared<std::vector<std::int32_t>>(*node.indices);
        }
        repoint();
    }

    void repoint()
    {
        for (Node& node : nodes)
            node.tree = this;
    }
};
