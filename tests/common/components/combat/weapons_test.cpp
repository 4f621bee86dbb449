#include "common/components/combat/weapons.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "tests/common/components/weaponsfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

namespace
{

using test::gun;

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(WeaponsTest, EmptyListHasANeutralSummary)
{
    cp::Weapons weapons(nullptr);
    weapons.setCoolingRate(1.0f);
    const auto& s = weapons.getSummary();
    EXPECT_EQ(s.category, WeaponCategory::None);
    EXPECT_EQ(s.rarity, Rarity(0));
    EXPECT_EQ(s.dps, 0.0f);
    EXPECT_EQ(s.totalFireRate, 0.0f);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.netHeatRate, -1.0f);
    EXPECT_EQ(s.shootingTime, infinity);
    EXPECT_EQ(s.shotsUntilOverheat, 0);
}

TEST(WeaponsTest, FireRatesOfAlternatingAndSimultaneousShooting)
{
    cp::Weapons weapons(nullptr);
    weapons.addWeapon(gun(0.5f));
    weapons.addWeapon(gun(0.25f));
    EXPECT_FLOAT_EQ(weapons.getSummary().fireRate, 6.0f);
    EXPECT_FLOAT_EQ(weapons.getSummary().totalFireRate, 6.0f);
    weapons.setSimultaneousShooting(true);
    EXPECT_FLOAT_EQ(weapons.getSummary().fireRate, 2.0f);
    EXPECT_FLOAT_EQ(weapons.getSummary().totalFireRate, 6.0f);
}

TEST(WeaponsTest, CategoryFollowsMiningThenSalvagingThenRepair)
{
    Weapon laser = gun(0.5f, 4.0f);
    laser.shot.shot->setFloatProperty(Shot::MiningRefinedEfficiency, 0.5f);
    Beam beam;
    beam.setFloatProperty(Shot::Damage, 1.0f);
    Weapon beamGun = gun(1.0f);
    beamGun.shot.setBeam(beam);

    cp::Weapons weapons(nullptr);
    weapons.addWeapon(laser);
    weapons.addWeapon(gun(0.25f));
    const auto& s = weapons.getSummary();
    EXPECT_EQ(s.category, WeaponCategory::Mining);
    EXPECT_TRUE(s.hasArmed);
    EXPECT_TRUE(s.hasUnarmed);
    // Weights 2 and 4 shots a second.
    EXPECT_FLOAT_EQ(s.miningRefinedEfficiency, 0.5f * 2.0f / 6.0f);

    const struct
    {
        uint32_t property;
        WeaponCategory category;
    } cases[] = {
        {Shot::MiningMetalRawEfficiency, WeaponCategory::Salvaging},
        {Shot::ShieldRepair, WeaponCategory::Heal},
        {Shot::Damage, WeaponCategory::Armed},
    };
    for (const auto& c : cases)
    {
        cp::Weapons one(nullptr);
        Weapon weapon = gun(1.0f);
        weapon.shot.shot->setFloatProperty(c.property, 1.0f);
        one.addWeapon(weapon);
        EXPECT_EQ(one.getSummary().category, c.category) << c.property;
    }

    cp::Weapons beams(nullptr);
    beams.addWeapon(beamGun);
    EXPECT_EQ(beams.getSummary().shotSpeed, infinity);
}

TEST(WeaponsTest, StandardCoolingFigures)
{
    cp::Weapons weapons(nullptr);
    weapons.addWeapon(gun(0.2f, 10.0f));
    weapons.setMaxHeat(10.0f);
    weapons.setHeatPerShot(1.0f);
    weapons.setCoolingRate(1.0f);
    const auto& s = weapons.getSummary();
    EXPECT_FLOAT_EQ(s.netHeatRate, 4.0f);
    EXPECT_FLOAT_EQ(s.shootingTime, 2.5f);
    EXPECT_FLOAT_EQ(s.coolingTime, 10.0f);
    EXPECT_EQ(s.shotsUntilOverheat, 13);
    EXPECT_FLOAT_EQ(s.dps, 50.0f * 2.5f / 12.5f);
}

TEST(WeaponsTest, EnergyHeatRateSettersKeepTheNetRate)
{
    cp::Weapons weapons(nullptr);
    weapons.setCoolingType(CoolingType::EnergyPerShot);
    // No fire rate: nothing to divide by, nothing changes.
    weapons.setHeatPerShot(0.5f);
    weapons.setEnergyHeatRate(3.0f);
    EXPECT_EQ(weapons.getHeatPerShot(), 0.5f);

    weapons.addWeapon(gun(0.5f));
    weapons.setCoolingRate(0.25f); // net 1 - 0.25
    weapons.setEnergyHeatRate(3.0f);
    EXPECT_FLOAT_EQ(weapons.getHeatPerShot(), 1.5f);
    EXPECT_FLOAT_EQ(weapons.getSummary().netEnergyHeatRate, 0.75f);
    weapons.setNetEnergyHeatRate(1.0f);
    EXPECT_FLOAT_EQ(weapons.getCoolingRate(), 2.0f);

    weapons.setCoolingType(CoolingType::Standard);
    weapons.setNetEnergyHeatRate(5.0f);
    EXPECT_FLOAT_EQ(weapons.getCoolingRate(), 2.0f);
}

TEST(WeaponsTest, ClearingKeepsTheSummaryUntilItIsRecomputed)
{
    cp::Weapons weapons(nullptr);
    weapons.addWeapon(gun(0.5f));
    weapons.addMuzzlePosition(glm::vec3(1.0f));
    weapons.clearWeapons();
    EXPECT_EQ(weapons.getNumWeapons(), 0u);
    EXPECT_EQ(weapons.getNumFirePoints(), 0u);
    EXPECT_EQ(weapons.getFirePoint(3), glm::vec3(0.0f)); // nothing to fire from
    EXPECT_EQ(weapons.getSummary().category, WeaponCategory::Armed);
    weapons.updateSummary();
    EXPECT_EQ(weapons.getSummary().category, WeaponCategory::None);
}

TEST(WeaponsTest, CategoryTexts)
{
    std::ostringstream text;
    text << WeaponCategory::Heal << " " << WeaponCategory(7);
    EXPECT_EQ(text.str(), "Heal <Unknown>");
}

cp::Weapons filled()
{
    cp::Weapons weapons(nullptr);
    Weapon first = gun(0.5f, 7.0f);
    first.name = "Cannon";
    first.localPosition = glm::vec3(1.0f, 2.0f, 3.0f);
    weapons.addWeapon(first);
    Weapon second = gun(0.25f);
    Beam beam;
    beam.length = 30.0f;
    second.shot.setBeam(beam);
    weapons.addWeapon(second);
    weapons.setMaxHeat(20.0f);
    weapons.setHeatPerShot(2.0f);
    weapons.setCoolingRate(3.0f);
    weapons.setCoolingType(CoolingType::BatteryCharge);
    weapons.setHeat(4.0f);
    weapons.setFlavorText("hot");
    weapons.addDescription("Range", "1 km");
    weapons.addMuzzlePosition(glm::vec3(0.0f, 1.0f, 0.0f));
    return weapons;
}

void expectFilled(cp::Weapons& read)
{
    ASSERT_EQ(read.getNumWeapons(), 2u);
    EXPECT_EQ(read.getWeapon(0)->owner, &read);
    EXPECT_EQ(read.getWeapon(1)->owner, &read);
    EXPECT_EQ(read.getWeapon(0)->name, "Cannon");
    EXPECT_EQ(read.getWeapon(0)->localPosition, glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(read.getWeapon(1)->shot.beam, nullptr);
    EXPECT_EQ(read.getWeapon(1)->shot.beam->length, 30.0f);
    EXPECT_EQ(read.getMaxHeat(), 20.0f);
    EXPECT_EQ(read.getHeat(), 4.0f);
    EXPECT_EQ(read.getCoolingType(), CoolingType::BatteryCharge);
    EXPECT_EQ(read.getFlavorText(), "hot");
    ASSERT_EQ(read.getDescriptions().size(), 1u);
    EXPECT_EQ(read.getDescriptions()[0].second, "1 km");
    ASSERT_EQ(read.getMuzzlePositions().size(), 1u);
    EXPECT_FLOAT_EQ(read.getSummary().totalFireRate, 6.0f);
    EXPECT_FLOAT_EQ(read.getSummary().damage, 7.0f);
}

TEST(WeaponsTest, StreamFormRoundTripsAndRefusesFalseCounts)
{
    const cp::Weapons weapons = filled();
    DataStream stream;
    weapons.serialize(stream);
    cp::Weapons read(nullptr);
    read.deserialize(stream);
    expectFilled(read);

    // A count of weapons that the remaining bytes cannot hold.
    DataStream lying;
    cp::Weapons(nullptr).serialize(lying);
    DataStream forged(lying);
    const size_t weaponCountAt = forged.size() - 8;
    uint32_t huge = 100000000;
    std::memcpy(static_cast<uint8_t*>(forged.data()) + weaponCountAt, &huge, 4);
    EXPECT_THROW(cp::Weapons(nullptr).deserialize(forged), std::runtime_error);

    DataStream update;
    cp::Weapons hot(nullptr);
    hot.setHeat(std::numeric_limits<float>::quiet_NaN());
    hot.writeUpdate(update);
    EXPECT_THROW(read.readUpdate(update), std::runtime_error);
}

TEST(WeaponsTest, TableFormRoundTripsAndMissingColumnsGiveTheirFallbacks)
{
    DataBase database;
    DataTable& entities = *database.createTable("entities");
    const DataRow row = entities.newRow();
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");

    filled().toDataTable(entities, row, id);
    ASSERT_NE(database.findTable("502_01234567-89ab-cdef-0123-456789abcdef_Weapons_weapons"), nullptr);
    cp::Weapons read(nullptr);
    read.addMuzzlePosition(glm::vec3(5.0f));
    read.fromDataTable(entities, row, id);
    expectFilled(read);

    const ut::uuid other(7, 7);
    DataTable& bare = *database.createTable("502_" + other.toString() + "_Weapons");
    bare.newRow().set<int>("descriptions", 1000000);
    cp::Weapons old(nullptr);
    EXPECT_EQ(old.getMaxHeat(), 0.0f);
    old.fromDataTable(entities, row, other);
    EXPECT_EQ(old.getMaxHeat(), 10.0f);
    EXPECT_FLOAT_EQ(old.getHeatPerShot(), 0.1f);
    EXPECT_EQ(old.getCoolingRate(), 1.0f);
    EXPECT_LE(old.getDescriptions().size(), 2u);
}

TEST(WeaponsTest, SceneUpdatesItEveryFrameAndInTheWeakUpdate)
{
    test::ArmedEntity armed;
    EXPECT_EQ(armed.scene.updated.count(armed.weapons), 1u);
    EXPECT_TRUE(armed.weapons->updatesInWeakUpdate());
}

TEST(WeaponsTest, CloneOwnsItsRecordsAndHearsNoReceivers)
{
    test::ArmedEntity armed;
    armed.weapons->addWeapon(gun(0.5f));
    const std::unique_ptr<cp::Weapons> copy(armed.weapons->clone());
    ASSERT_EQ(copy->getNumWeapons(), 1u);
    EXPECT_EQ(copy->getWeapon(0)->owner, copy.get());
    EXPECT_EQ(copy->getHolder(), &armed.holder);
    copy->setFiring(true);
    EXPECT_TRUE(armed.log.events.empty());
}

} // namespace
