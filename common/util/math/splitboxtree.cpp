#include "common/util/math/splitboxtree.h"

#include <algorithm>
#include <stdexcept>

SplitBoxTree::SplitBoxTree(const ShapedBox& region, const glm::vec3& minSize) : region(region), minSize(minSize)
{
}

void SplitBoxTree::createChildren()
{
    if (!children.empty())
        throw std::runtime_error("Can not create children when there are already children present.");
    Box upperHalf, lowerHalf;
    int axis = 0;
    region.split(upperHalf, lowerHalf, axis);
    children.reserve(2);
    children.emplace_back(ShapedBox(upperHalf), minSize);
    children.emplace_back(ShapedBox(lowerHalf), minSize);
}

bool SplitBoxTree::isLargerThanMinSize() const
{
    glm::vec3 size = region.size();
    return size.x > minSize.x && size.y > minSize.y && size.z > minSize.z;
}

void SplitBoxTree::insert(std::int32_t index, const ShapedBox& box)
{
    if (isLargerThanMinSize())
    {
        if (children.empty())
            createChildren();
        for (SplitBoxTree& child : children)
        {
            if (box.overlaps(child.region))
                child.insert(index, box);
        }
        return;
    }
    bool held = std::any_of(items.begin(), items.end(), [index](const Item& item) { return item.first == index; });
    if (!held)
        items.emplace_back(index, box);
}

void SplitBoxTree::queryBox(const Box& box, std::set<int>& indices) const
{
    for (const SplitBoxTree& child : children)
    {
        if (child.region.overlaps(box))
            child.queryBox(box, indices);
    }
    for (const Item& item : items)
    {
        if (item.second.overlaps(box))
            indices.insert(item.first);
    }
}
