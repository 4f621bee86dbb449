#include "common/entity/componenttype.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The type table written out independently, range by range: first number,
// first slot, names in number order.
struct Range
{
    int first;
    int slot;
    std::vector<std::string> names;
};

const std::vector<Range> ranges = {
    {1, 0, {"EntityType", "Position", "Plan", "Asleep", "BoundingSphere", "BoundingBox", "Velocity", "Physics",
            "Owner", "Scripts", "ScriptCallback", "Children", "Intersection", "BspTree", "Obsolete_Collaboration",
            "DeletionTimer", "SimpleScriptValues"}},
    {200, 17, {"CargoBay", "Name", "Crew", "Durability", "PlanMaxDurability", "Title", "Turrets", "ControlUnit",
               "ShipSystem", "DockingPositions", "DirectFlightPhysics", "Mothership", "ShipAI", "Hangar", "FighterAI",
               "FighterController", "StatsBonuses", "CrewPayday", "InteractionText", "TurretAI", "TurretController",
               "Rotator"}},
    {21000, 39, {"DamageContributors"}},
    {222, 40, {"DamageMultiplier", "FighterDodge", "DockingPartner", "LootAttractor", "TurretBases", "Transporter",
               "Boarding", "Academy", "CloningPods"}},
    {300, 49, {"EnergySystem", "Shield", "LifeSupport", "Engine", "Thrusters", "HyperspaceEngine", "Radar", "Scanners",
               "StructuralIntegrity", "Gyros", "FlightAssist"}},
    {400, 60, {"MineableMaterial"}},
    {450, 61, {"LootPhysics", "CargoLoot", "Obsolete_Colorloot", "MoneyLoot", "ResourceLoot", "TurretLoot",
               "SystemUpgradeLoot", "CrewLoot"}},
    {500, 69, {"Turret", "LocalPositioner", "Weapons", "ParentEntity", "RecoilApplyer", "TorpedoAI", "Torpedo",
               "ShotIntersection", "TorpedoLauncher"}},
    {509, 88, {"TorpedoMeshBuilder"}},
    {510, 78, {"Fighter"}},
    {600, 79, {"WormHole"}},
    {10000, 80, {"PlanMesh", "TurretMesh", "ShieldMesh", "WeaponMesh", "HangarDoorMesh", "AmbientLightCache",
                 "RemovedBlocksMesh", "CustomMesh"}},
    {10200, 89, {"LootCollectionSound", "WeaponSound", "EngineSound", "ShieldAmbientSound", "PlacementSounds",
                 "BeamHitSound"}},
    {10300, 95, {"BlockExplosions", "TurretExplosions", "PlanSparks", "LootParticles", "WeaponFireGlow"}},
    {10500, 100, {"Rotation", "FlickerLights", "ShadowMap", "EffectNotifier", "InstancingNotifier",
                  "InertiaDampenerBrightness", "ShipNameTexture"}},
    {10700, 107, {"ScannerData"}},
    {11000, 108, {"ClientNotifier", "ScriptUI", "Tooltip", "Icon"}},
    {20000, 80, {"CraftDecay", "WreckageCreator", "DroneDeleter", "EntityTransferrer", "UnhappyCrewRemover",
                 "LootCollector", "DestroyedItemReturner", "CrewBehaviour", "DeathLocationMarker", "CrewEjector",
                 "TorpedoImpact"}},
    {20100, 91, {"ShipInfoUpdater", "FactionNotifier", "PlayerNotifier", "HitFeedbackSender"}},
    {20500, 95, {"MoneyDropper", "ResourceDropper", "Obsolete_ColorDropper", "TurretDropper", "CargoDropper",
                 "SystemUpgradeDropper"}},
    {20600, 101, {"Loot"}},
    {30000, 134, {"DummyComponent0", "DummyComponent1", "DummyComponent2", "DummyComponent3", "DummyComponent4",
                  "DummyComponent5"}},
};

TEST(ComponentTypes, EveryNumberHasTheSlotAndNameOfItsRange)
{
    std::size_t count = 0;
    for (const Range& range : ranges)
    {
        for (std::size_t i = 0; i < range.names.size(); ++i)
        {
            const int type = range.first + static_cast<int>(i);
            EXPECT_EQ(TypeToSlot(type), range.slot + static_cast<int>(i)) << type;
            EXPECT_EQ(TypeToName(type), range.names[i]) << type;
            ++count;
        }
    }
    EXPECT_EQ(count, 140u);
    EXPECT_EQ(componentTypeTable.size(), 140u);
}

TEST(ComponentTypes, SharedSlotsOfTheTwoProgramsPairUp)
{
    const std::pair<int, int> pairs[] = {{509, 20008}, {10000, 20000}, {10501, 20600}, {10001, 20001}};
    for (const auto& [client, server] : pairs)
        EXPECT_EQ(TypeToSlot(client), TypeToSlot(server)) << client << " " << server;
    EXPECT_EQ(TypeToSlot(10502), 102);
    EXPECT_EQ(TypeToSlot(15), 14);
    EXPECT_EQ(TypeToSlot(30005), 139);
}

TEST(ComponentTypes, NumbersOutsideTheTableHaveNoSlotAndNoName)
{
    for (const int type : {0, 18, 10507, 30006, -1, 199})
    {
        try
        {
            TypeToSlot(type);
            ADD_FAILURE() << type;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "TypeToSlot: Slot for type " + std::to_string(type) + " not found");
        }
        EXPECT_EQ(TypeToName(type), "") << type;
    }
}

TEST(ComponentTypes, StreamsWriteTheName)
{
    std::ostringstream text;
    text << cp::Type::BoundingSphere << "|" << cp::Type::Obsolete_Colorloot << "|" << static_cast<cp::Type>(18);
    EXPECT_EQ(text.str(), "BoundingSphere|Obsolete_Colorloot|");
}

} // namespace
