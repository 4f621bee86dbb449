#include "common/world/items/turretdesign.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"

#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

namespace pt = boost::property_tree;

void addHull(BlockPlan& plan, const glm::vec3& center)
{
    plan.addBlock(center, glm::vec3(0.2f), -1, 0, Color(), Material(0), Matrix(), 1);
}

TurretDesign sample()
{
    TurretDesign design;
    addHull(*design.base.plan, glm::vec3(0.0f));
    addHull(*design.barrel.plan, glm::vec3(0.0f, 0.0f, 0.5f));
    design.body.position = glm::vec3(0.0f, 0.5f, 0.0f);
    design.barrel.position = glm::vec3(0.0f, 0.75f, 0.25f);
    design.muzzlePositions = {glm::vec3(0.0f, 0.75f, 1.0f), glm::vec3(0.1f, 0.75f, 1.0f)};
    design.size = 1.5f;
    design.shotColor = Color(0xff804020u);
    return design;
}

void expectSame(const TurretDesign& a, const TurretDesign& b)
{
    for (TurretPartType type : {TurretPartBase, TurretPartBody, TurretPartBarrel})
    {
        EXPECT_EQ(a.getPartPosition(type), b.getPartPosition(type)) << type;
        EXPECT_EQ(a.getPartPlan(type).numBlocks(), b.getPartPlan(type).numBlocks()) << type;
    }
    EXPECT_EQ(a.muzzlePositions, b.muzzlePositions);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.coaxial, b.coaxial);
    EXPECT_EQ(a.shotColor.toInt(), b.shotColor.toInt());
}

TEST(TurretDesignTest, NewDesignIsEmptyAndPartsAreReachedByType)
{
    TurretDesign design;
    EXPECT_TRUE(design.empty());
    EXPECT_EQ(design.numBlocks(), 0u);
    EXPECT_EQ(design.size, 0.5f);
    EXPECT_FALSE(design.coaxial);
    EXPECT_EQ(design.shotColor.toInt(), 0u);
    EXPECT_EQ(&design.getPartPlan(TurretPartBody), design.body.plan.get());

    addHull(design.getPartPlan(TurretPartBarrel), glm::vec3(0.0f));
    EXPECT_FALSE(design.empty());
    EXPECT_EQ(design.numBlocks(), 1u);

    try
    {
        design.getPart(TurretPartType(3));
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Invalid value 3 in TurretPartType enum");
    }
}

TEST(TurretDesignTest, StreamAndXmlFormsRoundTrip)
{
    const TurretDesign original = sample();
    DataStream stream;
    original.serialize(stream);
    TurretDesign fromStream;
    fromStream.deserialize(stream);
    EXPECT_EQ(stream.remaining(), 0u);
    expectSame(fromStream, original);

    TurretDesign fromXml;
    ASSERT_EQ(fromXml.loadFromString(original.toXmlString("turret_design")), 0);
    expectSame(fromXml, original);

    // Copies own their plans.
    TurretDesign copy(original);
    copy.base.plan->removeBlock(0);
    EXPECT_EQ(original.numBlocks(), 2u);
}

TEST(TurretDesignTest, StreamClaimingMoreMuzzlesThanItHoldsIsRefused)
{
    TurretDesign design = sample();
    DataStream stream;
    TurretDesign().base.serialize(stream);
    TurretDesign().body.serialize(stream);
    TurretDesign().barrel.serialize(stream);
    stream << uint32_t(0x7fffffff);
    EXPECT_THROW(design.deserialize(stream), std::out_of_range);
    EXPECT_EQ(design.numBlocks(), 2u);
}

TEST(TurretDesignTest, OldCoaxialDesignsHaveTheirMuzzlesTurned)
{
    TurretDesign coaxial = sample();
    coaxial.coaxial = true;
    pt::ptree node;
    coaxial.toXml(node);

    TurretDesign current;
    current.fromXml(node);
    EXPECT_EQ(current.muzzlePositions.at(0), glm::vec3(0.0f, 0.75f, 1.0f));

    node.erase("version");
    TurretDesign old;
    old.fromXml(node);
    EXPECT_EQ(old.muzzlePositions.at(0), glm::vec3(0.0f, -1.0f, 0.75f));

    // Only coaxial designs are turned.
    node.put("<xmlattr>.coaxial", false);
    TurretDesign plain;
    plain.fromXml(node);
    EXPECT_EQ(plain.muzzlePositions.at(0), glm::vec3(0.0f, 0.75f, 1.0f));
}

TEST(TurretDesignTest, TableFormRoundTripsAndTurnsOldCoaxialMuzzles)
{
    TurretDesign original = sample();
    original.coaxial = true;
    DataBase database;
    original.toDataBase("craft_base_5", database);
    EXPECT_NE(database.findTable("craft_base_5_2_0_plan_meta"), nullptr);
    EXPECT_THROW(original.toDataBase("craft_base_5", database), std::runtime_error);

    TurretDesign loaded = sample();
    loaded.body.position = glm::vec3(9.0f);
    loaded.fromDataBase("craft_base_5", database);
    expectSame(loaded, original);

    database.findTable("craft_base_5_turret_design_meta")->removeColumn("version_major");
    TurretDesign old;
    old.fromDataBase("craft_base_5", database);
    EXPECT_EQ(old.muzzlePositions.at(0), glm::vec3(0.0f, -1.0f, 0.75f));

    // Nothing stored under the prefix: a new design.
    TurretDesign missing = sample();
    missing.fromDataBase("elsewhere", database);
    expectSame(missing, TurretDesign());
}

} // namespace
