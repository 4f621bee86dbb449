#include "common/entity/plan/blockplan.h"

#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "tests/common/entity/planfixtures.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using test::addBox;
using test::expectValid;

glm::vec3 at(float x, float y = 0.0f, float z = 0.0f)
{
    return glm::vec3(x, y, z);
}

// A unit block of the type with its lower corner at the point.
BlockPlanItem& unit(BlockPlan& plan, int index, int parent, const glm::vec3& lower, int type = 1)
{
    return addBox(plan, index, parent, lower, lower + glm::vec3(1.0f), type);
}

Box boxOf(const BlockPlan& plan, int index)
{
    return plan.getBlock(index)->block.getBox();
}

} // namespace

TEST(BlockPlanMerging, EqualNeighboursBecomeOneBlock)
{
    struct Case
    {
        const char* name;
        std::vector<glm::vec3> lowers;
        size_t blocksAfter;
        glm::vec3 upper; // of block 0 afterwards
    };
    const Case cases[] = {
        {"pair", {at(-0.5f), at(0.5f)}, 1, at(1.5f, 1, 1)},
        {"row of three", {at(0), at(1), at(2)}, 1, at(3, 1, 1)},
        {"square", {at(0), at(1), at(0, 1), at(1, 1)}, 1, at(2, 2, 1)},
        {"edge contact only", {at(0), at(1, 1)}, 2, at(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlockPlan plan;
        for (size_t i = 0; i < c.lowers.size(); ++i)
            unit(plan, int(i), 0, c.lowers[i]);
        plan.mergeBlocks({});
        EXPECT_EQ(plan.numBlocks(), c.blocksAfter);
        EXPECT_EQ(boxOf(plan, 0).upper, c.upper);
        expectValid(plan);
    }
}

TEST(BlockPlanMerging, DifferencesKeepBlocksApart)
{
    BlockPlan colours;
    unit(colours, 0, 0, at(0));
    unit(colours, 1, 0, at(1)).block.setColor(Color(255, 0, 0, 0));
    colours.mergeBlocks({});
    EXPECT_EQ(colours.numBlocks(), 2u);

    BlockPlan sizes;
    unit(sizes, 0, 0, at(0));
    addBox(sizes, 1, 0, at(1), at(2, 2, 1));
    sizes.mergeBlocks({});
    EXPECT_EQ(sizes.numBlocks(), 2u) << "faces of different size";

    BlockPlan outside;
    unit(outside, 0, 0, at(0));
    unit(outside, 1, 0, at(1));
    unit(outside, 2, 1, at(2));
    outside.mergeBlocks({0, 1});
    EXPECT_EQ(test::indicesOf(outside), (std::vector<int>{0, 2}));
    EXPECT_EQ(boxOf(outside, 2).lower.x, 2.0f);
    expectValid(outside);
}

TEST(BlockPlanMerging, TheRootAbsorbsItsNeighbourAndAncestorsSwapPlaces)
{
    BlockPlan plan;
    unit(plan, 5, 0, at(1));
    unit(plan, 1, 5, at(0));
    unit(plan, 2, 1, at(0, 1)).block.setColor(Color(255, 0, 0, 0));
    plan.mergeBlocks({});
    EXPECT_EQ(test::indicesOf(plan), (std::vector<int>{5, 2}));
    EXPECT_EQ(boxOf(plan, 5).lower.x, 0.0f);
    expectValid(plan, "root kept");

    // Block 1 comes before its parent 3 in storage, so 3 is merged into its own descendant.
    std::istringstream text(
        R"(<plan><item parent="-1" index="0"><block lx="0" ly="5" lz="0" ux="1" uy="6" uz="1"/></item>)"
        R"(<item parent="3" index="1"><block lx="0" ly="0" lz="0" ux="1" uy="1" uz="1"/></item>)"
        R"(<item parent="0" index="3"><block lx="1" ly="0" lz="0" ux="2" uy="1" uz="1"/></item>)"
        R"(<item parent="3" index="4"><block lx="1" ly="1" lz="0" ux="2" uy="2" uz="1" color="ffff0000"/></item>)"
        R"(</plan>)");
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(text, tree);
    BlockPlan ancestor;
    ancestor.fromXml(tree.get_child("plan"));
    ancestor.mergeBlocks({1, 3});
    EXPECT_EQ(test::indicesOf(ancestor), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(test::parentOf(ancestor, 1), 0);
    EXPECT_EQ(test::parentOf(ancestor, 4), 1);
    EXPECT_EQ(boxOf(ancestor, 1).upper.x, 2.0f);
    expectValid(ancestor, "ancestor merged away");
}

TEST(BlockPlanMerging, DirectionalThrustersMergeAlongOneAxis)
{
    const Matrix plusX = MatrixLookUp(at(1), at(0, 1));
    const Matrix minusX = MatrixLookUp(at(-1), at(0, 1));
    const Matrix plusY = MatrixLookUp(at(0, 1), at(0, 0, 1));
    struct Case
    {
        Matrix second;
        size_t blocksAfter;
    };
    for (const Case& c : {Case{minusX, 1}, Case{plusY, 2}})
    {
        BlockPlan plan;
        unit(plan, 0, 0, at(0, 5));
        unit(plan, 1, 0, at(0), 13).block.setOrientation(plusX);
        unit(plan, 2, 1, at(1), 13).block.setOrientation(c.second);
        plan.mergeBlocks({});
        EXPECT_EQ(plan.numBlocks(), c.blocksAfter + 1);
        expectValid(plan);
    }
}
