#include "common/util/math/bsplayout.h"

#include "common/util/math/outofnodes.h"

#include <glm/common.hpp>

namespace
{

// Box::overlaps of the entry box against a node box, inline: half open.
inline bool overlaps(const Box& box, const Box& other)
{
    return box.upper.x >= other.lower.x && box.upper.y >= other.lower.y && box.upper.z >= other.lower.z &&
           other.upper.x > box.lower.x && other.upper.y > box.lower.y && other.upper.z > box.lower.z;
}

// Box::isInside, inline: strictly inside on every face.
inline bool isInside(const Box& box, const Box& other)
{
    return box.lower.x > other.lower.x && box.lower.y > other.lower.y && box.lower.z > other.lower.z &&
           box.upper.x < other.upper.x && box.upper.y < other.upper.y && box.upper.z < other.upper.z;
}

} // namespace

void BspLayout::build(const Boxes& boxes, const Box& root, bool overlap, const glm::vec3& cellSize, int maxDepth,
                      std::size_t capacity)
{
    cell = cellSize;
    depthLimit = maxDepth;
    nodeCapacity = capacity;
    nodes.clear();
    nodes.reserve(capacity);
    building.clear();
    building.reserve(capacity);
    links.clear();
    links.reserve(boxes.count * (overlap ? 2 : 1));
    lists.clear();

    nodes.push_back(Node{root});
    building.push_back(Building{});
    for (std::int32_t i = 0; i < std::int32_t(boxes.count); ++i)
    {
        if (overlap)
            insertOverlapping(0, i, boxes[i], 0);
        else
            insertContained(0, i, boxes[i], 0);
    }
    optimize(0, boxes);

    // The lists, node by node, into one array.
    lists.reserve(links.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
    {
        nodes[n].first = std::int32_t(lists.size());
        nodes[n].count = building[n].count;
        for (std::int32_t link = building[n].head; link != -1; link = links[link].next)
            lists.push_back(links[link].entry);
    }
    building = std::vector<Building>();
    links = std::vector<Link>();
}

bool BspLayout::isLargerThanCell(const Box& box) const
{
    glm::vec3 size = box.size();
    return size.x > cell.x || size.y > cell.y || size.z > cell.z;
}

void BspLayout::split(std::int32_t node)
{
    Box upperHalf, lowerHalf;
    int axis = 0;
    nodes[node].box.split(upperHalf, lowerHalf, axis);
    if (nodes.size() == nodeCapacity)
        throw ut::out_of_nodes();
    nodes.push_back(Node{upperHalf});
    building.push_back(Building{});
    nodes[node].child0 = std::int32_t(nodes.size() - 1);
    if (nodes.size() == nodeCapacity)
        throw ut::out_of_nodes();
    nodes.push_back(Node{lowerHalf});
    building.push_back(Building{});
    nodes[node].child1 = std::int32_t(nodes.size() - 1);
}

void BspLayout::add(std::int32_t node, std::int32_t entry)
{
    Building& list = building[node];
    std::int32_t link = std::int32_t(links.size());
    links.push_back(Link{entry, -1});
    if (list.tail == -1)
        list.head = link;
    else
        links[list.tail].next = link;
    list.tail = link;
    ++list.count;
}

void BspLayout::insertOverlapping(std::int32_t node, std::int32_t entry, const Box& box, int depth)
{
    for (;;)
    {
        if (!isLargerThanCell(nodes[node].box) || depth >= depthLimit)
        {
            add(node, entry);
            return;
        }
        if (nodes[node].child0 == -1 || nodes[node].child1 == -1)
            split(node);
        ++depth;
        const std::int32_t first = nodes[node].child0, second = nodes[node].child1;
        if (overlaps(box, nodes[first].box))
            insertOverlapping(first, entry, box, depth);
        if (!overlaps(box, nodes[second].box))
            return;
        node = second;
    }
}

void BspLayout::insertContained(std::int32_t node, std::int32_t entry, const Box& box, int depth)
{
    while (isLargerThanCell(nodes[node].box) && depth < depthLimit)
    {
        if (nodes[node].child0 == -1 || nodes[node].child1 == -1)
            split(node);
        if (isInside(box, nodes[nodes[node].child0].box))
            node = nodes[node].child0;
        else if (isInside(box, nodes[nodes[node].child1].box))
            node = nodes[node].child1;
        else
            break;
        ++depth;
    }
    add(node, entry);
}

bool BspLayout::contains(std::int32_t node, std::int32_t entry) const
{
    for (std::int32_t link = building[node].head; link != -1; link = links[link].next)
    {
        if (links[link].entry == entry)
            return true;
    }
    return false;
}

void BspLayout::optimize(std::int32_t node, const Boxes& boxes)
{
    const std::int32_t visited[2] = {nodes[node].child0, nodes[node].child1};
    for (std::int32_t child : visited)
    {
        if (child != -1)
            optimize(child, boxes);
    }

    Node& self = nodes[node];
    auto isEmptyLeaf = [this](std::int32_t child)
    { return nodes[child].child0 == -1 && nodes[child].child1 == -1 && building[child].count == 0; };
    if (self.child0 != -1 && isEmptyLeaf(self.child0))
        self.child0 = -1;
    if (self.child1 != -1 && isEmptyLeaf(self.child1))
        self.child1 = -1;

    if (self.child0 != -1 && self.child1 != -1)
    {
        // The distinct entries of the two children's own lists, ascending; more
        // than six end the test at once.
        std::int32_t distinct[7];
        int distinctCount = 0;
        std::size_t total = 0;
        bool few = true;
        for (std::int32_t child : {self.child0, self.child1})
        {
            total += std::size_t(building[child].count);
            for (std::int32_t link = building[child].head; few && link != -1; link = links[link].next)
            {
                std::int32_t entry = links[link].entry;
                int at = 0;
                while (at < distinctCount && distinct[at] < entry)
                    ++at;
                if (at < distinctCount && distinct[at] == entry)
                    continue;
                if (distinctCount == 6)
                {
                    few = false;
                    break;
                }
                for (int k = distinctCount; k > at; --k)
                    distinct[k] = distinct[k - 1];
                distinct[at] = entry;
                ++distinctCount;
            }
        }
        if (few && total > 0 && float(total) / float(distinctCount) > 1.5f)
        {
            for (int k = 0; k < distinctCount; ++k)
            {
                if (!contains(node, distinct[k]))
                    add(node, distinct[k]);
            }
            self.child0 = -1;
            self.child1 = -1;
        }
    }

    // Bounds of everything below, starting inverted at this node's box; children
    // unlinked in this pass still count.
    glm::vec3 low = self.box.upper, high = self.box.lower;
    for (std::int32_t link = building[node].head; link != -1; link = links[link].next)
    {
        const Box& box = boxes[std::size_t(links[link].entry)];
        low = glm::min(low, box.lower);
        high = glm::max(high, box.upper);
    }
    for (std::int32_t child : visited)
    {
        if (child != -1)
        {
            low = glm::min(low, nodes[child].box.lower);
            high = glm::max(high, nodes[child].box.upper);
        }
    }
    self.box.lower = glm::max(self.box.lower, low);
    self.box.upper = glm::min(self.box.upper, high);
}
