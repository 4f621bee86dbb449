#include "common/entity/plan/craftdesign.h"

#include "common/data/datastream.h"
#include "common/entity/plan/blockplan.h"
#include "tests/common/entity/planfixtures.h"
#include "tests/common/entity/xmlelement.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

namespace pt = boost::property_tree;

// A turret design told apart by its size; a unit hull on its base.
TurretDesign turret(float size)
{
    TurretDesign design;
    design.size = size;
    test::addBox(*design.base.plan, 0, -1, glm::vec3(-0.25f), glm::vec3(0.25f));
    design.muzzlePositions.push_back(glm::vec3(0.0f, 0.5f, 1.0f));
    return design;
}

CraftDesign designWithTurrets()
{
    CraftDesign design(test::threeItemTree());
    design.turretDesigns[0] = turret(1.0f);
    design.turretDesigns[2] = turret(2.0f);
    return design;
}

std::string xmlOf(const CraftDesign& design)
{
    return design.toXmlString("ship_design");
}

TEST(CraftDesignTest, EmptyDesignWritesOnlyAPlanAndReadsBackEmpty)
{
    pt::ptree node;
    CraftDesign().toXml(node);
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node.front().first, "plan");

    CraftDesign read = designWithTurrets();
    read.fromXml(node);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(read.turretDesigns.empty());
}

TEST(CraftDesignTest, XmlAndBinaryFormsRoundTrip)
{
    const CraftDesign original = designWithTurrets();
    CraftDesign fromXml;
    ASSERT_EQ(fromXml.loadFromString(xmlOf(original)), 0);
    DataStream stream;
    original.serialize(stream);
    CraftDesign fromBinary;
    fromBinary.deserialize(stream);
    EXPECT_EQ(stream.remaining(), 0u);
    for (const CraftDesign* read : {&fromXml, &fromBinary})
    {
        EXPECT_EQ(read->getPlan().numBlocks(), 3u);
        ASSERT_EQ(read->turretDesigns.size(), 2u);
        EXPECT_EQ(read->turretDesigns.at(0).size, 1.0f);
        EXPECT_EQ(read->turretDesigns.at(2).size, 2.0f);
        EXPECT_EQ(read->turretDesigns.at(2).numBlocks(), 1u);
        EXPECT_EQ(read->turretDesigns.at(2).muzzlePositions.at(0), glm::vec3(0.0f, 0.5f, 1.0f));
    }
}

TEST(CraftDesignTest, BinaryWithoutTurretsIsThePlanAndFourZeroBytes)
{
    const CraftDesign design(test::threeItemTree());
    DataStream planBytes;
    design.getPlan().serialize(planBytes);
    DataStream designBytes;
    design.serialize(designBytes);
    ASSERT_EQ(designBytes.size(), planBytes.size() + 4);
    EXPECT_EQ(std::memcmp(designBytes.data(), planBytes.data(), planBytes.size()), 0);
    const char zeros[4] = {};
    EXPECT_EQ(std::memcmp(static_cast<const char*>(designBytes.data()) + planBytes.size(), zeros, 4), 0);
}

TEST(CraftDesignTest, DuplicateTurretsKeepFirstInBinaryAndLastInXml)
{
    const BlockPlan plan = test::threeItemTree();
    DataStream stream;
    plan.serialize(stream);
    stream << uint32_t(2) << int32_t(1);
    turret(1.0f).serialize(stream);
    stream << int32_t(1);
    turret(3.0f).serialize(stream);
    CraftDesign binary;
    binary.deserialize(stream);
    ASSERT_EQ(binary.turretDesigns.size(), 1u);
    EXPECT_EQ(binary.turretDesigns.at(1).size, 1.0f);

    pt::ptree node;
    plan.toXml(node.add_child("plan", pt::ptree()));
    for (float size : {1.0f, 3.0f})
    {
        pt::ptree& child = node.add_child("turretDesign", pt::ptree());
        turret(size).toXml(child);
        child.put("<xmlattr>.blockIndex", 1);
    }
    // Without an index or with one that is no number, a design is skipped.
    turret(4.0f).toXml(node.add_child("turretDesign", pt::ptree()));
    pt::ptree& badIndex = node.add_child("turretDesign", pt::ptree());
    turret(5.0f).toXml(badIndex);
    badIndex.put("<xmlattr>.blockIndex", "two");
    CraftDesign xml;
    xml.fromXml(node);
    ASSERT_EQ(xml.turretDesigns.size(), 1u);
    EXPECT_EQ(xml.turretDesigns.at(1).size, 3.0f);
}

TEST(CraftDesignTest, TurretsOnBlocksThePlanLacksAreDropped)
{
    CraftDesign design = designWithTurrets();
    design.turretDesigns[7] = turret(7.0f);
    DataStream stream;
    design.serialize(stream);
    CraftDesign binary;
    binary.deserialize(stream);
    EXPECT_EQ(binary.turretDesigns.count(7), 0u);
    EXPECT_EQ(binary.turretDesigns.size(), 2u);

    CraftDesign xml;
    xml.loadFromString(xmlOf(design));
    EXPECT_EQ(xml.turretDesigns.count(7), 0u);
    EXPECT_EQ(xml.turretDesigns.size(), 2u);

    // Without a plan child the plan is empty, so no turret can sit anywhere.
    xml.fromXml(test::xmlElement("<ship_design><turretDesign blockIndex=\"0\"/></ship_design>"));
    EXPECT_TRUE(xml.isEmpty());
    EXPECT_TRUE(xml.turretDesigns.empty());
}

TEST(CraftDesignTest, FailedReadsLeaveTheDesignAsItWas)
{
    CraftDesign design = designWithTurrets();

    DataStream stream;
    test::threeItemTree().serialize(stream);
    stream << uint32_t(0x7fffffff) << int32_t(0);
    EXPECT_THROW(design.deserialize(stream), std::out_of_range);

    DataStream truncated;
    designWithTurrets().serialize(truncated);
    DataStream cut(unsigned(truncated.size() - 3));
    std::memcpy(cut.data(), truncated.data(), cut.size());
    EXPECT_THROW(design.deserialize(cut), std::out_of_range);

    EXPECT_ANY_THROW(design.fromXml(test::xmlElement(
        "<ship_design><plan><item parent=\"-1\" index=\"0\"><block lx=\"x\" ly=\"-0.5\" lz=\"-0.5\" ux=\"0.5\" "
        "uy=\"0.5\" uz=\"0.5\" index=\"1\" material=\"0\" look=\"1\" up=\"3\" color=\"ffffffff\"/></item>"
        "</plan></ship_design>")));

    EXPECT_EQ(design.getPlan().numBlocks(), 3u);
    EXPECT_EQ(design.turretDesigns.size(), 2u);
}

TEST(CraftDesignTest, EmptinessCountsTurretParts)
{
    CraftDesign design;
    EXPECT_TRUE(design.isEmpty());
    design.turretDesigns[0] = TurretDesign();
    EXPECT_TRUE(design.isEmpty());
    design.turretDesigns[1] = turret(1.0f);
    EXPECT_FALSE(design.isEmpty());
    CraftDesign withPlan(test::threeItemTree());
    EXPECT_FALSE(withPlan.isEmpty());
}

TEST(CraftDesignTest, CopiesAreDeep)
{
    const CraftDesign original = designWithTurrets();
    CraftDesign copy(original);
    copy.getPlan().removeBlock(2);
    copy.turretDesigns.at(0).base.plan->removeBlock(0);
    EXPECT_EQ(original.getPlan().numBlocks(), 3u);
    EXPECT_EQ(original.turretDesigns.at(0).numBlocks(), 1u);

    CraftDesign assigned;
    assigned = original;
    EXPECT_EQ(assigned.getPlan().numBlocks(), 3u);
    EXPECT_EQ(assigned.turretDesigns.size(), 2u);
    assigned.setPlan(BlockPlan());
    EXPECT_EQ(assigned.turretDesigns.size(), 2u);
    EXPECT_EQ(original.getPlan().numBlocks(), 3u);
}

} // namespace

TEST(CraftDesignTest, DesignFilesByNameStayInsideTheDesignsFolder)
{
    test::TempFolder folder;
    const boost::filesystem::path designs = folder.file("ships");
    boost::filesystem::create_directories(designs);
    const CraftDesign original = designWithTurrets();
    original.saveToFolder(designs, "Ship0", "ship_design");
    EXPECT_TRUE(boost::filesystem::exists(designs / "Ship0.xml"));

    CraftDesign read;
    ASSERT_EQ(read.loadFromFolder(designs, "Ship0"), 0);
    EXPECT_EQ(xmlOf(read), xmlOf(original));
    EXPECT_EQ(read.loadFromFolder(designs, "Missing"), 1);

    for (const char* name : {"../Ship0", "auto/Ship0", "/tmp/Ship0", "C:Ship0", ""})
    {
        EXPECT_THROW(original.saveToFolder(designs, name, "ship_design"), std::invalid_argument) << name;
        EXPECT_THROW(read.loadFromFolder(designs, name), std::invalid_argument) << name;
    }
    EXPECT_FALSE(boost::filesystem::exists(folder.file("Ship0.xml")));
    EXPECT_EQ(xmlOf(read), xmlOf(original));
}
