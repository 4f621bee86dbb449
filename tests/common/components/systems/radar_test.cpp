#include "common/components/systems/radar.h"

#include "common/components/systems/scanners.h"
#include "common/entity/entity.h"
#include "common/entity/statsbonuses.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr int radarReach = 0;
constexpr int secondaryRadarReach = 1;
constexpr int scannerRange = 2;
constexpr int materialScanRange = 3;

TEST(RadarTest, WithoutStatsBonusesOnlyTheBaseReachIsKnown)
{
    Entity entity;
    auto* radar = static_cast<cp::Radar*>(entity.addComponent(cp::Radar::Type));
    entity.initialize();
    EXPECT_EQ(radar->getRadarReach(false), 14.0f);
    EXPECT_EQ(radar->getRadarReach(true), 0.0f);
    EXPECT_EQ(radar->getSecondaryReach(), 0.0f);
}

TEST(RadarTest, BonusesSetTheReachesAtSetUpAndOnEveryChange)
{
    Entity entity;
    auto* bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
    auto* radar = static_cast<cp::Radar*>(entity.addComponent(cp::Radar::Type));
    // Set before the radar registers: only the announcement of the set-up reaches it.
    bonuses->addBaseMultiplier(radarReach, nullptr, 1.0f);
    entity.initialize();
    EXPECT_FLOAT_EQ(radar->getRadarReach(true), 28.0f);
    EXPECT_EQ(radar->getSecondaryReach(), 0.0f);

    bonuses->addAbsoluteBias(secondaryRadarReach, nullptr, 5.0f);
    EXPECT_FLOAT_EQ(radar->getSecondaryReach(), 5.0f);
    EXPECT_EQ(radar->getRadarReach(false), 14.0f);

    // A negative result of either stat reads as 0.
    bonuses->addAbsoluteBias(radarReach, nullptr, -100.0f);
    bonuses->addAbsoluteBias(secondaryRadarReach, nullptr, -10.0f);
    EXPECT_EQ(radar->getRadarReach(true), 0.0f);
    EXPECT_EQ(radar->getSecondaryReach(), 0.0f);
}

TEST(RadarTest, CloneKeepsTheReachesAndHearsNoBonuses)
{
    Entity entity;
    auto* bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
    auto* radar = static_cast<cp::Radar*>(entity.addComponent(cp::Radar::Type));
    entity.initialize();
    bonuses->addAbsoluteBias(radarReach, nullptr, 6.0f);
    bonuses->addAbsoluteBias(secondaryRadarReach, nullptr, 3.0f);

    const std::unique_ptr<cp::Radar> copy(radar->clone());
    bonuses->addAbsoluteBias(radarReach, nullptr, 100.0f);
    EXPECT_FLOAT_EQ(copy->getRadarReach(true), 20.0f);
    EXPECT_FLOAT_EQ(copy->getSecondaryReach(), 3.0f);
    EXPECT_FLOAT_EQ(radar->getRadarReach(true), 120.0f);
}

struct ScanRanges
{
    float turret, hull, hullWeakness, shield, shieldResistance, cargo, boarding, material;
};

ScanRanges rangesOf(const cp::Scanners& scanners)
{
    return {scanners.getTurretScanRange(),  scanners.getHullScanRange(),
            scanners.getHullWeaknessScanRange(), scanners.getShieldScanRange(),
            scanners.getShieldResistanceScanRange(), scanners.getCargoScanRange(),
            scanners.getBoardingScanRange(), scanners.getMaterialScanRange()};
}

void expectRanges(const ScanRanges& actual, const ScanRanges& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.turret, expected.turret) << what;
    EXPECT_FLOAT_EQ(actual.hull, expected.hull) << what;
    EXPECT_FLOAT_EQ(actual.hullWeakness, expected.hullWeakness) << what;
    EXPECT_FLOAT_EQ(actual.shield, expected.shield) << what;
    EXPECT_FLOAT_EQ(actual.shieldResistance, expected.shieldResistance) << what;
    EXPECT_FLOAT_EQ(actual.cargo, expected.cargo) << what;
    EXPECT_FLOAT_EQ(actual.boarding, expected.boarding) << what;
    EXPECT_FLOAT_EQ(actual.material, expected.material) << what;
}

TEST(ScannersTest, RangesFollowTheBonusesOnEveryCall)
{
    Entity bare;
    auto* alone = static_cast<cp::Scanners*>(bare.addComponent(cp::Scanners::Type));
    expectRanges(rangesOf(*alone), {1000, 500, 500, 500, 500, 50, 0, 0}, "without stat bonuses");

    Entity entity;
    auto* bonuses = static_cast<cp::StatsBonuses*>(entity.addComponent(cp::StatsBonuses::Type));
    auto* scanners = static_cast<cp::Scanners*>(entity.addComponent(cp::Scanners::Type));
    entity.initialize();
    expectRanges(rangesOf(*scanners), {1000, 500, 500, 500, 500, 50, 50, 0}, "no bonus set");

    bonuses->addBaseMultiplier(scannerRange, nullptr, 1.0f);
    bonuses->addAbsoluteBias(materialScanRange, nullptr, 7.0f);
    expectRanges(rangesOf(*scanners), {2000, 1000, 1000, 1000, 1000, 100, 100, 7}, "doubled");

    // Not clamped.
    bonuses->addAbsoluteBias(scannerRange, nullptr, -2000.0f);
    EXPECT_FLOAT_EQ(scanners->getCargoScanRange(), -1900.0f);
    EXPECT_FLOAT_EQ(scanners->getMaterialScanRange(), 7.0f);
}

} // namespace
