#include "common/world/items/shot.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"

#include <gtest/gtest.h>

#include <bitset>
#include <stdexcept>
#include <string>

namespace
{

TEST(ShotTest, UnsetPropertiesAnswerTheirDefaults)
{
    const Projectile shot;
    for (uint32_t kind = 0; kind < Shot::NumProperties; ++kind)
    {
        const float expected = kind == 1 ? -1.0f : (kind >= 6 && kind <= 8 ? 1.0f : 0.0f);
        EXPECT_EQ(shot.getPropertyValue(kind), expected) << kind;
        EXPECT_FALSE(shot.hasProperty(kind));
    }
    EXPECT_THROW(Shot::defaultValue(25), std::runtime_error);
    EXPECT_THROW(Shot::columnName(25), std::runtime_error);
}

TEST(ShotTest, RemovingAnOverrideMovesTheLastIntoItsPlace)
{
    Projectile shot;
    shot.setFloatProperty(Shot::Damage, 5.0f);
    shot.setIntProperty(Shot::DeathExplosion, 1);
    shot.setFloatProperty(Shot::Recoil, 2.0f);
    shot.removeProperty(Shot::Damage);
    EXPECT_FALSE(shot.hasProperty(Shot::Damage));
    EXPECT_EQ(shot.getPropertyValue(Shot::Damage), 0.0f);
    ASSERT_EQ(shot.getOverrides().size(), 2u);
    EXPECT_EQ(shot.getOverrides()[0].first, uint32_t(Shot::Recoil));
    EXPECT_EQ(shot.getPropertyValue(Shot::Recoil), 2.0f);
    EXPECT_EQ(shot.getPropertyValue(Shot::DeathExplosion), 1.0f);
}

TEST(ShotTest, StreamFormsHaveTheirSizesAndRoundTrip)
{
    DataStream projectileBytes, beamBytes;
    Projectile().serialize(projectileBytes);
    Beam().serialize(beamBytes);
    EXPECT_EQ(projectileBytes.size(), 117u);
    EXPECT_EQ(beamBytes.size(), 110u);

    Projectile shot;
    shot.setFloatProperty(Shot::Damage, 12.5f);
    shot.setIntProperty(Shot::DamageType, 3);
    shot.velocity = 40.0f;
    shot.color = Color(10, 20, 30, 40);
    DataStream stream;
    shot.serialize(stream);
    Projectile read;
    read.deserialize(stream);
    EXPECT_EQ(read.getPropertyValue(Shot::Damage), 12.5f);
    EXPECT_EQ(read.getPropertyValue(Shot::DamageType), 3.0f);
    EXPECT_EQ(read.velocity, 40.0f);
    EXPECT_EQ(read.color, shot.color);
}

TEST(ShotTest, RefusesStreamsWithBadOverrideCountsOrKinds)
{
    DataStream huge;
    huge << uint64_t(1) << int32_t(1000000);
    EXPECT_THROW(Projectile().deserialize(huge), std::runtime_error);

    DataStream badKind;
    badKind << uint64_t(0) << int32_t(1) << uint32_t(40) << uint32_t(0);
    Projectile fresh;
    badKind << glm::vec3(0.0f) << false << glm::vec3(0.0f) << ut::uuid() << ut::uuid() << int32_t(0);
    EXPECT_THROW(fresh.deserialize(badKind), std::runtime_error);
}

TEST(ShotTest, ComponentTextHasTheHighestBitFirst)
{
    DataBase database;
    DataTable& table = *database.createTable("shots");
    const DataRow row = table.newRow();
    Projectile shot;
    shot.toTable(row);
    EXPECT_EQ(row.get<std::string>("s_components", ""), std::string(32, '0'));

    shot.setFloatProperty(Shot::Damage, 1.0f);
    shot.setIntProperty(Shot::DeathExplosion, 1);
    shot.toTable(row);
    std::string expected(32, '0');
    expected[31] = '1';
    expected[11] = '1';
    EXPECT_EQ(row.get<std::string>("s_components", ""), expected);
}

TEST(ShotTest, ReadingARowBringsOlderDataUpToDate)
{
    DataBase database;
    DataTable& table = *database.createTable("shots");
    const auto rowWith = [&](uint32_t mask) {
        const DataRow row = table.newRow();
        row.set<std::string>("s_components", std::bitset<32>(mask).to_string());
        return row;
    };

    Projectile shot;
    // Bit 3 without its column: an explicit override with value 0.
    shot.fromTable(rowWith(1u << 3));
    EXPECT_TRUE(shot.hasProperty(Shot::BlockPenetration));
    EXPECT_EQ(shot.getProperty(Shot::BlockPenetration), 0u);

    shot.fromTable(rowWith(1u << 5));
    EXPECT_EQ(shot.getPropertyValue(Shot::ImpactExplosion), 1.0f);
    shot.fromTable(rowWith(1u << 5 | 1u << 20));
    EXPECT_FALSE(shot.hasProperty(Shot::ImpactExplosion));

    DataRow mining = rowWith(1u << 11 | 1u << 12);
    mining.set<float>("scp_mining_efficiency", 0.25f);
    mining.set<float>("scp_mining_metal_efficiency", 0.2f);
    shot.fromTable(mining);
    EXPECT_NEAR(shot.getPropertyValue(Shot::MiningRefinedEfficiency), 0.13f, 1e-6f);
    EXPECT_NEAR(shot.getPropertyValue(Shot::MiningMetalRefinedEfficiency), 0.1f, 1e-6f);

    Projectile empty;
    empty.fromTable(table.newRow());
    EXPECT_TRUE(empty.getOverrides().empty());

    const DataRow malformed = table.newRow();
    malformed.set<std::string>("s_components", "2");
    EXPECT_THROW(empty.fromTable(malformed), std::invalid_argument);
}

} // namespace
