#include "common/components/combat/weapons.h"

#include "tests/common/components/markrecorder.h"
#include "tests/common/components/weaponsfixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <set>

namespace
{

using test::ArmedEntity;
using test::gun;

// The muzzle or shot position each shot left from, in the weapons frame.
std::vector<glm::vec3> origins(const ArmedEntity& armed, size_t from)
{
    std::vector<glm::vec3> result;
    for (size_t i = from; i < armed.scene.shots.size(); ++i)
        result.push_back(armed.scene.shots[i]->position);
    return result;
}

TEST(WeaponsFiringTest, OwedFiringsCarryOverSoTheAverageRateIsExact)
{
    ArmedEntity armed;
    armed.weapons->addWeapon(gun(0.25f));
    armed.weapons->setMaxHeat(1000.0f);
    armed.weapons->setFiring(true);
    armed.weapons->update(0.5f);
    EXPECT_EQ(armed.shotsFired(), 1u);
    EXPECT_FLOAT_EQ(armed.weapons->getFireTimer(), -0.25f);
    for (int frame = 0; frame < 3; ++frame)
    {
        const size_t before = armed.shotsFired();
        armed.weapons->update(0.5f);
        EXPECT_EQ(armed.shotsFired() - before, 2u);
        EXPECT_FLOAT_EQ(armed.weapons->getFireTimer(), -0.25f);
    }
    EXPECT_EQ(armed.log.events.front(), "start");
    EXPECT_EQ(armed.log.events.size(), 8u);
}

TEST(WeaponsFiringTest, StandardCoolingOverheatsAndRecovers)
{
    test::MarkRecorder marks;
    ArmedEntity armed;
    armed.weapons->addWeapon(gun(0.5f));
    armed.weapons->setMaxHeat(10.0f);
    armed.weapons->setHeatPerShot(1.0f);
    armed.weapons->setCoolingRate(1.0f);
    armed.weapons->setFiring(true);
    armed.weapons->setHeat(10.5f);
    armed.weapons->update(0.5f);
    EXPECT_TRUE(armed.weapons->isOverheated());
    EXPECT_EQ(armed.shotsFired(), 0u);
    EXPECT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(armed.log.events, std::vector<std::string>{"start"});

    // Cools at 1 a second from 10: the heat step finds 1.5 after 9 s.
    float passed = 0.5f;
    while (armed.shotsFired() == 0)
    {
        ASSERT_LT(passed, 10.0f);
        armed.weapons->update(0.5f);
        passed += 0.5f;
    }
    EXPECT_FALSE(armed.weapons->isOverheated());
    EXPECT_FLOAT_EQ(passed, 9.5f);
    EXPECT_EQ(marks.marks.size(), 2u);
}

TEST(WeaponsFiringTest, BatteryChargeScalesDamageAndReportsEmptyAndUsable)
{
    ArmedEntity armed;
    armed.weapons->addWeapon(gun(1.0f));
    armed.weapons->setCoolingType(CoolingType::BatteryCharge);
    armed.weapons->setMaxHeat(100.0f);
    armed.weapons->setHeatPerShot(10.0f);
    armed.weapons->setCoolingRate(10.0f);

    const struct
    {
        float heat;
        float factor;
    } cases[] = {{10.0f, 0.55f}, {30.0f, 1.0f}, {0.0f, 0.25f}};
    for (const auto& c : cases)
    {
        armed.weapons->setHeat(c.heat);
        EXPECT_FLOAT_EQ(armed.weapons->getDamageFactor(), c.factor) << c.heat;
    }

    // No supply yet: the charge only falls. One shot at factor 0.55 empties it.
    armed.weapons->setHeat(10.0f);
    armed.weapons->setFiring(true);
    armed.weapons->update(0.1f);
    ASSERT_EQ(armed.shotsFired(), 1u);
    EXPECT_FLOAT_EQ(armed.scene.shots[0]->getPropertyValue(Shot::Damage), 5.5f);
    EXPECT_EQ(armed.weapons->getHeat(), 0.0f);
    armed.weapons->update(0.1f);
    EXPECT_TRUE(armed.weapons->isOverheated());
    EXPECT_FALSE(armed.weapons->canFire());

    // Full supply recharges 10 a second; usable again at 30.
    armed.weapons->setEnergyFactor(1.0f);
    int frames = 0;
    while (armed.weapons->isOverheated())
    {
        ASSERT_LT(++frames, 10);
        armed.weapons->update(1.0f);
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(armed.log.events, (std::vector<std::string>{"start", "shot", "stop", "start", "shot"}));
    EXPECT_FLOAT_EQ(armed.weapons->getHeat(), 30.0f);
    EXPECT_DOUBLE_EQ(armed.weapons->getRequiredEnergy(), 10.0 * 1000000.0);
}

TEST(WeaponsFiringTest, EnergyPerShotWithoutEnergyNeverFires)
{
    ArmedEntity armed;
    armed.holder.energy = false;
    armed.weapons->addWeapon(gun(0.1f));
    armed.weapons->setCoolingType(CoolingType::EnergyPerShot);
    armed.weapons->setHeatPerShot(1.0f);
    armed.weapons->setFiring(true);
    for (int frame = 0; frame < 5; ++frame)
        armed.weapons->update(0.5f);
    EXPECT_EQ(armed.shotsFired(), 0u);
    EXPECT_TRUE(armed.holder.consumed.empty());

    // With energy each firing adds its heat and draws for the new load.
    ArmedEntity powered;
    powered.weapons->addWeapon(gun(0.1f));
    powered.weapons->setCoolingType(CoolingType::EnergyPerShot);
    powered.weapons->setHeatPerShot(1.0f);
    powered.weapons->setFiring(true);
    powered.weapons->update(0.05f);
    EXPECT_EQ(powered.shotsFired(), 1u);
    EXPECT_EQ(powered.weapons->getHeat(), 1.0f);
    ASSERT_EQ(powered.holder.consumed.size(), 1u);
    EXPECT_DOUBLE_EQ(powered.holder.consumed[0], 2.0 * 1000000.0);
}

TEST(WeaponsFiringTest, AlternatingWeaponsAndMuzzlesFollowOneCounter)
{
    ArmedEntity armed;
    for (float x : {10.0f, 20.0f, 30.0f})
    {
        Weapon weapon = gun(1.0f);
        weapon.localPosition = glm::vec3(x, 0.0f, 0.0f);
        armed.weapons->addWeapon(weapon);
    }
    armed.weapons->addMuzzlePosition(glm::vec3(0.0f, 1.0f, 0.0f));
    armed.weapons->addMuzzlePosition(glm::vec3(0.0f, 2.0f, 0.0f));
    armed.weapons->setMaxHeat(1000.0f);
    armed.weapons->setFiring(true);
    for (int frame = 0; frame < 4; ++frame)
        armed.weapons->update(1.0f / 3.0f);
    const std::vector<glm::vec3> expected = {{20, 2, 0}, {30, 1, 0}, {10, 2, 0}, {20, 1, 0}};
    EXPECT_EQ(origins(armed, 0), expected);
}

TEST(WeaponsFiringTest, SimultaneousFiringDealsMuzzlesWithoutRepetition)
{
    const struct
    {
        int weapons;
        int muzzles;
    } cases[] = {{3, 5}, {5, 3}};
    for (const auto& c : cases)
    {
        ArmedEntity armed;
        for (int i = 0; i < c.weapons; ++i)
            armed.weapons->addWeapon(gun(1.0f));
        for (int i = 0; i < c.muzzles; ++i)
            armed.weapons->addMuzzlePosition(glm::vec3(float(i), 0.0f, 0.0f));
        armed.weapons->setSimultaneousShooting(true);
        armed.weapons->setMaxHeat(1000.0f);
        armed.weapons->setFiring(true);
        for (int firing = 0; firing < 20; ++firing)
        {
            const size_t before = armed.shotsFired();
            armed.weapons->update(1.0f);
            const auto from = origins(armed, before);
            ASSERT_EQ(from.size(), size_t(c.weapons));
            std::set<float> dealt;
            for (int i = 0; i < std::min(c.weapons, c.muzzles); ++i)
                dealt.insert(from[size_t(i)].x);
            EXPECT_EQ(dealt.size(), size_t(std::min(c.weapons, c.muzzles)));
        }
    }
}

TEST(WeaponsFiringTest, AZeroFireDelayFiresOnceAFrameInsteadOfHanging)
{
    for (const float delay : {0.0f, -0.5f})
    {
        ArmedEntity armed;
        armed.weapons->addWeapon(gun(delay));
        armed.weapons->setMaxHeat(1000.0f);
        armed.weapons->setFiring(true);
        armed.weapons->update(0.5f);
        armed.weapons->update(0.5f);
        EXPECT_EQ(armed.shotsFired(), 2u) << delay;
    }
}

TEST(WeaponsFiringTest, ATinyFireDelayFiresABoundedNumberOfTimesPerFrame)
{
    struct Case
    {
        float fireDelay;
        float longFrame;
        float frame;
        size_t maxPerFrame;
    };
    const Case cases[] = {
        // The delay vanishes beside the timer: it stops growing at once.
        {1e-30f, 0.05f, 0.05f, 1},
        // A long frame leaves a large debt; the next short frame pays at most
        // ceil(dt / interval) + 1 of it.
        {1e-7f, 1.0f, 1e-5f, 102},
    };
    for (const Case& c : cases)
    {
        ArmedEntity armed;
        armed.weapons->addWeapon(gun(c.fireDelay));
        armed.weapons->setMaxHeat(1e30f);
        armed.weapons->setFiring(true);
        armed.weapons->update(c.longFrame);
        for (int frame = 0; frame < 3; ++frame)
        {
            const size_t before = armed.shotsFired();
            armed.weapons->update(c.frame);
            EXPECT_GE(armed.shotsFired() - before, 1u) << c.fireDelay;
            EXPECT_LE(armed.shotsFired() - before, c.maxPerFrame) << c.fireDelay;
        }
    }
}

TEST(WeaponsFiringTest, WithoutAHolderNothingFires)
{
    ArmedEntity armed;
    armed.weapons->setHolder(nullptr);
    armed.weapons->addWeapon(gun(0.5f));
    armed.weapons->setFiring(true);
    armed.weapons->update(1.0f);
    EXPECT_EQ(armed.shotsFired(), 0u);
}

TEST(WeaponsFiringTest, AFiringCreatesItsShotsWithTheHoldersValues)
{
    ArmedEntity armed;
    armed.holder.velocity = glm::dvec3(0.0, 0.0, 300.0);
    Weapon weapon = gun(1.0f, 40.0f);
    weapon.shots = 3;
    weapon.recoil = 2.0f;
    weapon.shot.shot->setIntProperty(Shot::BlockPenetration, 2);
    weapon.shot.projectile->velocity = 100.0f;
    armed.weapons->addWeapon(weapon);
    armed.weapons->setMaxHeat(1000.0f);
    armed.weapons->setFiring(true);
    armed.weapons->update(0.1f);
    ASSERT_EQ(armed.shotsFired(), 3u);
    for (const auto& shot : armed.scene.shots)
    {
        auto& projectile = static_cast<Projectile&>(*shot);
        EXPECT_FLOAT_EQ(projectile.getPropertyValue(Shot::Damage), 10.0f);
        EXPECT_FLOAT_EQ(projectile.getPropertyValue(Shot::Recoil), 2.0f);
        EXPECT_FLOAT_EQ(projectile.velocity, 200.0f) << "capped at twice its own";
        EXPECT_EQ(projectile.direction, glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(projectile.craft, armed.holder.shooter);
        EXPECT_EQ(projectile.faction, 3);
    }
    ASSERT_EQ(armed.holder.rays.size(), 1u);
    EXPECT_EQ(armed.holder.rays[0].origin, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(armed.holder.rays[0].direction, glm::vec3(0.0f, 0.0f, 100.0f));

    // A blocked line of fire is a miss that still counts.
    armed.holder.lineOfFireFree = false;
    armed.weapons->update(1.0f);
    armed.weapons->update(1.0f);
    EXPECT_EQ(armed.holder.rays.size(), 2u);
    EXPECT_EQ(armed.shotsFired(), 3u);
    EXPECT_EQ(armed.weapons->getNextWeapon(), 2);
}

TEST(WeaponsFiringTest, FireNotificationsMarkOnlyWhenPiloted)
{
    test::MarkRecorder marks;
    ArmedEntity armed;
    armed.weapons->setFiring(true);
    armed.weapons->setFiring(true);
    EXPECT_TRUE(marks.marks.empty());
    armed.holder.pilot = true;
    armed.weapons->setFiring(false);
    EXPECT_EQ(armed.log.events, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(marks.marks.size(), 1u);
}

} // namespace
