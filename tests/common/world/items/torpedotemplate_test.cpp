#include "common/world/items/torpedotemplate.h"

#include "common/components/combat/durability.h"
#include "common/components/combat/torpedo.h"
#include "common/components/spatial/directflightphysics.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/descriptorkinds.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/modelregistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Every field away from its default.
TorpedoTemplate sample()
{
    TorpedoTemplate t;
    t.rarity = Rarity(RarityType::Exotic);
    t.tech = 52;
    t.size = 2.5f;
    t.type = 3;
    t.durability = 250.0f;
    t.turningSpeed = 1.25f;
    t.maxVelocity = 210.0f;
    t.reach = 3000.0f;
    t.hullDamage = 900.0f;
    t.shieldDamage = 450.0f;
    t.damageType = 2;
    t.acceleration = 40.0f;
    t.damageVelocityFactor = 0.5f;
    t.explosionRadius = 45.0f;
    t.shieldPenetration = true;
    t.shieldDeactivation = true;
    t.shieldAndHullDamage = true;
    t.energyDrain = true;
    t.storageEnergyDrain = 1.5e6;
    t.visualSeed = 77;
    t.stripes = 4;
    t.stripeColor = Color(255, 10, 20, 30);
    t.headColor = Color(200, 40, 50, 60);
    t.prefix = "Heavy";
    t.name = "Torpedo";
    t.icon = "data/textures/icons/missile-pod.png";
    t.bodyClass = "Orca";
    t.warheadClass = "Neutron";
    t.numShockwaves = 2;
    t.shockwaveSize = 12.0f;
    t.shockwaveDuration = 0.75f;
    t.shockwaveColor = Color(255, 1, 2, 3);
    t.explosionSize = 8.0f;
    t.flashSize = 6.0f;
    t.flashDuration = 0.4f;
    return t;
}

TEST(TorpedoTemplateTest, DefaultsAndTheirStreamFormOf129Bytes)
{
    const TorpedoTemplate t;
    EXPECT_EQ(t.rarity, Rarity(RarityType::Common));
    EXPECT_EQ(t.tech, 1);
    EXPECT_EQ(t.size, 1.0f);
    EXPECT_EQ(t.type, -1);
    EXPECT_EQ(t.durability, 1.0f);
    EXPECT_EQ(t.damageType, -1);
    EXPECT_EQ(t.explosionRadius, 30.0f);
    EXPECT_EQ(t.stripeColor.toInt(), 0xFF000000u);

    DataStream stream;
    t.serialize(stream);
    EXPECT_EQ(stream.size(), 129u);
    TorpedoTemplate read = sample();
    read.deserialize(stream);
    EXPECT_EQ(read, t);
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(TorpedoTemplateTest, StreamKeepsItsFlagAndRadiusOrderAndRoundTrips)
{
    TorpedoTemplate t;
    t.shieldPenetration = true;
    t.energyDrain = true;
    t.storageEnergyDrain = 2.0;
    t.explosionRadius = 7.0f;
    DataStream stream;
    t.serialize(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.data());
    // Penetration, shield and hull, deactivation, energy drain after 49 bytes.
    EXPECT_EQ(bytes[49], 1);
    EXPECT_EQ(bytes[50], 0);
    EXPECT_EQ(bytes[51], 0);
    EXPECT_EQ(bytes[52], 1);
    double drain = 0.0;
    float radius = 0.0f;
    std::memcpy(&drain, bytes + 53, 8);
    std::memcpy(&radius, bytes + 61, 4);
    EXPECT_EQ(drain, 2.0);
    EXPECT_EQ(radius, 7.0f);

    const TorpedoTemplate full = sample();
    DataStream fullStream;
    full.serialize(fullStream);
    TorpedoTemplate read;
    read.deserialize(fullStream);
    EXPECT_EQ(read, full);
    EXPECT_EQ(fullStream.remaining(), 0u);

    DataStream shortStream;
    shortStream.write(fullStream.data(), 100);
    EXPECT_THROW(read.deserialize(shortStream), std::out_of_range);
}

TEST(TorpedoTemplateTest, TableRowUsesThePrefixAndItsOwnMissingColumnDefaults)
{
    DataBase database;
    DataTable& table = *database.createTable("torpedoes");
    DataRow row = table.newRow();
    const TorpedoTemplate full = sample();
    full.toTable(row, "t_");
    EXPECT_EQ(row.get<float>("t_maxVelocity", 0.0f), 210.0f);
    EXPECT_EQ(row.get<float>("t_explosion_radius", 0.0f), 45.0f);
    EXPECT_EQ(row.get<float>("maxVelocity", -1.0f), -1.0f);
    TorpedoTemplate read;
    read.fromTable(row, "t_");
    EXPECT_EQ(read, full);

    // Nothing under this prefix: Petty and white stripes and head, the
    // shockwave still black.
    read.fromTable(row, "other_");
    EXPECT_EQ(read.rarity, Rarity(RarityType::Petty));
    EXPECT_EQ(read.stripeColor.toInt(), 0xFFFFFFFFu);
    EXPECT_EQ(read.headColor.toInt(), 0xFFFFFFFFu);
    EXPECT_EQ(read.shockwaveColor.toInt(), 0xFF000000u);
    EXPECT_EQ(read.explosionRadius, 30.0f);
    EXPECT_EQ(read.name, "");

    DataRow mistyped = table.newRow();
    mistyped.set<std::string>("damage_type", "plasma");
    test::LogCapture errors(test::LogCapture::error);
    read.fromTable(mistyped, "");
    EXPECT_EQ(read.damageType, -1);
    EXPECT_NE(errors.text().find("Warning: Exception while reading damage_type from data column"), std::string::npos);
}

class TorpedoDescriptorTest : public testing::Test
{
protected:
    test::ModelRegistry registry;
};

TEST_F(TorpedoDescriptorTest, TheTemplateFillsDurabilityFlightAndTheTorpedoCopy)
{
    TorpedoTemplate t = sample();
    const TorpedoDescriptor descriptor = t.makeDescriptor();
    EXPECT_EQ(descriptor.getComponents().size(), 18u);
    EXPECT_TRUE(descriptor.index.isNil());
    // The maximum goes in first, else the value would stay capped at 0.
    const auto* hull = descriptor.getComponent<cp::Durability>();
    EXPECT_EQ(hull->getMaxDurability(), 250.0);
    EXPECT_EQ(hull->getDurability(), 250.0);
    const auto* flight = descriptor.getComponent<cp::DirectFlightPhysics>();
    EXPECT_EQ(flight->turningSpeed, 1.25f);
    EXPECT_EQ(flight->maxVelocity, 210.0f);
    const auto* torpedo = descriptor.getComponent<cp::Torpedo>();
    EXPECT_EQ(torpedo->torpedoTemplate, t);
    // All 35 values, byte for byte.
    DataStream expected, copied;
    t.serialize(expected);
    torpedo->torpedoTemplate.serialize(copied);
    ASSERT_EQ(copied.size(), expected.size());
    EXPECT_EQ(std::memcmp(copied.data(), expected.data(), copied.size()), 0);
    EXPECT_TRUE(torpedo->getShootingCraft().isNil());
    EXPECT_EQ(torpedo->intendedTargetFaction, 0);

    t.name = "changed";
    EXPECT_EQ(torpedo->torpedoTemplate.name, "Torpedo");
    const TorpedoDescriptor second = t.makeDescriptor();
    EXPECT_EQ(second.getComponent<cp::Torpedo>()->torpedoTemplate.name, "changed");
}

} // namespace
