#pragma once

#include "common/util/math/box.h"
#include "common/util/math/shapedbox.h"
#include "common/util/math/sphere.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// A region quad tree of fixed depth over a rectangle of the x/y plane, storing
// copies of any value type. Two functions given at construction say where a
// value lies and how far apart two values are (both users take the squared
// distance). Values live in the nodes at level `depth` (in the root when depth is
// 0 or less); a value outside every child on its path is dropped. Every node is
// itself a QuadTree: children are held by value and point back at their parent,
// which copying and moving keep right. No lock: the owner serialises all use.
template <typename T>
class QuadTree
{
public:
    using DistanceFunction = std::function<float(const T&, const T&)>;
    using PositionFunction = std::function<glm::vec2(const T&)>;

    // The node that holds this one among its children; null at the root.
    QuadTree* parent = nullptr;
    DistanceFunction distance;
    PositionFunction position;
    // The node's rectangle, z from 0 to 0, default shape and orientation.
    ShapedBox region;
    int depth = 0;
    // None or exactly four.
    std::vector<QuadTree> children;
    std::vector<T> items;

    // The root over the rectangle from lower's point to upper's point. Throws
    // std::bad_function_call when position is empty.
    QuadTree(const T& lower, const T& upper, int depth, DistanceFunction distance, PositionFunction position)
        : distance(std::move(distance)), position(std::move(position)), depth(depth)
    {
        region = ShapedBox(Box::fromCorners(pointOf(lower), pointOf(upper)));
    }

    // A copy keeps the original's parent pointer; its children point at it.
    QuadTree(const QuadTree& other)
        : parent(other.parent), distance(other.distance), position(other.position), region(other.region),
          depth(other.depth), children(other.children), items(other.items)
    {
        adoptChildren();
    }

    QuadTree(QuadTree&& other) noexcept
        : parent(other.parent), distance(std::move(other.distance)), position(std::move(other.position)),
          region(other.region), depth(other.depth), children(std::move(other.children)), items(std::move(other.items))
    {
        adoptChildren();
    }

    // Assignment replaces the content but keeps this node's own parent, so a node
    // inside a tree stays linked to it.
    QuadTree& operator=(const QuadTree& other)
    {
        if (this != &other)
        {
            QuadTree copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    QuadTree& operator=(QuadTree&& other) noexcept
    {
        if (this != &other)
        {
            // Taken out first: other may lie below this node and go with its children.
            QuadTree taken(std::move(other));
            distance = std::move(taken.distance);
            position = std::move(taken.position);
            region = taken.region;
            depth = taken.depth;
            children = std::move(taken.children);
            items = std::move(taken.items);
            adoptChildren();
        }
        return *this;
    }

    // Makes the four children: lower-left, lower-right, upper-left, upper-right
    // (x first). Throws std::runtime_error when the node already has children.
    void createChildren()
    {
        if (!children.empty())
            throw std::runtime_error("Can not create children when there are already children present.");
        float midX = (region.lower.x + region.upper.x) * 0.5f;
        float midY = (region.lower.y + region.upper.y) * 0.5f;
        const float xs[3] = {region.lower.x, midX, region.upper.x};
        const float ys[3] = {region.lower.y, midY, region.upper.y};
        children.reserve(4);
        for (int i = 0; i < 4; ++i)
        {
            int x = i & 1, y = i >> 1;
            QuadTree child(*this, Box::fromCorners({xs[x], ys[y], region.lower.z}, {xs[x + 1], ys[y + 1], region.upper.z}));
            children.push_back(std::move(child));
        }
    }

    // Stores the value in the node at level `depth` on its point's path, creating
    // nodes on the way; a value outside every child on the way is dropped.
    void insert(const T& value)
    {
        glm::vec3 p = pointOf(value);
        QuadTree* node = this;
        for (int level = 0; level < depth; ++level)
        {
            if (node->children.empty())
                node->createChildren();
            QuadTree* next = node->childHolding(p);
            if (!next)
                return;
            node = next;
        }
        node->items.push_back(value);
    }

    // The deepest existing node below this one (or this one) whose region holds
    // the value's point.
    QuadTree& getNode(const T& value) { return const_cast<QuadTree&>(std::as_const(*this).getNode(value)); }
    const QuadTree& getNode(const T& value) const
    {
        glm::vec3 p = pointOf(value);
        const QuadTree* node = this;
        while (const QuadTree* next = node->childHolding(p))
            node = next;
        return *node;
    }

    // Appends every value below this node, children first, then its own.
    void getAll(std::vector<T>& out) const
    {
        for (const QuadTree& child : children)
            child.getAll(out);
        out.insert(out.end(), items.begin(), items.end());
    }

    // Appends every value whose point lies strictly within radius of the
    // centre's point.
    void getInRadius(const T& centre, float radius, std::vector<T>& out) const
    {
        getInSphere(Sphere(pointOf(centre), radius), out);
    }

    // The stored value nearest to the query; false (out untouched) when the tree
    // holds none. Of equally near values the one met last by the radius search wins.
    bool getNearest(const T& query, T& out) const
    {
        const QuadTree* node = &getNode(query);
        std::vector<T> candidates;
        node->getAll(candidates);
        while (candidates.empty() && node != this)
        {
            node = node->parent;
            node->getAll(candidates);
        }
        if (candidates.empty())
            return false;

        const T& first = candidates.front();
        std::vector<T> nearer;
        getInRadius(query, std::sqrt(distance(query, first)), nearer);
        if (nearer.empty())
        {
            out = first;
            return true;
        }
        std::map<float, T> byDistance;
        for (const T& value : nearer)
            byDistance.insert_or_assign(distance(query, value), value);
        out = byDistance.begin()->second;
        return true;
    }

    // Removes every stored copy of the value (==). When that empties its node
    // and the node's parent holds nothing in or below it, the parent loses its
    // four children.
    void remove(const T& value)
    {
        QuadTree& node = getNode(value);
        node.items.erase(std::remove(node.items.begin(), node.items.end(), value), node.items.end());
        if (!node.items.empty() || &node == this || !node.parent)
            return;
        QuadTree& above = *node.parent;
        if (!above.items.empty())
            return;
        for (const QuadTree& child : above.children)
        {
            if (child.holdsAny())
                return;
        }
        above.children.clear();
    }

private:
    // A child of parent over the box: no children, no items.
    QuadTree(QuadTree& parent, const Box& box)
        : parent(&parent), distance(parent.distance), position(parent.position), region(box), depth(parent.depth)
    {
    }

    glm::vec3 pointOf(const T& value) const
    {
        glm::vec2 p = position(value);
        return glm::vec3(p.x, p.y, 0.0f);
    }

    static bool holds(const Box& box, const glm::vec3& p)
    {
        return box.lower.x <= p.x && p.x <= box.upper.x && box.lower.y <= p.y && p.y <= box.upper.y &&
               box.lower.z <= p.z && p.z <= box.upper.z;
    }

    QuadTree* childHolding(const glm::vec3& p)
    {
        return const_cast<QuadTree*>(std::as_const(*this).childHolding(p));
    }
    const QuadTree* childHolding(const glm::vec3& p) const
    {
        for (const QuadTree& child : children)
        {
            if (holds(child.region, p))
                return &child;
        }
        return nullptr;
    }

    bool holdsAny() const
    {
        if (!items.empty())
            return true;
        return std::any_of(children.begin(), children.end(), [](const QuadTree& c) { return c.holdsAny(); });
    }

    void getInSphere(const Sphere& sphere, std::vector<T>& out) const
    {
        for (const QuadTree& child : children)
        {
            if (child.region.intersects(sphere))
                child.getInSphere(sphere, out);
        }
        for (const T& item : items)
        {
            if (sphere.contains(pointOf(item)))
                out.push_back(item);
        }
    }

    void adoptChildren()
    {
        for (QuadTree& child : children)
            child.parent = this;
    }
};
