#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blockplan.h"

#include "common/data/column.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/util/diagnostics/files.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "tests/common/entity/planfixtures.h"
#include "tests/support/tempfolder.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{

using test::addBox;
using test::failureOf;
using test::expectValid;
namespace pt = boost::property_tree;

// The three-item tree with a turned block, a colour, a material and damage.
BlockPlan sample()
{
    BlockPlan plan = test::threeItemTree();
    plan.setBlockMaterial(2, Material(3));
    plan.getBlock(1)->block.setColor(Color(255, 10, 20, 30));
    plan.changeBlocks({2}, {{13, true}}, {{Material(3), false}},
                      {{MatrixLookUp(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)), true}});
    plan.getBlock(2)->durability = 1.5f;
    return plan;
}

BlockPlan viaStream(const BlockPlan& plan)
{
    DataStream stream;
    plan.serialize(stream);
    BlockPlan read;
    read.deserialize(stream);
    return read;
}

struct Tables
{
    DataTable items{nullptr, 5};
    DataTable meta{nullptr};
};

BlockPlan viaTables(const BlockPlan& plan)
{
    Tables tables;
    plan.toDataTable(tables.items, tables.meta);
    BlockPlan read;
    read.fromDataTable(tables.items, tables.meta);
    return read;
}

BlockPlan viaXml(const BlockPlan& plan)
{
    pt::ptree node;
    plan.toXml(node);
    BlockPlan read;
    read.fromXml(node);
    return read;
}

BlockPlan readXml(const std::string& text)
{
    std::istringstream stream(text);
    pt::ptree tree;
    pt::read_xml(stream, tree);
    BlockPlan read;
    read.fromXml(tree.get_child("plan"));
    return read;
}

void expectSameBlocks(const BlockPlan& expected, const BlockPlan& read, bool keepsDamage)
{
    ASSERT_EQ(test::indicesOf(read), test::indicesOf(expected));
    for (const BlockPlanItem& item : expected.getItems())
    {
        const BlockPlanItem& other = *read.getBlock(item.index);
        EXPECT_EQ(test::parentOf(read, item.index), test::parentOf(expected, item.index));
        EXPECT_EQ(other.block.getBlockTypeNumber(), item.block.getBlockTypeNumber());
        EXPECT_EQ(other.block.getMaterial(), item.block.getMaterial());
        EXPECT_EQ(other.block.getColor(), item.block.getColor());
        EXPECT_EQ(other.block.getBox().lower, item.block.getBox().lower);
        EXPECT_EQ(other.block.getBox().upper, item.block.getBox().upper);
        EXPECT_EQ(other.block.getOrientation(), item.block.getOrientation()) << item.index;
        EXPECT_EQ(other.maxDurability, item.maxDurability);
        if (keepsDamage)
            EXPECT_EQ(other.durability, item.durability);
        else
            EXPECT_EQ(other.durability, other.maxDurability);
    }
    expectValid(read);
}

} // namespace

TEST(BlockPlanForms, EveryFormGivesBackTheSamePlan)
{
    BlockPlan plan = sample();
    {
        SCOPED_TRACE("binary");
        expectSameBlocks(plan, viaStream(plan), true);
    }
    {
        SCOPED_TRACE("table");
        expectSameBlocks(plan, viaTables(plan), true);
    }
    {
        SCOPED_TRACE("xml");
        expectSameBlocks(plan, viaXml(plan), false);
    }
}

TEST(BlockPlanForms, OneBlockPlanHasItsGoldenBytesAndXml)
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, -1, Color(255, 255, 255, 255), Material(0), Matrix(), 1);
    DataStream stream;
    plan.serialize(stream);
    ASSERT_EQ(stream.size(), 65u);
    const unsigned char* bytes = static_cast<const unsigned char*>(stream.data());
    const unsigned char head[] = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof(head); ++i)
        EXPECT_EQ(bytes[i], head[i]) << i;

    pt::ptree root;
    plan.toXml(root.add_child("plan", pt::ptree()));
    std::ostringstream text;
    pt::write_xml(text, root);
    EXPECT_NE(text.str().find(R"(<plan accumulateHealth="true" convex="false"><item parent="-1" index="0">)"
                              R"(<block lx="-0.5" ly="-0.5" lz="-0.5" ux="0.5" uy="0.5" uz="0.5" index="1" )"
                              R"(material="0" look="1" up="3" color="ffffffff"/></item></plan>)"),
              std::string::npos)
        << text.str();
}

TEST(BlockPlanForms, CounterAndFlagsReadBackByForm)
{
    BlockPlan plan = test::threeItemTree();
    addBox(plan, 49, 0, glm::vec3(-2.0f), glm::vec3(-1.0f));
    plan.deleteSubTree(49);
    plan.setConvex(true);
    ASSERT_EQ(plan.getIndexCounter(), 50);

    EXPECT_EQ(viaStream(plan).getIndexCounter(), 3) << "the binary form follows the indices";
    EXPECT_EQ(viaTables(plan).getIndexCounter(), 50);
    EXPECT_TRUE(viaStream(plan).isConvex());
    EXPECT_TRUE(viaTables(plan).isConvex());

    Tables tables;
    plan.toDataTable(tables.items, tables.meta);
    tables.meta.removeColumn("convex");
    BlockPlan read;
    read.fromDataTable(tables.items, tables.meta);
    EXPECT_FALSE(read.isConvex());

    BlockPlan xml = readXml(R"(<plan accumulateHealth="false"><item parent="-1" index="4"><block/></item></plan>)");
    EXPECT_TRUE(xml.isConvex()) << "an XML plan without the attribute is convex";
    EXPECT_FALSE(xml.getAccumulateHealth());
    EXPECT_EQ(xml.getIndexCounter(), 5);
}

TEST(BlockPlanForms, EmptyPlanReadsBackWithDefaults)
{
    BlockPlan plan;
    plan.setAccumulateHealth(false);
    plan.setConvex(true);
    for (const BlockPlan& read : {viaStream(plan), viaTables(plan), viaXml(plan)})
    {
        EXPECT_TRUE(read.empty());
        EXPECT_TRUE(read.getAccumulateHealth());
        EXPECT_FALSE(read.isConvex());
        EXPECT_EQ(read.getIndexCounter(), 0);
    }
}

TEST(BlockPlanForms, TableRowsAreOrderedAndBrokenDirectionsIgnored)
{
    Tables tables;
    test::threeItemTree().toDataTable(tables.items, tables.meta);
    DataRow row = tables.items.getRow(int(1));
    row.set("block_lower", glm::vec3(5.0f, -0.5f, -0.5f));
    row.set("block_look", char(4));
    row.set("block_up", char(5));
    BlockPlan read;
    read.fromDataTable(tables.items, tables.meta);
    EXPECT_EQ(read.getBlock(1)->block.getBox().lower.x, 1.5f);
    EXPECT_EQ(read.getBlock(1)->block.getBox().upper.x, 5.0f);
    EXPECT_EQ(read.getBlock(1)->block.getOrientation(), Matrix());
    expectValid(read);

    DataTable keyless(nullptr);
    keyless.newRow();
    keyless.set("parent", -1);
    EXPECT_EQ(failureOf([&] { read.fromDataTable(keyless, tables.meta); }), "table has no keys");
    EXPECT_EQ(read.numBlocks(), 3u) << "a failed read leaves the plan as it was";

    Tables again;
    test::threeItemTree().toDataTable(again.items, again.meta);
    EXPECT_EQ(failureOf([&] { test::threeItemTree().toDataTable(again.items, again.meta); }),
              "BlockPlan Table: Error creating new row with key 0: Key already exists");
}

TEST(BlockPlanForms, EveryReaderRefusesPlansThatAreNoTree)
{
    BlockPlan twoRoots = test::threeItemTree();
    twoRoots.getBlock(2)->parent->removeChild(twoRoots.getBlock(2));
    twoRoots.getBlock(2)->parent = nullptr;
    const std::string error = "there are multiple roots, the graph is not a tree";

    BlockPlan target = test::threeItemTree();
    DataStream stream;
    twoRoots.serialize(stream);
    EXPECT_EQ(failureOf([&] { target.deserialize(stream); }), error);
    Tables tables;
    twoRoots.toDataTable(tables.items, tables.meta);
    EXPECT_EQ(failureOf([&] { target.fromDataTable(tables.items, tables.meta); }), error);
    pt::ptree node;
    twoRoots.toXml(node);
    EXPECT_EQ(failureOf([&] { target.fromXml(node); }), error);
    expectValid(target, "unchanged by the failed reads");

    struct Case
    {
        const char* parents;
        const char* error;
    };
    const Case cases[] = {{R"(parent="-1" index="0"/><item parent="1" index="1")", "the graph is not a tree"},
                          {R"(parent="-1" index="0"/><item parent="2" index="1"/><item parent="1" index="2")",
                           "the graph is not a tree"}};
    for (const Case& c : cases)
    {
        std::string text = std::string("<plan><item ") + c.parents + "/></plan>";
        EXPECT_EQ(failureOf([&] { readXml(text); }), c.error) << text;
    }
}

TEST(BlockPlanForms, StreamReaderRefusesCountsBeyondItsBytes)
{
    struct Case
    {
        int32_t count;
        bool negative;
    };
    for (const Case& c : {Case{1000000, false}, Case{-1, true}, Case{2, false}})
    {
        DataStream stream;
        stream << int32_t(0) << true << false << c.count << int32_t(-1);
        BlockPlan plan = test::threeItemTree();
        if (c.negative)
            EXPECT_THROW(plan.deserialize(stream), std::runtime_error);
        else
            EXPECT_THROW(plan.deserialize(stream), std::out_of_range) << c.count;
        EXPECT_EQ(plan.numBlocks(), 3u);
    }
}

TEST(BlockPlanForms, StoredKindsAndDirectionsOutOfRangeReadAsUsableBlocks)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f), 13);
    DataStream stream;
    plan.serialize(stream);
    // Header 14 bytes, item head 12, then the block: look at 28, up at 29, kind at 30.
    unsigned char* block = static_cast<unsigned char*>(stream.data()) + 26;
    block[28] = 9;
    block[30] = 12;
    BlockPlan read;
    read.deserialize(stream);
    const ShapedBox& box = read.getBlock(0)->block.getBox();
    EXPECT_EQ(box.kind, BlockShape::OrientedBox);
    EXPECT_EQ(read.getBlock(0)->block.getOrientation(), Matrix());
    EXPECT_GT(read.getStatistics()->volume, 0.0);
}

TEST(BlockPlanForms, ReadersRefuseUnusableCoordinatesAndIndices)
{
    BlockPlan broken = test::threeItemTree();
    broken.getBlock(1)->block.setBox(glm::vec3(std::numeric_limits<float>::quiet_NaN()), glm::vec3(1.0f));
    BlockPlan target;
    DataStream stream;
    broken.serialize(stream);
    EXPECT_THROW(target.deserialize(stream), std::runtime_error);

    EXPECT_THROW(readXml(R"(<plan><item parent="-1" index="2147483647"><block/></item></plan>)"),
                 std::runtime_error);
    EXPECT_TRUE(target.empty());
}

TEST(BlockPlanForms, GraphDumpListsNodesAndEdges)
{
    BlockPlan plan;
    addBox(plan, 0, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    addBox(plan, 1, 0, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    addBox(plan, 2, 0, glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 1.0f));
    std::string graph = plan.toGraphviz();
    EXPECT_EQ(graph.substr(0, 12), "digraph G {\n");
    EXPECT_NE(graph.find("\"0\" [color=lightblue1,style=filled,label=\"0\n HP: 12\n Base HP: 4\n\"];\n"),
              std::string::npos)
        << graph;
    EXPECT_NE(graph.find("0 -> 1 [label=\"\"]\n0 -> 2 [label=\"\"]\n}"), std::string::npos) << graph;
    EXPECT_EQ(graph.back(), '}');

    test::TempFolder folder;
    plan.saveGraphviz(folder.path(), "plan.dot");
    EXPECT_EQ(ut::readFile(boost::filesystem::path(folder.path()) / "plan.dot"), graph);
    for (const char* name : {"../plan.dot", "a/b.dot", "/tmp/plan.dot", "..", ""})
        EXPECT_THROW(plan.saveGraphviz(folder.path(), name), std::invalid_argument) << name;
}
