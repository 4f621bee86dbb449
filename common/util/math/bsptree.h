#pragma once

#include "common/util/math/box.h"
#include "common/util/math/outofnodes.h"
#include "common/util/math/ray.h"
#include "common/util/math/sat.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

namespace detail
{

inline float distance2(const glm::vec3& a, const glm::vec3& b)
{
    glm::vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The separating-axis test of two prepared shapes.
inline bool satOverlaps(const SatShape& a, const SatShape& b)
{
    return satIntersects(a.geometry.data(), a.vertexCount, a.faceAxisCount, a.edgeAxisCount, b.geometry.data(),
                         b.vertexCount, b.faceAxisCount, b.edgeAxisCount);
}

} // namespace detail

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
                if (box.overlaps(nodes[node->child0].region))
                    nodes[node->child0].insertOverlapping(entry, box, depth, limit);
                if (!box.overlaps(nodes[node->child1].region))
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
        build(overlap, items, element, [](const Item& item) { return BspItemTraits<Item>::collisionClass(item) != 2; });
    }

    // The same with the caller's choice of items: accept(item) false leaves the
    // item out, whatever its collision class.
    template <typename Items, typename ElementFunction, typename Accept>
    void build(bool overlap, Items& items, ElementFunction element, Accept accept)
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
            if (!accept(item))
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

    // The node at index, or null for -1; std::out_of_range for any other index
    // outside the node vector.
    const Node* getNode(std::int32_t index) const
    {
        if (index == -1)
            return nullptr;
        return &nodes.at(static_cast<std::size_t>(index));
    }
    Node* getNode(std::int32_t index)
    {
        return const_cast<Node*>(static_cast<const BspTree*>(this)->getNode(index));
    }

    // The queries below start at the root and leave the tree unchanged; a built
    // tree may be queried from several threads at once. Results are added to the
    // caller's containers, which are not cleared first. A vector receives child0's
    // subtree, then child1's, then the node's own entries in list order; in the
    // overlapping mode an element held by several nodes appears once per node.

    // Elements whose entry box overlaps the box (Box::overlaps of the entry box).
    void queryBox(const Box& box, std::set<T>& out) const
    {
        collect([&box](const Box& b) { return b.overlaps(box); }, [&box](const Entry& e) { return e.box.overlaps(box); },
                out);
    }

    // Elements whose entry box the sphere reaches (touching counts).
    void querySphere(const Sphere& sphere, std::set<T>& out) const { collectInSphere(sphere, out); }
    void querySphere(const Sphere& sphere, std::vector<T>& out) const { collectInSphere(sphere, out); }

    // Elements whose entry shape overlaps the shape (separating-axis test);
    // subtrees are pruned by the shapes of the node regions.
    void queryShape(const SatShape& shape, std::set<T>& out) const
    {
        collectNodes([&shape](const Node& n) { return detail::satOverlaps(n.shape, shape); },
                     [&shape](const Entry& e) { return detail::satOverlaps(e.shape, shape); }, out);
    }

    // Elements whose entry shape the ray meets for a parameter from tMin to tMax;
    // the ray's thickness widens every face (and every node region) by half of it.
    void queryRay(const Ray& ray, float tMin, float tMax, std::set<T>& out) const
    {
        collect([&](const Box& b) { return reachedByRay(b, ray, tMin, tMax); },
                [&](const Entry& e) { return clipRay(e.shape.planes, ray, tMin, tMax); }, out);
    }

    // Whether some entry's box overlaps the box; the second form passes over the
    // entries whose element equals ignored.
    bool intersectsBox(const Box& box) const { return intersectsBox(box, nullptr); }
    bool intersectsBox(const Box& box, const T& ignored) const { return intersectsBox(box, &ignored); }

    // Whether the sphere reaches some entry's box, optionally passing over ignored.
    bool intersectsSphere(const Sphere& sphere) const { return intersectsSphere(sphere, nullptr); }
    bool intersectsSphere(const Sphere& sphere, const T& ignored) const { return intersectsSphere(sphere, &ignored); }

    // Whether the ray meets some entry's shape within tMin to tMax, passing over ignored.
    bool intersectsRay(const Ray& ray, float tMin, float tMax, const T& ignored) const
    {
        return anyNode(0, [&](const Box& b) { return reachedByRay(b, ray, tMin, tMax); },
                       [&](const Entry& e)
                       { return !(e.element == ignored) && clipRay(e.shape.planes, ray, tMin, tMax); });
    }

    // The entry shape the ray enters nearest to its origin within tMin to tMax,
    // when nearer than best: best becomes the entry point and element the entry's
    // element. Returns whether this call replaced best; both stay untouched otherwise.
    bool nearestRayHit(const Ray& ray, float tMin, float tMax, glm::vec3& best, T& element) const
    {
        return nearestRayHit(nodes[0], ray, tMin, tMax, best, element);
    }

    // Block-precise tests of the grid's obstacle queries, in the tree's own space,
    // against every entry box grown by margin on all sides (keeping its shape).

    // Whether the ray meets a grown box for a parameter between 0 and 1.
    bool anyRayHit(const Ray& ray, float margin) const
    {
        return anyNode(0, [&](const Box& b) { return grow(b, margin).intersect(ray, 0.0f, 1.0f); },
                       [&](const Entry& e) { return grow(e.box, margin).intersect(ray, 0.0f, 1.0f); });
    }

    // Whether the convex shape (packed as vertices, face axes, edge axes) overlaps
    // a grown box.
    bool anyShapeHit(const glm::vec3* shape, std::uint32_t vertexCount, std::uint32_t faceAxisCount,
                     std::uint32_t edgeAxisCount, float margin) const
    {
        std::vector<glm::vec3> geometry;
        auto overlaps = [&](const ShapedBox& box)
        {
            std::uint32_t corners = 0, faceAxes = 0, edgeAxes = 0;
            grow(box, margin).getSatGeometry(geometry, corners, faceAxes, edgeAxes);
            return satIntersects(geometry.data(), corners, faceAxes, edgeAxes, shape, vertexCount, faceAxisCount,
                                 edgeAxisCount);
        };
        return anyNode(0, [&](const Box& b) { return overlaps(ShapedBox(b)); },
                       [&](const Entry& e) { return overlaps(e.box); });
    }

    // Whether the point lies strictly inside a grown box; the second form also
    // gives the bounding sphere of the first grown box found.
    bool anyPointHit(const glm::vec3& point, float margin) const
    {
        Sphere unused;
        return anyPointHit(point, margin, unused);
    }
    bool anyPointHit(const glm::vec3& point, float margin, Sphere& hit) const
    {
        auto inside = [&](const Box& b)
        {
            Box g = grow(b, margin);
            return g.lower.x < point.x && point.x < g.upper.x && g.lower.y < point.y && point.y < g.upper.y &&
                   g.lower.z < point.z && point.z < g.upper.z;
        };
        return anyNode(0, inside,
                       [&](const Entry& e)
                       {
                           if (!inside(e.box))
                               return false;
                           hit = grow(e.box, margin).boundingSphere();
                           return true;
                       });
    }

    // Visits every grown box that the ray meets for a parameter between 0 and 1.
    // A box whose bounding sphere lies nearer to the ray's origin (centre distance
    // minus radius) than bestDistance becomes the hit: hit is that sphere,
    // bestDistance its distance, found true.
    void nearestSegmentHit(const Ray& ray, float margin, float& bestDistance, Sphere& hit, bool& found) const
    {
        nearestSegmentHit(nodes[0], ray, margin, bestDistance, hit, found);
    }

    // The node regions of the tree cut at the given level: a leaf above that level
    // gives its own region. Zero or fewer levels give the root's region alone.
    std::vector<ShapedBox> getLevelBoxes(int levels) const
    {
        std::vector<ShapedBox> boxes;
        std::vector<const Node*> level = {&nodes[0]}, next;
        for (int i = 0; i < levels; ++i)
        {
            next.clear();
            for (const Node* node : level)
            {
                if (node->child0 == -1 && node->child1 == -1)
                    boxes.push_back(node->region);
                for (std::int32_t child : {node->child0, node->child1})
                {
                    if (const Node* c = getNode(child))
                        next.push_back(c);
                }
            }
            level.swap(next);
        }
        for (const Node* node : level)
            boxes.push_back(node->region);
        return boxes;
    }

private:
    static ShapedBox grow(const Box& box, float margin)
    {
        return ShapedBox(Box::fromCorners(box.lower - glm::vec3(margin), box.upper + glm::vec3(margin)));
    }
    static ShapedBox grow(const ShapedBox& box, float margin)
    {
        ShapedBox grown = box;
        grown.lower -= glm::vec3(margin);
        grown.upper += glm::vec3(margin);
        return grown;
    }

    // The region test of the ray queries: the entries' faces are widened by half
    // the ray's thickness, so the regions that hold them are too.
    static bool reachedByRay(const Box& region, const Ray& ray, float tMin, float tMax)
    {
        return grow(region, 0.5f * ray.thickness).intersect(ray, tMin, tMax);
    }

    static const std::vector<std::int32_t>& indicesOf(const Node& node)
    {
        static const std::vector<std::int32_t> none;
        return node.indices ? *node.indices : none;
    }

    static void add(std::set<T>& out, const T& element) { out.insert(element); }
    static void add(std::vector<T>& out, const T& element) { out.push_back(element); }

    template <typename Out>
    void collectInSphere(const Sphere& sphere, Out& out) const
    {
        collect([&sphere](const Box& b) { return b.intersects(sphere); },
                [&sphere](const Entry& e) { return e.box.intersects(sphere); }, out);
    }

    // Children whose region passes regionTest first, then the node's own entries.
    template <typename RegionTest, typename EntryTest, typename Out>
    void collect(const RegionTest& regionTest, const EntryTest& entryTest, Out& out) const
    {
        collectNodes([&regionTest](const Node& n) { return regionTest(n.region); }, entryTest, out);
    }

    template <typename NodeTest, typename EntryTest, typename Out>
    void collectNodes(const NodeTest& nodeTest, const EntryTest& entryTest, Out& out) const
    {
        collectBelow(nodes[0], nodeTest, entryTest, out);
    }

    template <typename NodeTest, typename EntryTest, typename Out>
    void collectBelow(const Node& node, const NodeTest& nodeTest, const EntryTest& entryTest, Out& out) const
    {
        for (std::int32_t child : {node.child0, node.child1})
        {
            const Node* c = getNode(child);
            if (c && nodeTest(*c))
                collectBelow(*c, nodeTest, entryTest, out);
        }
        for (std::int32_t i : indicesOf(node))
        {
            const Entry& entry = entries[i];
            if (entryTest(entry))
                add(out, entry.element);
        }
    }

    // Own entries first, then children whose region passes; stops at the first hit.
    template <typename RegionTest, typename EntryTest>
    bool anyNode(std::int32_t index, const RegionTest& regionTest, const EntryTest& entryTest) const
    {
        const Node& node = *getNode(index);
        for (std::int32_t i : indicesOf(node))
        {
            if (entryTest(entries[i]))
                return true;
        }
        for (std::int32_t child : {node.child0, node.child1})
        {
            const Node* c = getNode(child);
            if (c && regionTest(c->region) && anyNode(child, regionTest, entryTest))
                return true;
        }
        return false;
    }

    bool intersectsBox(const Box& box, const T* ignored) const
    {
        return anyNode(0, [&box](const Box& b) { return b.overlaps(box); },
                       [&](const Entry& e) { return !(ignored && e.element == *ignored) && e.box.overlaps(box); });
    }

    bool intersectsSphere(const Sphere& sphere, const T* ignored) const
    {
        return anyNode(0, [&sphere](const Box& b) { return b.intersects(sphere); },
                       [&](const Entry& e)
                       { return !(ignored && e.element == *ignored) && e.box.intersects(sphere); });
    }

    bool nearestRayHit(const Node& node, const Ray& ray, float tMin, float tMax, glm::vec3& best, T& element) const
    {
        bool replaced = false;
        for (std::int32_t i : indicesOf(node))
        {
            const Entry& entry = entries[i];
            glm::vec3 point;
            if (clipRay(entry.shape.planes, ray, point, tMin, tMax) &&
                detail::distance2(ray.origin, point) < detail::distance2(ray.origin, best))
            {
                best = point;
                element = entry.element;
                replaced = true;
            }
        }
        for (std::int32_t child : {node.child0, node.child1})
        {
            const Node* c = getNode(child);
            if (c && reachedByRay(c->region, ray, tMin, tMax) && nearestRayHit(*c, ray, tMin, tMax, best, element))
                replaced = true;
        }
        return replaced;
    }

    void nearestSegmentHit(const Node& node, const Ray& ray, float margin, float& bestDistance, Sphere& hit,
                           bool& found) const
    {
        for (std::int32_t i : indicesOf(node))
        {
            Box grown = grow(entries[i].box, margin);
            if (!grown.intersect(ray, 0.0f, 1.0f))
                continue;
            Sphere sphere = grown.boundingSphere();
            float distance = std::sqrt(detail::distance2(ray.origin, sphere.center)) - sphere.radius;
            if (distance < bestDistance)
            {
                hit = sphere;
                bestDistance = distance;
                found = true;
            }
        }
        for (std::int32_t child : {node.child0, node.child1})
        {
            const Node* c = getNode(child);
            if (c && grow(c->region, margin).intersect(ray, 0.0f, 1.0f))
                nearestSegmentHit(*c, ray, margin, bestDistance, hit, found);
        }
    }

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
