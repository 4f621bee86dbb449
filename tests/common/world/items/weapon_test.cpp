#include "common/world/items/weapon.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

TEST(WeaponTest, CopiesOwnTheirShotTemplates)
{
    auto weapon = std::make_unique<Weapon>();
    weapon->shot.projectile->velocity = 80.0f;
    Weapon copy = *weapon;
    EXPECT_NE(copy.shot.shot, weapon->shot.shot);
    weapon.reset();
    ASSERT_NE(copy.shot.projectile, nullptr);
    EXPECT_EQ(copy.shot.projectile->velocity, 80.0f);
    EXPECT_EQ(copy.shot.beam, nullptr);
}

TEST(WeaponTest, StreamFormRoundTripsAndAnUnknownShotKindKeepsTheTemplate)
{
    Weapon weapon;
    weapon.material = Material(3);
    weapon.rarity = Rarity(-1);
    weapon.shots = 4;
    weapon.name = "Laser";
    Beam beam;
    beam.width = 0.5f;
    weapon.shot.setBeam(beam);
    DataStream stream;
    weapon.serialize(stream);
    Weapon read;
    read.deserialize(stream);
    EXPECT_EQ(read.material, Material(3));
    EXPECT_EQ(read.rarity, Rarity(-1));
    EXPECT_EQ(read.shots, 4);
    EXPECT_EQ(read.name, "Laser");
    ASSERT_NE(read.shot.beam, nullptr);
    EXPECT_EQ(read.shot.beam->width, 0.5f);

    DataStream unknown;
    Weapon().serialize(unknown);
    static_cast<uint8_t*>(unknown.data())[81 - 1] = 2;
    read.deserialize(unknown);
    EXPECT_NE(read.shot.beam, nullptr);
}

TEST(WeaponTest, RowFormUsesItsFallbacksAndKeepsTheTemplateForUnknownKinds)
{
    DataBase database;
    DataTable& table = *database.createTable("weapons");
    Weapon weapon;
    weapon.fireDelay = 0.5f;
    weapon.shot.projectile->setFloatProperty(Shot::Damage, 9.0f);
    const DataRow row = table.newRow();
    weapon.toTable(row);
    Weapon read;
    read.fromTable(row);
    EXPECT_EQ(read.fireDelay, 0.5f);
    EXPECT_EQ(read.shot.shot->getPropertyValue(Shot::Damage), 9.0f);

    DataTable& sparse = *database.createTable("sparse");
    const DataRow empty = sparse.newRow();
    Weapon old;
    old.fromTable(empty);
    EXPECT_EQ(old.rarity, Rarity(-1));
    EXPECT_EQ(old.tech, 1);
    EXPECT_EQ(old.fireDelay, 1.0f);

    empty.set<int>("shot_type", 2);
    Beam beam;
    old.shot.setBeam(beam);
    old.fromTable(empty);
    EXPECT_NE(old.shot.beam, nullptr);

    empty.set<int>("material", 9);
    EXPECT_THROW(old.fromTable(empty), std::invalid_argument);
}

} // namespace
