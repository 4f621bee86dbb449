#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace cp
{

// The component type numbers. Saves, messages and scripts name components by
// these numbers; the enumerator names are also the script enumeration
// "ComponentType".
enum class Type : int32_t
{
    EntityType = 1,
    Position = 2,
    Plan = 3,
    Asleep = 4,
    BoundingSphere = 5,
    BoundingBox = 6,
    Velocity = 7,
    Physics = 8,
    Owner = 9,
    Scripts = 10,
    ScriptCallback = 11,
    Children = 12,
    Intersection = 13,
    BspTree = 14,
    Obsolete_Collaboration = 15,
    DeletionTimer = 16,
    SimpleScriptValues = 17,
    CargoBay = 200,
    Name = 201,
    Crew = 202,
    Durability = 203,
    PlanMaxDurability = 204,
    Title = 205,
    Turrets = 206,
    ControlUnit = 207,
    ShipSystem = 208,
    DockingPositions = 209,
    DirectFlightPhysics = 210,
    Mothership = 211,
    ShipAI = 212,
    Hangar = 213,
    FighterAI = 214,
    FighterController = 215,
    StatsBonuses = 216,
    CrewPayday = 217,
    InteractionText = 218,
    TurretAI = 219,
    TurretController = 220,
    Rotator = 221,
    DamageMultiplier = 222,
    FighterDodge = 223,
    DockingPartner = 224,
    LootAttractor = 225,
    TurretBases = 226,
    Transporter = 227,
    Boarding = 228,
    Academy = 229,
    CloningPods = 230,
    EnergySystem = 300,
    Shield = 301,
    LifeSupport = 302,
    Engine = 303,
    Thrusters = 304,
    HyperspaceEngine = 305,
    Radar = 306,
    Scanners = 307,
    StructuralIntegrity = 308,
    Gyros = 309,
    FlightAssist = 310,
    MineableMaterial = 400,
    LootPhysics = 450,
    CargoLoot = 451,
    Obsolete_Colorloot = 452,
    MoneyLoot = 453,
    ResourceLoot = 454,
    TurretLoot = 455,
    SystemUpgradeLoot = 456,
    CrewLoot = 457,
    Turret = 500,
    LocalPositioner = 501,
    Weapons = 502,
    ParentEntity = 503,
    RecoilApplyer = 504,
    TorpedoAI = 505,
    Torpedo = 506,
    ShotIntersection = 507,
    TorpedoLauncher = 508,
    TorpedoMeshBuilder = 509,
    Fighter = 510,
    WormHole = 600,
    PlanMesh = 10000,
    TurretMesh = 10001,
    ShieldMesh = 10002,
    WeaponMesh = 10003,
    HangarDoorMesh = 10004,
    AmbientLightCache = 10005,
    RemovedBlocksMesh = 10006,
    CustomMesh = 10007,
    LootCollectionSound = 10200,
    WeaponSound = 10201,
    EngineSound = 10202,
    ShieldAmbientSound = 10203,
    PlacementSounds = 10204,
    BeamHitSound = 10205,
    BlockExplosions = 10300,
    TurretExplosions = 10301,
    PlanSparks = 10302,
    LootParticles = 10303,
    WeaponFireGlow = 10304,
    Rotation = 10500,
    FlickerLights = 10501,
    ShadowMap = 10502,
    EffectNotifier = 10503,
    InstancingNotifier = 10504,
    InertiaDampenerBrightness = 10505,
    ShipNameTexture = 10506,
    ScannerData = 10700,
    ClientNotifier = 11000,
    ScriptUI = 11001,
    Tooltip = 11002,
    Icon = 11003,
    CraftDecay = 20000,
    WreckageCreator = 20001,
    DroneDeleter = 20002,
    EntityTransferrer = 20003,
    UnhappyCrewRemover = 20004,
    LootCollector = 20005,
    DestroyedItemReturner = 20006,
    CrewBehaviour = 20007,
    DeathLocationMarker = 20008,
    CrewEjector = 20009,
    TorpedoImpact = 20010,
    ShipInfoUpdater = 20100,
    FactionNotifier = 20101,
    PlayerNotifier = 20102,
    HitFeedbackSender = 20103,
    MoneyDropper = 20500,
    ResourceDropper = 20501,
    Obsolete_ColorDropper = 20502,
    TurretDropper = 20503,
    CargoDropper = 20504,
    SystemUpgradeDropper = 20505,
    Loot = 20600,
    DamageContributors = 21000,
    DummyComponent0 = 30000,
    DummyComponent1 = 30001,
    DummyComponent2 = 30002,
    DummyComponent3 = 30003,
    DummyComponent4 = 30004,
    DummyComponent5 = 30005
};

// Writes the type's name (empty for a number outside the table).
std::ostream& operator<<(std::ostream& stream, Type type);

} // namespace cp

// Which factory makes the component of a type number: the shared one, only
// each program's own (a program-specific class for a shared number), only the
// client's, only the server's, or none at all (obsolete numbers, dummies).
enum class ComponentCreator : uint8_t
{
    shared,
    programs,
    client,
    server,
    none,
};

// One row of the component type table.
struct ComponentTypeInfo
{
    int32_t type;
    const char* name;
    int32_t slot;
    ComponentCreator creator;
};

// Every component type, ascending by number. Client-only and server-only types
// share slots 80-101; slots 112-133 are unused.
inline constexpr std::array<ComponentTypeInfo, 140> componentTypeTable = {{
    {1, "EntityType", 0, ComponentCreator::shared},
    {2, "Position", 1, ComponentCreator::shared},
    {3, "Plan", 2, ComponentCreator::shared},
    {4, "Asleep", 3, ComponentCreator::shared},
    {5, "BoundingSphere", 4, ComponentCreator::shared},
    {6, "BoundingBox", 5, ComponentCreator::shared},
    {7, "Velocity", 6, ComponentCreator::shared},
    {8, "Physics", 7, ComponentCreator::shared},
    {9, "Owner", 8, ComponentCreator::shared},
    {10, "Scripts", 9, ComponentCreator::programs},
    {11, "ScriptCallback", 10, ComponentCreator::shared},
    {12, "Children", 11, ComponentCreator::shared},
    {13, "Intersection", 12, ComponentCreator::shared},
    {14, "BspTree", 13, ComponentCreator::shared},
    {15, "Obsolete_Collaboration", 14, ComponentCreator::none},
    {16, "DeletionTimer", 15, ComponentCreator::shared},
    {17, "SimpleScriptValues", 16, ComponentCreator::shared},
    {200, "CargoBay", 17, ComponentCreator::shared},
    {201, "Name", 18, ComponentCreator::shared},
    {202, "Crew", 19, ComponentCreator::shared},
    {203, "Durability", 20, ComponentCreator::shared},
    {204, "PlanMaxDurability", 21, ComponentCreator::shared},
    {205, "Title", 22, ComponentCreator::shared},
    {206, "Turrets", 23, ComponentCreator::shared},
    {207, "ControlUnit", 24, ComponentCreator::shared},
    {208, "ShipSystem", 25, ComponentCreator::shared},
    {209, "DockingPositions", 26, ComponentCreator::shared},
    {210, "DirectFlightPhysics", 27, ComponentCreator::shared},
    {211, "Mothership", 28, ComponentCreator::shared},
    {212, "ShipAI", 29, ComponentCreator::shared},
    {213, "Hangar", 30, ComponentCreator::shared},
    {214, "FighterAI", 31, ComponentCreator::shared},
    {215, "FighterController", 32, ComponentCreator::programs},
    {216, "StatsBonuses", 33, ComponentCreator::shared},
    {217, "CrewPayday", 34, ComponentCreator::shared},
    {218, "InteractionText", 35, ComponentCreator::shared},
    {219, "TurretAI", 36, ComponentCreator::shared},
    {220, "TurretController", 37, ComponentCreator::shared},
    {221, "Rotator", 38, ComponentCreator::shared},
    {222, "DamageMultiplier", 40, ComponentCreator::shared},
    {223, "FighterDodge", 41, ComponentCreator::shared},
    {224, "DockingPartner", 42, ComponentCreator::shared},
    {225, "LootAttractor", 43, ComponentCreator::shared},
    {226, "TurretBases", 44, ComponentCreator::shared},
    {227, "Transporter", 45, ComponentCreator::shared},
    {228, "Boarding", 46, ComponentCreator::shared},
    {229, "Academy", 47, ComponentCreator::shared},
    {230, "CloningPods", 48, ComponentCreator::shared},
    {300, "EnergySystem", 49, ComponentCreator::shared},
    {301, "Shield", 50, ComponentCreator::shared},
    {302, "LifeSupport", 51, ComponentCreator::shared},
    {303, "Engine", 52, ComponentCreator::shared},
    {304, "Thrusters", 53, ComponentCreator::shared},
    {305, "HyperspaceEngine", 54, ComponentCreator::shared},
    {306, "Radar", 55, ComponentCreator::shared},
    {307, "Scanners", 56, ComponentCreator::shared},
    {308, "StructuralIntegrity", 57, ComponentCreator::shared},
    {309, "Gyros", 58, ComponentCreator::shared},
    {310, "FlightAssist", 59, ComponentCreator::shared},
    {400, "MineableMaterial", 60, ComponentCreator::shared},
    {450, "LootPhysics", 61, ComponentCreator::shared},
    {451, "CargoLoot", 62, ComponentCreator::shared},
    {452, "Obsolete_Colorloot", 63, ComponentCreator::none},
    {453, "MoneyLoot", 64, ComponentCreator::shared},
    {454, "ResourceLoot", 65, ComponentCreator::shared},
    {455, "TurretLoot", 66, ComponentCreator::shared},
    {456, "SystemUpgradeLoot", 67, ComponentCreator::shared},
    {457, "CrewLoot", 68, ComponentCreator::shared},
    {500, "Turret", 69, ComponentCreator::shared},
    {501, "LocalPositioner", 70, ComponentCreator::shared},
    {502, "Weapons", 71, ComponentCreator::shared},
    {503, "ParentEntity", 72, ComponentCreator::shared},
    {504, "RecoilApplyer", 73, ComponentCreator::shared},
    {505, "TorpedoAI", 74, ComponentCreator::shared},
    {506, "Torpedo", 75, ComponentCreator::shared},
    {507, "ShotIntersection", 76, ComponentCreator::shared},
    {508, "TorpedoLauncher", 77, ComponentCreator::shared},
    {509, "TorpedoMeshBuilder", 88, ComponentCreator::client},
    {510, "Fighter", 78, ComponentCreator::shared},
    {600, "WormHole", 79, ComponentCreator::shared},
    {10000, "PlanMesh", 80, ComponentCreator::client},
    {10001, "TurretMesh", 81, ComponentCreator::client},
    {10002, "ShieldMesh", 82, ComponentCreator::client},
    {10003, "WeaponMesh", 83, ComponentCreator::client},
    {10004, "HangarDoorMesh", 84, ComponentCreator::client},
    {10005, "AmbientLightCache", 85, ComponentCreator::client},
    {10006, "RemovedBlocksMesh", 86, ComponentCreator::client},
    {10007, "CustomMesh", 87, ComponentCreator::client},
    {10200, "LootCollectionSound", 89, ComponentCreator::client},
    {10201, "WeaponSound", 90, ComponentCreator::client},
    {10202, "EngineSound", 91, ComponentCreator::client},
    {10203, "ShieldAmbientSound", 92, ComponentCreator::client},
    {10204, "PlacementSounds", 93, ComponentCreator::client},
    {10205, "BeamHitSound", 94, ComponentCreator::client},
    {10300, "BlockExplosions", 95, ComponentCreator::client},
    {10301, "TurretExplosions", 96, ComponentCreator::client},
    {10302, "PlanSparks", 97, ComponentCreator::client},
    {10303, "LootParticles", 98, ComponentCreator::client},
    {10304, "WeaponFireGlow", 99, ComponentCreator::client},
    {10500, "Rotation", 100, ComponentCreator::client},
    {10501, "FlickerLights", 101, ComponentCreator::client},
    {10502, "ShadowMap", 102, ComponentCreator::client},
    {10503, "EffectNotifier", 103, ComponentCreator::client},
    {10504, "InstancingNotifier", 104, ComponentCreator::client},
    {10505, "InertiaDampenerBrightness", 105, ComponentCreator::client},
    {10506, "ShipNameTexture", 106, ComponentCreator::client},
    {10700, "ScannerData", 107, ComponentCreator::client},
    {11000, "ClientNotifier", 108, ComponentCreator::client},
    {11001, "ScriptUI", 109, ComponentCreator::client},
    {11002, "Tooltip", 110, ComponentCreator::client},
    {11003, "Icon", 111, ComponentCreator::client},
    {20000, "CraftDecay", 80, ComponentCreator::server},
    {20001, "WreckageCreator", 81, ComponentCreator::server},
    {20002, "DroneDeleter", 82, ComponentCreator::server},
    {20003, "EntityTransferrer", 83, ComponentCreator::server},
    {20004, "UnhappyCrewRemover", 84, ComponentCreator::server},
    {20005, "LootCollector", 85, ComponentCreator::server},
    {20006, "DestroyedItemReturner", 86, ComponentCreator::server},
    {20007, "CrewBehaviour", 87, ComponentCreator::server},
    {20008, "DeathLocationMarker", 88, ComponentCreator::server},
    {20009, "CrewEjector", 89, ComponentCreator::server},
    {20010, "TorpedoImpact", 90, ComponentCreator::server},
    {20100, "ShipInfoUpdater", 91, ComponentCreator::server},
    {20101, "FactionNotifier", 92, ComponentCreator::server},
    {20102, "PlayerNotifier", 93, ComponentCreator::server},
    {20103, "HitFeedbackSender", 94, ComponentCreator::server},
    {20500, "MoneyDropper", 95, ComponentCreator::server},
    {20501, "ResourceDropper", 96, ComponentCreator::server},
    {20502, "Obsolete_ColorDropper", 97, ComponentCreator::none},
    {20503, "TurretDropper", 98, ComponentCreator::server},
    {20504, "CargoDropper", 99, ComponentCreator::server},
    {20505, "SystemUpgradeDropper", 100, ComponentCreator::server},
    {20600, "Loot", 101, ComponentCreator::server},
    {21000, "DamageContributors", 39, ComponentCreator::shared},
    {30000, "DummyComponent0", 134, ComponentCreator::none},
    {30001, "DummyComponent1", 135, ComponentCreator::none},
    {30002, "DummyComponent2", 136, ComponentCreator::none},
    {30003, "DummyComponent3", 137, ComponentCreator::none},
    {30004, "DummyComponent4", 138, ComponentCreator::none},
    {30005, "DummyComponent5", 139, ComponentCreator::none},}};

// One more than the highest slot.
inline constexpr int32_t numComponentSlots = 140;

// The table row of a number, null for a number outside the table.
constexpr const ComponentTypeInfo* findComponentType(int type)
{
    std::size_t low = 0;
    std::size_t high = componentTypeTable.size();
    while (low < high)
    {
        const std::size_t middle = (low + high) / 2;
        if (componentTypeTable[middle].type < type)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < componentTypeTable.size() && componentTypeTable[low].type == type)
        return &componentTypeTable[low];
    return nullptr;
}

namespace detail
{
// Throws std::runtime_error "TypeToSlot: Slot for type <type> not found".
[[noreturn]] void throwSlotNotFound(int type);
} // namespace detail

// The slot of a type number. Throws std::runtime_error "TypeToSlot: Slot for
// type %i not found" for a number outside the table; in a constant expression
// such a number fails to compile.
constexpr int TypeToSlot(int type)
{
    const ComponentTypeInfo* info = findComponentType(type);
    if (!info)
        detail::throwSlotNotFound(type);
    return info->slot;
}

// The type's name as scripts know it; empty for a number outside the table.
std::string TypeToName(int type);
