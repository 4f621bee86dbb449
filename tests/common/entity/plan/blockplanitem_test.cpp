#include "common/entity/plan/blockplanitem.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "tests/common/entity/xmlelement.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using boost::property_tree::ptree;
using Items = std::vector<BlockPlanItem*>;

// A few items linked by hand, with indices 0..n-1.
struct Tree
{
    std::array<BlockPlanItem, 8> items;

    Tree()
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i].index = static_cast<int32_t>(i);
    }
    BlockPlanItem* operator[](std::size_t i) { return &items[i]; }
    void link(std::size_t parent, std::size_t child)
    {
        items[child].parent = &items[parent];
        items[parent].addChild(&items[child]);
    }
};

TEST(BlockPlanItem, MaximumDurabilityRaisesOrCapsTheDurability)
{
    struct Case
    {
        float max;
        float durability;
        float newMax;
        float expected;
    };
    const Case cases[] = {{100, 10, 120, 30}, {100, 10, 5, 5}, {100, 80, 150, 130}, {100, 80, 60, 60},
                          {100, 40, 60, 40},  {0, 0, 50, 50},  {100, -20, 110, -10}};
    for (const Case& c : cases)
    {
        BlockPlanItem item;
        item.maxDurability = c.max;
        item.durability = c.durability;
        item.setMaxDurability(c.newMax);
        EXPECT_EQ(item.maxDurability, c.newMax);
        EXPECT_EQ(item.durability, c.expected) << c.max << " " << c.durability << " " << c.newMax;
    }

    BlockPlanItem item;
    item.setMaxDurability(10.0f);
    EXPECT_EQ(item.damage(25.0f), -15.0f);
    item.heal(5.0f);
    EXPECT_EQ(item.durability, -10.0f);
    item.heal(100.0f);
    EXPECT_EQ(item.durability, 10.0f);
}

TEST(BlockPlanItem, ChildLinksAndAncestry)
{
    Tree t;
    t.link(0, 1);
    t.link(0, 2);
    t.link(1, 3);
    t.link(3, 4);

    EXPECT_EQ(t[0]->getChild(1), t[2]);
    EXPECT_EQ(t[0]->getChild(2), nullptr);
    EXPECT_FALSE(BlockPlanItem::isAncestorOf(t[3], t[3]));
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(BlockPlanItem::isAncestorOf(t[0], t[i])) << i;
    EXPECT_TRUE(BlockPlanItem::isAncestorOf(t[1], t[4]));
    EXPECT_FALSE(BlockPlanItem::isAncestorOf(t[2], t[4]));
    EXPECT_FALSE(BlockPlanItem::isAncestorOf(t[4], t[1]));

    t[0]->removeChild(t[1]);
    EXPECT_EQ(t[0]->children, Items({t[2]}));
    EXPECT_EQ(t[1]->parent, t[0]);
    t[1]->clearChildren();
    EXPECT_TRUE(t[1]->children.empty());
    EXPECT_EQ(t[3]->parent, t[1]);
}

TEST(BlockPlanItem, SwappingWithItsParentPutsTheParentLastAmongItsChildren)
{
    Tree t;
    t.link(0, 1); // root - A
    t.link(1, 2); // A - B
    t.link(1, 3); // A - C
    t.link(2, 4); // B - D
    BlockPlanItem::swapPlaces(t[2], t[1]);

    EXPECT_EQ(t[0]->children, Items({t[2]}));
    EXPECT_EQ(t[2]->parent, t[0]);
    EXPECT_EQ(t[2]->children, Items({t[3], t[1]}));
    EXPECT_EQ(t[1]->parent, t[2]);
    EXPECT_EQ(t[3]->parent, t[2]);
    EXPECT_EQ(t[1]->children, Items({t[4]}));
    EXPECT_EQ(t[4]->parent, t[1]);

    // Two unrelated items each end last among the other's former siblings.
    Tree u;
    u.link(0, 1);
    u.link(0, 2);
    u.link(1, 3);
    u.link(1, 4);
    u.link(2, 5);
    BlockPlanItem::swapPlaces(u[3], u[5]);
    EXPECT_EQ(u[1]->children, Items({u[4], u[5]}));
    EXPECT_EQ(u[2]->children, Items({u[3]}));
    EXPECT_EQ(u[5]->parent, u[1]);
    EXPECT_EQ(u[3]->parent, u[2]);
}

TEST(BlockPlanItem, AbsorbingItsParentTakesTheParentsPlace)
{
    Tree t;
    t.link(0, 1); // root - other
    t.link(1, 2); // other - keep
    t.link(1, 3); // other - X
    t.link(2, 4); // keep - Y
    t[1]->block.setBox(glm::vec3(0.0f), glm::vec3(1.0f));
    t[2]->block.setBox(glm::vec3(1.0f, -2.0f, 0.0f), glm::vec3(3.0f, 1.0f, 0.5f));
    t[2]->durability = 7.0f;

    BlockPlanItem::absorb(t[2], t[1]);
    EXPECT_EQ(t[0]->children, Items({t[2]}));
    EXPECT_EQ(t[2]->parent, t[0]);
    EXPECT_EQ(t[2]->children, Items({t[3], t[4]}));
    EXPECT_EQ(t[3]->parent, t[2]);
    EXPECT_EQ(t[4]->parent, t[2]);
    EXPECT_EQ(t[1]->parent, nullptr);
    EXPECT_TRUE(t[1]->children.empty());
    EXPECT_EQ(t[2]->block.getBox().lower, glm::vec3(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(t[2]->block.getBox().upper, glm::vec3(3.0f, 1.0f, 1.0f));
    EXPECT_EQ(t[2]->durability, 7.0f);
    EXPECT_EQ(t[2]->index, 2);
}

TEST(BlockPlanItem, SubtreesAreCollectedInLevelOrder)
{
    Tree t;
    t.items[1].index = 9;
    t.link(0, 3);
    t.link(0, 1);
    t.link(3, 2);
    t.link(1, 4);
    t.link(2, 5);

    EXPECT_EQ(BlockPlanItem::collectSubtree(t[0]), Items({t[0], t[3], t[1], t[2], t[4], t[5]}));
    EXPECT_EQ(BlockPlanItem::collectSubtree(t[5]), Items({t[5]}));
    std::list<const BlockPlanItem*> list = {t[7]};
    BlockPlanItem::collectSubtree(t[3], list);
    EXPECT_EQ(list, (std::list<const BlockPlanItem*>{t[3], t[2], t[5]}));

    const auto byIndex = BlockPlanItem::collectSubtreeByIndex(t[0]);
    std::vector<int32_t> indices;
    for (const BlockPlanItem* item : byIndex)
        indices.push_back(item->index);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 2, 3, 4, 5, 9}));

    for (std::size_t i : {0, 3, 1, 2, 4, 5})
    {
        t[i]->block = Block::Block(1);
        t[i]->block.setBox(glm::vec3(0.0f), glm::vec3(1.0f));
    }
    EXPECT_EQ(BlockPlanItem::getSubtreeStatistics(t[0]).volume, 6.0);
    EXPECT_EQ(BlockPlanItem::getSubtreeStatistics(t[3]).getBlockNumber(1), 3);
}

TEST(BlockPlanItem, ClonedSubtreeIsAnIndependentCopy)
{
    Tree t;
    t.link(0, 1);
    t.link(0, 2);
    t.link(1, 3);
    t.items[3].durability = 4.0f;
    t.items[3].block.setMaterial(Material(5));

    std::unique_ptr<BlockPlanItem> detached(t[1]->cloneDetached());
    EXPECT_EQ(detached->parent, nullptr);
    EXPECT_TRUE(detached->children.empty());
    EXPECT_EQ(detached->index, 1);

    BlockPlanItem* copy = t[1]->cloneSubtree();
    std::vector<std::unique_ptr<BlockPlanItem>> owned;
    for (BlockPlanItem* item : BlockPlanItem::collectSubtree(copy))
        owned.emplace_back(item);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(copy->parent, nullptr);
    ASSERT_EQ(copy->children.size(), 1u);
    BlockPlanItem* child = copy->children[0];
    EXPECT_NE(child, t[3]);
    EXPECT_EQ(child->parent, copy);
    EXPECT_EQ(child->index, 3);
    EXPECT_EQ(child->durability, 4.0f);
    EXPECT_EQ(child->block, t[3]->block);
}

TEST(BlockPlanItem, BinaryFormRoundTripsWithoutLinks)
{
    Tree t;
    t.link(0, 1);
    BlockPlanItem& item = t.items[1];
    item.index = -42;
    item.maxDurability = 12.5f;
    item.durability = -3.0f;
    item.block = Block::Block(105);
    item.block.setBox(glm::vec3(0.0f), glm::vec3(2.0f));

    DataStream stream;
    stream << item;
    EXPECT_EQ(stream.size(), 51u);
    BlockPlanItem read;
    stream >> read;
    EXPECT_EQ(read.index, -42);
    EXPECT_EQ(read.maxDurability, 12.5f);
    EXPECT_EQ(read.durability, -3.0f);
    EXPECT_EQ(read.block, item.block);
    EXPECT_EQ(read.parent, nullptr);
}

TEST(BlockPlanItem, BinaryReaderRefusesBrokenItemsUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int32_t index;
        float durability;
        float maxDurability;
    };
    const Case cases[] = {{std::numeric_limits<int32_t>::max(), 1.0f, 1.0f}, {1, nan, 1.0f}, {1, 1.0f, nan}};
    for (const Case& c : cases)
    {
        DataStream stream;
        stream << c.index << c.durability << c.maxDurability << Block::Block(8);
        BlockPlanItem item;
        item.index = 5;
        item.durability = 2.0f;
        EXPECT_THROW(stream >> item, std::runtime_error) << c.index;
        EXPECT_EQ(item.index, 5);
        EXPECT_EQ(item.durability, 2.0f);
        EXPECT_EQ(item.block.getBlockTypeNumber(), 0);
    }
}

TEST(BlockPlanItem, XmlFormWrapsTheBlock)
{
    BlockPlanItem item;
    item.index = 4;
    item.block = Block::Block(1);
    item.block.setBox(glm::vec3(-0.5f), glm::vec3(0.5f));
    ptree root;
    item.toXml(root.add_child("item", ptree()));
    std::ostringstream out;
    boost::property_tree::write_xml(out, root);
    EXPECT_NE(out.str().find("<item index=\"4\"><block lx=\"-0.5\" ly=\"-0.5\" lz=\"-0.5\" ux=\"0.5\" uy=\"0.5\" "
                             "uz=\"0.5\" index=\"1\" material=\"0\" look=\"1\" up=\"3\" color=\"ffffffff\"/></item>"),
              std::string::npos)
        << out.str();

    BlockPlanItem read;
    read.durability = 3.0f;
    read.fromXml(root.get_child("item"));
    EXPECT_EQ(read.index, 4);
    EXPECT_EQ(read.block, item.block);
    EXPECT_EQ(read.durability, 3.0f);
}

TEST(BlockPlanItem, XmlReaderTakesDefaultsLastBlockAndTypeOverride)
{
    BlockPlanItem item;
    item.index = 8;
    item.block = Block::Block(50);
    item.fromXml(test::xmlElement("<item/>"));
    EXPECT_EQ(item.index, 0);
    EXPECT_EQ(item.block.getBlockTypeNumber(), 50);

    item.fromXml(test::xmlElement("<item index=\"3\" type=\"-1\"><block index=\"5\"/><block index=\"104\"/></item>"));
    EXPECT_EQ(item.index, 3);
    EXPECT_EQ(item.block.getBlockTypeNumber(), 104);
    EXPECT_EQ(item.block.getShapeKind(), BlockShape::Edge);

    item.fromXml(test::xmlElement("<item index=\"x\" type=\"105\"><block index=\"1\"/></item>"));
    EXPECT_EQ(item.index, 0);
    EXPECT_EQ(item.block.getBlockTypeNumber(), 105);
    EXPECT_EQ(item.block.getShapeKind(), BlockShape::Corner);

    BlockPlanItem kept;
    kept.index = 2;
    EXPECT_THROW(kept.fromXml(test::xmlElement("<item index=\"2147483647\"/>")), std::runtime_error);
    EXPECT_THROW(kept.fromXml(test::xmlElement("<item index=\"1\"><block material=\"9\"/></item>")), std::invalid_argument);
    EXPECT_EQ(kept.index, 2);
}

} // namespace
