// Merging of neighbouring equal blocks of BlockPlan.

#include "common/entity/plan/blockplan.h"

#include "common/entity/plan/blockplanbsptree.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/math/bsptree.h"
#include "common/util/math/matrix.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace
{

constexpr float mergeTolerance = 0.005f;

bool near(float a, float b)
{
    return std::abs(a - b) <= mergeTolerance;
}

// Touching or overlapping along the pass axis, same extent and centre across it.
bool facesMatch(const Box& r, const Box& c, int axis)
{
    bool touching = near(r.lower[axis], c.upper[axis]) || near(r.upper[axis], c.lower[axis]) ||
                    (r.upper[axis] >= c.lower[axis] && c.upper[axis] > r.lower[axis]);
    if (!touching)
        return false;
    for (int other = 0; other < 3; ++other)
    {
        if (other == axis)
            continue;
        if (!near(r.upper[other] - r.lower[other], c.upper[other] - c.lower[other]) ||
            !near((r.lower[other] + r.upper[other]) * 0.5f, (c.lower[other] + c.upper[other]) * 0.5f))
            return false;
    }
    return true;
}

bool rightAlongAxis(const Matrix& orientation, int axis)
{
    glm::vec3 right = glm::abs(glm::vec3(orientation[0]));
    glm::vec3 unit(0.0f);
    unit[axis] = 1.0f;
    return right == unit;
}

bool orientationsMatch(int shapeCode, const Block::Block& r, const Block::Block& c, int axis)
{
    if (shapeCode == 0)
        return true;
    Matrix a = r.getOrientation();
    Matrix b = c.getOrientation();
    if (shapeCode == 1)
        return glm::abs(glm::vec3(a[2])) == glm::abs(glm::vec3(b[2]));
    if (!rightAlongAxis(a, axis) || !rightAlongAxis(b, axis))
        return false;
    if (shapeCode == 2)
        return true;
    glm::vec3 slopeA = glm::normalize(glm::vec3(a[1]) - glm::vec3(a[2]));
    glm::vec3 slopeB = glm::normalize(glm::vec3(b[1]) - glm::vec3(b[2]));
    return glm::dot(slopeA, slopeB) >= 0.9f;
}

bool takesPart(const Block::Block& block)
{
    int code = block.getBlockType().shape;
    if (code == 1)
        return block.getBlockTypeNumber() == 13 || block.getBlockTypeNumber() == 14;
    return code == 0 || code == 2 || code == 3;
}

} // namespace

void BlockPlan::mergeBlocks(const std::set<int>& indices)
{
    auto allowed = [&indices](int index) { return indices.empty() || indices.count(index) != 0; };
    std::set<int> mergedAway;

    if (!items.empty())
    {
        // Every block, holographic ones included; items do not move until the end.
        BspTree<BlockPlanItem*> tree;
        tree.build(true, items, [](BlockPlanItem& item) { return &item; }, [](const BlockPlanItem&) { return true; });

        bool merged = true;
        while (merged)
        {
            merged = false;
            for (int axis = 0; axis < 3; ++axis)
            {
                for (BlockPlanItem& r : items)
                {
                    if (mergedAway.count(r.index) || !allowed(r.index) || !takesPart(r.block))
                        continue;
                    const Box& box = r.block.getBox();
                    std::set<BlockPlanItem*> candidates; // ordered by address: storage order
                    tree.queryBox(Box::fromCorners(box.lower - glm::vec3(mergeTolerance),
                                                   box.upper + glm::vec3(mergeTolerance)),
                                  candidates);
                    for (BlockPlanItem* c : candidates)
                    {
                        if (c == &r || c == root || mergedAway.count(c->index) || !allowed(c->index))
                            continue;
                        if (c->block.getBlockTypeNumber() != r.block.getBlockTypeNumber() ||
                            c->block.getColor() != r.block.getColor() ||
                            c->block.getMaterial() != r.block.getMaterial())
                            continue;
                        if (!facesMatch(r.block.getBox(), c->block.getBox(), axis) ||
                            !orientationsMatch(r.block.getBlockType().shape, r.block, c->block, axis))
                            continue;
                        BlockPlanItem::absorb(&r, c);
                        mergedAway.insert(c->index);
                        merged = true;
                    }
                }
            }
        }
    }

    for (int index : mergedAway)
        removeItem(getBlock(index));
    refreshDerivedData();
}
