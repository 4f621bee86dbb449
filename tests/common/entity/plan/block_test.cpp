#include "common/entity/plan/block.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "tests/common/entity/xmlelement.h"

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using boost::property_tree::ptree;

Block::Block unitBlock(int type, int material = 0)
{
    Block::Block block(type);
    block.setBox(glm::vec3(0.0f), glm::vec3(1.0f));
    block.setMaterial(Material(material));
    return block;
}

std::vector<unsigned char> bytesOf(const Block::Block& block)
{
    DataStream stream;
    stream << block;
    std::vector<unsigned char> bytes(stream.size());
    stream.read(bytes.data(), static_cast<unsigned>(bytes.size()));
    return bytes;
}

// A block's stream form with every field chosen freely.
DataStream rawBlock(int32_t type, glm::vec3 lower, glm::vec3 upper, unsigned char look, unsigned char up,
                    int32_t kind, unsigned char material = 0, uint32_t color = 0xFF102030u)
{
    DataStream stream;
    stream << type << lower << upper << look << up << kind << material << color;
    return stream;
}

TEST(Block, DefaultBlockReadsAsHullWithIdentityOrientation)
{
    const Block::Block block;
    EXPECT_EQ(block.getBlockTypeNumber(), 0);
    EXPECT_EQ(block.getBlockType().index, 1);
    EXPECT_EQ(block.getShapeKind(), BlockShape::Default);
    EXPECT_EQ(block.getBox().look, CartesianDirection::PosZ);
    EXPECT_EQ(block.getBox().up, CartesianDirection::PosY);
    EXPECT_EQ(block.getMaterial(), Material(0));
    EXPECT_EQ(block.getColor().toInt(), 0xFFFFFFFFu);

    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 5, 3, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytesOf(block), expected);
}

TEST(Block, ShapeKindFollowsTheBlockType)
{
    struct Case
    {
        int type;
        BlockShape kind;
    };
    const Case cases[] = {{1, BlockShape::Default},          {11, BlockShape::OrientedBox},
                          {10, BlockShape::OrientedBox},     {100, BlockShape::Edge},
                          {105, BlockShape::Corner},         {186, BlockShape::Corner},
                          {187, BlockShape::InnerCorner},    {188, BlockShape::OuterCorner},
                          {197, BlockShape::TwistedCorner1}, {198, BlockShape::TwistedCorner2},
                          {202, BlockShape::FlatCorner},     {9999, BlockShape::Default}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Block::Block(c.type).getShapeKind(), c.kind) << c.type;
        Block::Block changed(1);
        changed.setBlockType(c.type);
        EXPECT_EQ(changed.getShapeKind(), c.kind) << c.type;
    }
}

TEST(Block, CostsMassAndDurabilityFollowTypeAndMaterial)
{
    struct Case
    {
        int type;
        int material;
        double volume;
        double mass;
        double durability;
        double resources;
        double money;
    };
    const Case cases[] = {
        {1, 0, 1.0, 51.0, 4.0, 5.0, 12.0},
        {1, 1, 1.0, 30.0, 6.0, 5.0, 15.0},
        {9, 0, double(0.01f), double(0.01f) * 2.0 * 1.7, double(0.01f) * 0.5, 1.0,
         std::ceil(0.15000000596046448 * 5.0 * double(float(1.0 / double(1.35f))))},
    };
    for (const Case& c : cases)
    {
        const Block::Block block = unitBlock(c.type, c.material);
        EXPECT_EQ(block.getVolume(), c.volume) << c.type;
        EXPECT_DOUBLE_EQ(block.getMass(), c.mass) << c.type;
        EXPECT_DOUBLE_EQ(block.getDurability(), c.durability) << c.type;
        EXPECT_EQ(block.getResourceAmount(), c.resources) << c.type;
        EXPECT_EQ(block.getMoney(), c.money) << c.type;
        std::vector<double> cost(7, 0.0);
        cost[c.material] = c.resources;
        EXPECT_EQ(block.getResourceCost(), cost) << c.type;
    }
}

TEST(Block, SolarPanelCostCountsItsSurface)
{
    Block::Block panel(60);
    panel.setBox(glm::vec3(0.0f), glm::vec3(2.0f, 2.0f, 0.5f));
    EXPECT_DOUBLE_EQ(panel.getCostBase(), 2.0 * 0.25 + 12.0 * 0.3499999940395355);
    EXPECT_EQ(panel.getStatistics().energyGeneration, 12'000'000.0);
}

TEST(Block, StatisticsOfFunctionalBlocks)
{
    // Engine in Titanium: thrust and its drain divided by the efficiency factor.
    const BlockStatistics engine = unitBlock(3, 1).getStatistics();
    EXPECT_EQ(engine.engineThrust, 2'000'000.0);
    EXPECT_DOUBLE_EQ(engine.getBlockEnergyDrain(3), 2'000'000.0 + 2'000'000.0 / 1.1);
    EXPECT_EQ(engine.getBlockNumber(3), 1);
    EXPECT_EQ(engine.getBlockVolume(3), 1.0);
    EXPECT_DOUBLE_EQ(engine.processingPower, 1.0);
    EXPECT_DOUBLE_EQ(engine.crewLoad, 1.5);
    EXPECT_EQ(engine.resources[1], 13.0); // 2.5 x 5, rounded up

    // A flat thruster pushes mostly across its largest face.
    Block::Block thruster(7);
    thruster.setBox(glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    const BlockStatistics thrust = thruster.getStatistics();
    const float total = 2.0f * 1'500'000.0f;
    EXPECT_FLOAT_EQ(thrust.thrusterThrust.x, 1.0f / 5.0f * total);
    EXPECT_FLOAT_EQ(thrust.thrusterThrust.y, 2.0f / 5.0f * total);
    EXPECT_FLOAT_EQ(thrust.thrusterThrust.z, 2.0f / 5.0f * total);

    // A directional thruster pushes along its look axis only.
    Block::Block directional = unitBlock(13);
    directional.setOrientation(CartesianDirection::NegY, CartesianDirection::PosX);
    EXPECT_EQ(directional.getStatistics().thrusterThrust, glm::vec3(0.0f, 1'250'000.0f, 0.0f));

    // A gyro turns about the axis it looks along; a plain box counts as +X.
    Block::Block gyro = unitBlock(14, 6);
    gyro.setOrientation(CartesianDirection::NegZ, CartesianDirection::PosY);
    const double torque = 3'000'000'000.0 * (1.0 + 2.5);
    EXPECT_EQ(gyro.getStatistics().gyroTorque, glm::dvec3(0.0, 0.0, torque));

    Block::Block cargo(5);
    cargo.setBox(glm::vec3(0.0f), glm::vec3(2.5f, 1.5f, 0.25f));
    EXPECT_EQ(cargo.getStatistics().cargoHold, 0.0);
    cargo.setBox(glm::vec3(0.0f), glm::vec3(2.5f, 1.5f, 1.5f));
    EXPECT_DOUBLE_EQ(cargo.getStatistics().cargoHold, 3.5 * 2.0 * 1.0 * 1.0);

    // Shaped variants contribute nothing by type.
    EXPECT_TRUE(unitBlock(100).getStatistics().energyDrains.empty());
    EXPECT_EQ(unitBlock(1).getStatistics().getBlockEnergyDrain(1), 500'000.0);
}

TEST(Block, BoxSettersKeepLowerBelowUpper)
{
    Block::Block block(1);
    block.setBox(glm::vec3(1.0f, -1.0f, 2.0f), glm::vec3(-1.0f, 1.0f, 0.0f));
    EXPECT_EQ(block.getBox().lower, glm::vec3(-1.0f, -1.0f, 0.0f));
    EXPECT_EQ(block.getBox().upper, glm::vec3(1.0f, 1.0f, 2.0f));

    block.setSize(glm::vec3(-4.0f, 2.0f, 2.0f));
    EXPECT_EQ(block.getBox().lower, glm::vec3(-2.0f, -1.0f, 0.0f));
    EXPECT_EQ(block.getBox().upper, glm::vec3(2.0f, 1.0f, 2.0f));
    EXPECT_GT(block.getMass(), 0.0);
}

TEST(Block, RefusesParallelOrientationUnchanged)
{
    Block::Block block(11);
    block.setOrientation(CartesianDirection::PosX, CartesianDirection::PosZ);
    EXPECT_THROW(block.setOrientation(CartesianDirection::PosY, CartesianDirection::NegY), std::runtime_error);
    EXPECT_EQ(block.getBox().look, CartesianDirection::PosX);
    EXPECT_EQ(block.getBox().up, CartesianDirection::PosZ);
}

TEST(Block, BinaryFormRoundTripsAndSortsItsBox)
{
    Block::Block block(104);
    block.setBox(glm::vec3(-1.5f, 0.0f, 2.0f), glm::vec3(0.5f, 3.0f, 2.25f));
    block.setOrientation(CartesianDirection::NegX, CartesianDirection::PosZ);
    block.setMaterial(Material(4));
    block.setColor(Color(0x80402010u));
    DataStream stream;
    stream << block;
    EXPECT_EQ(stream.size(), 39u);
    Block::Block read;
    stream >> read;
    EXPECT_EQ(read, block);

    DataStream inverted = rawBlock(1, glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f, 5.0f, -3.0f), 5, 3, 0);
    inverted >> read;
    EXPECT_EQ(read.getBox().lower, glm::vec3(0.0f, 2.0f, -3.0f));
    EXPECT_EQ(read.getBox().upper, glm::vec3(1.0f, 5.0f, 3.0f));
    EXPECT_EQ(read.getColor().toInt(), 0xFF102030u);
}

TEST(Block, BinaryReaderRepairsKindAndDirectionsItCannotUse)
{
    struct Case
    {
        int32_t type;
        unsigned char look;
        unsigned char up;
        int32_t kind;
        BlockShape expectedKind;
        CartesianDirection::Type expectedLook;
        CartesianDirection::Type expectedUp;
    };
    const Case cases[] = {
        // Kind outside 0..8: taken from the type.
        {105, 1, 3, 12, BlockShape::Corner, CartesianDirection::PosX, CartesianDirection::PosY},
        {1, 1, 3, -1, BlockShape::Default, CartesianDirection::PosX, CartesianDirection::PosY},
        // A stored kind inside the range is kept even when the type says otherwise.
        {1, 1, 3, 2, BlockShape::Edge, CartesianDirection::PosX, CartesianDirection::PosY},
        // Look out of range, up out of range, look and up parallel: identity.
        {11, 9, 3, 1, BlockShape::OrientedBox, CartesianDirection::PosZ, CartesianDirection::PosY},
        {11, 0, 200, 1, BlockShape::OrientedBox, CartesianDirection::PosZ, CartesianDirection::PosY},
        {11, 2, 3, 1, BlockShape::OrientedBox, CartesianDirection::PosZ, CartesianDirection::PosY},
        {11, 0, 4, 1, BlockShape::OrientedBox, CartesianDirection::NegX, CartesianDirection::NegZ},
    };
    for (const Case& c : cases)
    {
        DataStream stream = rawBlock(c.type, glm::vec3(0.0f), glm::vec3(1.0f), c.look, c.up, c.kind);
        Block::Block read;
        stream >> read;
        EXPECT_EQ(read.getShapeKind(), c.expectedKind) << c.type << " " << c.kind;
        EXPECT_EQ(read.getBox().look, c.expectedLook) << int(c.look) << " " << int(c.up);
        EXPECT_EQ(read.getBox().up, c.expectedUp) << int(c.look) << " " << int(c.up);
        // The block stays usable: its geometry can be computed.
        EXPECT_NO_THROW(read.getVolume());
        EXPECT_NO_THROW(read.getOrientation());
    }
}

TEST(Block, BinaryReaderRefusesBrokenBlocksUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Block::Block before = unitBlock(8, 2);
    struct Case
    {
        DataStream stream;
        bool invalidArgument;
    };
    std::vector<Case> cases;
    cases.push_back({rawBlock(1, glm::vec3(nan, 0.0f, 0.0f), glm::vec3(1.0f), 5, 3, 0), false});
    cases.push_back({rawBlock(1, glm::vec3(0.0f), glm::vec3(1.0f, inf, 1.0f), 5, 3, 0), false});
    cases.push_back({rawBlock(1, glm::vec3(0.0f), glm::vec3(1.0f), 5, 3, 0, 7), true});
    DataStream shortStream;
    shortStream << int32_t(3) << glm::vec3(0.0f);
    cases.push_back({std::move(shortStream), false});
    for (Case& c : cases)
    {
        Block::Block block = before;
        if (c.invalidArgument)
            EXPECT_THROW(c.stream >> block, std::invalid_argument);
        else
            EXPECT_ANY_THROW(c.stream >> block);
        EXPECT_EQ(block, before);
    }
}

TEST(Block, XmlFormMatchesTheStoredLayout)
{
    Block::Block block(1);
    block.setBox(glm::vec3(-0.5f), glm::vec3(0.5f));
    ptree root;
    block.toXml(root.add_child("block", ptree()));
    std::ostringstream out;
    boost::property_tree::write_xml(out, root);
    EXPECT_NE(out.str().find("<block lx=\"-0.5\" ly=\"-0.5\" lz=\"-0.5\" ux=\"0.5\" uy=\"0.5\" uz=\"0.5\" index=\"1\" "
                             "material=\"0\" look=\"1\" up=\"3\" color=\"ffffffff\"/>"),
              std::string::npos)
        << out.str();

    Block::Block precise(13);
    precise.setBox(glm::vec3(0.1f, -1e-7f, 12345.678f), glm::vec3(1.0f / 3.0f, 2.0f, 20000.0f));
    precise.setOrientation(CartesianDirection::NegY, CartesianDirection::PosZ);
    precise.setMaterial(Material(5));
    precise.setColor(Color(0x0A0B0C0Du));
    ptree node;
    precise.toXml(node);
    EXPECT_EQ(node.get<std::string>("<xmlattr>.color"), "0a0b0c0d");
    EXPECT_EQ(node.get<std::string>("<xmlattr>.lx"), "0.100000001");
    Block::Block read;
    read.fromXml(node);
    EXPECT_EQ(read, precise);
}

TEST(Block, XmlReaderTakesDefaultsAndLongAttributes)
{
    Block::Block read(5);
    read.fromXml(test::xmlElement("<block lowerX=\"1\" upperX=\"-1\"/>"));
    EXPECT_EQ(read.getBox().lower, glm::vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(read.getBox().upper, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(read.getBlockTypeNumber(), 1);
    EXPECT_EQ(read.getMaterial(), Material(0));
    EXPECT_EQ(read.getColor(), Material(0).pastelColor());
    EXPECT_EQ(read.getBox().look, CartesianDirection::PosZ);
    EXPECT_EQ(read.getBox().up, CartesianDirection::PosY);

    // Short attributes win over long ones; an unparsable long one counts as 0.
    read.fromXml(test::xmlElement("<block lx=\"2\" lowerX=\"7\" lowerY=\"x\" uz=\"4\" upperZ=\"9\" lowerZ=\"oops\"/>"));
    EXPECT_EQ(read.getBox().lower, glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(read.getBox().upper, glm::vec3(2.0f, 0.0f, 4.0f));

    // Look and up on one axis, or out of range, give the identity.
    for (const char* xml : {"<block index=\"11\" look=\"3\" up=\"3\"/>", "<block index=\"11\" look=\"9\" up=\"3\"/>",
                            "<block index=\"11\" look=\"1\"/>"})
    {
        Block::Block oriented;
        EXPECT_NO_THROW(oriented.fromXml(test::xmlElement(xml))) << xml;
        EXPECT_EQ(oriented.getBox().look, CartesianDirection::PosZ) << xml;
        EXPECT_EQ(oriented.getBox().up, CartesianDirection::PosY) << xml;
        EXPECT_EQ(oriented.getShapeKind(), BlockShape::OrientedBox) << xml;
    }

    read.fromXml(test::xmlElement("<block index=\"3\" color=\"zz\" material=\"2\"/>"));
    EXPECT_EQ(read.getColor().toInt(), 0u);
    EXPECT_EQ(read.getMaterial(), Material(2));
}

TEST(Block, XmlRoundTripOfPlainBoxReportsXAndYAxes)
{
    Block::Block plain = unitBlock(1);
    ptree node;
    plain.toXml(node);
    EXPECT_EQ(node.get<int>("<xmlattr>.look"), 1);
    EXPECT_EQ(node.get<int>("<xmlattr>.up"), 3);
    Block::Block read;
    read.fromXml(node);
    EXPECT_EQ(read.getBox().look, CartesianDirection::PosX);
    EXPECT_EQ(read.getOrientation(), Matrix());
}

TEST(Block, XmlReaderRefusesBrokenBlocksUnchanged)
{
    const Block::Block before = unitBlock(8, 3);
    Block::Block block = before;
    EXPECT_THROW(block.fromXml(test::xmlElement("<block lx=\"abc\"/>")), boost::property_tree::ptree_bad_data);
    EXPECT_EQ(block, before);
    EXPECT_THROW(block.fromXml(test::xmlElement("<block material=\"7\"/>")), std::invalid_argument);
    EXPECT_EQ(block, before);
    EXPECT_THROW(block.fromXml(test::xmlElement("<block material=\"-1\"/>")), std::invalid_argument);
    EXPECT_EQ(block, before);
}

} // namespace
