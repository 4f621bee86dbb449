#include "tests/common/entity/planfixtures.h"

#include "common/entity/blockstatistics.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace test
{

Color plainColor()
{
    return Color(255, 200, 100, 50);
}

BlockPlanItem& addBox(BlockPlan& plan, int index, int parentIndex, const glm::vec3& lower, const glm::vec3& upper,
                      int blockType, int material)
{
    return *plan.addBlock((lower + upper) * 0.5f, upper - lower, parentIndex, index, plainColor(), Material(material),
                          Matrix(), blockType);
}

BlockPlan threeItemTree()
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(-0.5f), glm::vec3(0.5f));
    addBox(plan, 1, 0, glm::vec3(0.5f, -0.5f, -0.5f), glm::vec3(1.5f, 0.5f, 0.5f));
    addBox(plan, 2, 1, glm::vec3(0.5f, 0.5f, -0.5f), glm::vec3(1.5f, 1.5f, 0.5f));
    return plan;
}

BlockPlan chain(bool cTouchesA)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    addBox(plan, 2, 1, glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(3.0f, 1.0f, 1.0f));
    if (cTouchesA) // below B and A, touching both
        addBox(plan, 3, 2, glm::vec3(1.5f, -1.0f, 0.0f), glm::vec3(2.5f, 0.0f, 1.0f));
    else
        addBox(plan, 3, 2, glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(4.0f, 1.0f, 1.0f));
    return plan;
}

BlockPlan hullAndBlock(int blockType)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f), 1);
    addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f), blockType);
    return plan;
}

std::string failureOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

void expectValid(const BlockPlan& plan, const char* context)
{
    SCOPED_TRACE(context);
    const std::vector<BlockPlanItem>& items = plan.getItems();
    if (items.empty())
    {
        EXPECT_EQ(plan.getRoot(), nullptr);
        EXPECT_EQ(plan.getBounds().lower, glm::vec3(0.0f));
        EXPECT_EQ(plan.getBounds().upper, glm::vec3(0.0f));
        EXPECT_EQ(plan.getBoundingSphere().radius, 0.0f);
        return;
    }

    auto inPlan = [&](const BlockPlanItem* item) { return item >= items.data() && item < items.data() + items.size(); };
    ASSERT_NE(plan.getRoot(), nullptr);
    ASSERT_TRUE(inPlan(plan.getRoot()));
    EXPECT_EQ(plan.getRoot()->parent, nullptr);

    std::set<int> indices;
    size_t typeListed = 0;
    std::set<int> types;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    glm::vec3 lower(infinity), upper(-infinity);
    for (const BlockPlanItem& item : items)
    {
        EXPECT_TRUE(indices.insert(item.index).second) << "double index " << item.index;
        EXPECT_EQ(plan.getBlock(item.index), &item);
        EXPECT_LT(item.index, plan.getIndexCounter());
        if (&item != plan.getRoot())
        {
            ASSERT_NE(item.parent, nullptr) << "second root " << item.index;
            ASSERT_TRUE(inPlan(item.parent));
            EXPECT_EQ(std::count(item.parent->children.begin(), item.parent->children.end(), &item), 1);
        }
        for (const BlockPlanItem* child : item.children)
        {
            ASSERT_TRUE(inPlan(child));
            EXPECT_EQ(child->parent, &item);
        }
        const auto& ofType = plan.getBlocksByType(item.block.getBlockTypeNumber());
        EXPECT_EQ(std::count(ofType.begin(), ofType.end(), &item), 1);
        if (types.insert(item.block.getBlockTypeNumber()).second)
            typeListed += ofType.size();
        const Box& box = item.block.getBox();
        EXPECT_TRUE(box.lower.x <= box.upper.x && box.lower.y <= box.upper.y && box.lower.z <= box.upper.z)
            << "inverted box " << item.index;
        lower = glm::min(lower, box.lower);
        upper = glm::max(upper, box.upper);
    }
    EXPECT_EQ(typeListed, items.size());
    EXPECT_EQ(BlockPlanItem::collectSubtree(plan.getRoot()).size(), items.size()) << "items the root cannot reach";

    EXPECT_EQ(plan.getBounds().lower, lower);
    EXPECT_EQ(plan.getBounds().upper, upper);
    EXPECT_EQ(plan.getBoundingSphere().center, (lower + upper) * 0.5f);
    // A cache left over from before a change no longer matches the blocks.
    EXPECT_TRUE(*plan.getStatistics() == BlockStatistics(items)) << "stale statistics";
}

std::vector<int> indicesOf(const BlockPlan& plan)
{
    std::vector<int> indices;
    for (const BlockPlanItem& item : plan.getItems())
        indices.push_back(item.index);
    return indices;
}

int parentOf(const BlockPlan& plan, int index)
{
    const BlockPlanItem* item = plan.getBlock(index);
    return item && item->parent ? item->parent->index : -1;
}

} // namespace test
