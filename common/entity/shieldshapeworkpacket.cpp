#include "common/entity/shieldshapeworkpacket.h"

#include <glm/geometric.hpp>

#include <limits>
#include <set>

namespace cp
{

namespace
{

ShapedBox grownByOne(const Box& box, BlockShape kind)
{
    return ShapedBox(Box::fromCorners(box.lower - glm::vec3(1.0f), box.upper + glm::vec3(1.0f)), kind);
}

bool isNonEmptyLeaf(const BspTree<int>& tree, int32_t index)
{
    const auto* node = tree.getNode(index);
    return node && node->child0 == -1 && node->child1 == -1 && node->indices && !node->indices->empty();
}

} // namespace

ShieldShapeWorkPacket::ShieldShapeWorkPacket(const ShapedBox& planBounds, std::shared_ptr<const ::BspTree<int>> source)
    : planBounds(planBounds), sourceTree(std::move(source))
{
    name = "Shield Shape";
}

void ShieldShapeWorkPacket::run()
{
    const ShapedBox overall = grownByOne(planBounds, planBounds.kind);

    boxes.clear();
    if (sourceTree)
    {
        std::set<int32_t> parents;
        for (std::size_t i = 0; i < sourceTree->nodes.size(); ++i)
        {
            const auto& node = sourceTree->nodes[i];
            if (isNonEmptyLeaf(*sourceTree, node.child0) || isNonEmptyLeaf(*sourceTree, node.child1))
                parents.insert(int32_t(i));
        }
        boxes.reserve(parents.size());
        for (int32_t index : parents)
            boxes.push_back(grownByOne(sourceTree->nodes[std::size_t(index)].region, BlockShape::Default));
    }
    if (boxes.empty())
        boxes.push_back(overall);

    // The tree over the boxes, entry i being box i, built with overlapping nodes.
    auto built = std::make_shared<BspTree<int>>();
    glm::vec3 sums(0.0f);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    Box all = Box::fromCorners(glm::vec3(infinity), glm::vec3(-infinity));
    built->entries.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const ShapedBox& box = boxes[i];
        built->entries.push_back(BspTree<int>::Entry{int(i), box, SatShape(box)});
        sums += box.size();
        all.lower = glm::min(all.lower, box.lower);
        all.upper = glm::max(all.upper, box.upper);
    }
    const float n = float(boxes.size());
    built->minCellSize = glm::vec3(((sums.x / n + sums.y / n + sums.z / n) / 3.0f) * 3.0f);
    built->overlapping = true;
    built->buildNodes(ShapedBox(all), true);
    tree = std::move(built);

    bounds.lower = all.lower;
    bounds.upper = all.upper;
    sphere.center = all.center();
    sphere.radius = glm::length(all.size()) * 0.5f;
}

} // namespace cp
