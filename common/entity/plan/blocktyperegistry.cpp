#include "common/entity/plan/blocktyperegistry.h"

#include "common/util/localization.h"
#include "common/util/strings.h"
#include "common/world/items/material.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace
{

// A base type with every field; its variants copy it.
struct BaseRow
{
    int32_t type;
    const char* name;
    int32_t shape;
    int32_t appearance;
    bool shaded;
    int32_t matter;
    int32_t destructionEffect;
    float volume, density, durability, cost, resource, money, moneyPerVolume, volumeWeight, surfaceWeight;
    float processing, crew, yield, collision;
};

// clang-format off
const BaseRow baseRows[] = {
    {1, "Hull", 0, 0, true, 0, 1,                       1, 30, 4, 1, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {2, "Blank Hull", 0, 1, true, 0, 1,                 1, 30, 4, 1, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {3, "Engine", 0, 2, true, 0, 0,                     1, 15, 2, 2.5f, 5, 15, 0, 1, 0, 1, 1.5f, 1, 0},
    {4, "Stone", 0, 3, true, 1, 2,                      1, 120, 4, 0.005f, 3, 0, 0, 1, 0, 0, 0, 0.05f, 0.35f},
    {5, "Cargo Bay", 0, 5, true, 0, 1,                  1, 10, 4, 2.5f, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {6, "Crew Quarters", 0, 4, true, 0, 1,              1, 20, 4, 2.25f, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {7, "Thruster", 0, 6, true, 0, 0,                   1, 15, 0.5f, 1.5f, 5, 15, 0, 1, 0, 1, 1.5f, 1, 0.1f},
    {8, "Armor", 0, 7, true, 0, 1,                      1, 50, 15, 1, 8, 5, 0, 1, 0, 1, 0.25f, 0.01f, 0.75f},
    {9, "Framework", 0, 18, true, 0, 2,                 0.01f, 2, 0.5f, 0.15f, 5, 5, 0, 1, 0, 0, 1, 0.05f, 0},
    {10, "Hangar", 2, 14, true, 0, 0,                   0.2f, 10, 3, 4.5f, 5, 15, 0, 1, 0, 1, 1.5f, 0.05f, 0.1f},
    {11, "Dock", 1, 19, true, 0, 1,                     1, 10, 2, 4.5f, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {12, "Turret Rotation Lock", 0, 24, true, 0, 1,     1, 30, 2, 2, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {13, "Directional Thruster", 1, 6, true, 0, 0,      1, 15, 0.5f, 1.5f, 5, 15, 0, 1, 0, 1, 1.5f, 1, 0},
    {14, "Gyro Array", 1, 25, true, 0, 1,               1, 5, 2, 5, 5, 15, 0, 1, 0, 1, 1.5f, 0.1f, 0.1f},
    {15, "Inertia Dampener", 0, 26, true, 0, 0,         1, 15, 0.5f, 30, 5, 15, 0, 1, 0, 1, 1.5f, 1, 0.1f},
    {16, "Flight Recorder", 0, 27, true, 0, 0,          1, 50, 8, 20, 5, 15, 0, 1, 0, 1, 0.25f, 0.07f, 0.1f},
    {17, "Assembly", 0, 29, true, 0, 0,                 1, 30, 2, 30, 1, 25, 0, 1, 0, 1, 2, 0.5f, 0.1f},
    {18, "Torpedo Launcher", 1, 30, true, 0, 0,         1, 30, 4, 4.5f, 5, 15, 0, 1, 0, 1, 1.5f, 0.25f, 0.1f},
    {19, "Torpedo Storage", 0, 31, true, 0, 0,          1, 30, 4, 4.5f, 5, 15, 0, 1, 0, 1, 1.5f, 0.25f, 0.1f},
    {20, "Turret Base", 0, 32, true, 0, 0,              1, 40, 8, 2, 5, 15, 0, 1, 0, 1, 0.5f, 0.02f, 0.25f},
    {50, "Shield Generator", 0, 8, true, 0, 0,          1, 40, 0.5f, 20, 5, 15, 650, 1, 0, 1, 1.5f, 1, 0.05f},
    {51, "Energy Container", 0, 10, true, 0, 0,         1, 30, 1, 3.5f, 5, 15, 0, 1, 0, 1, 1.5f, 1, 0.05f},
    {52, "Generator", 0, 9, true, 0, 0,                 1, 40, 0.5f, 10, 5, 15, 450, 1, 0, 1, 1.5f, 1, 0.05f},
    {53, "Integrity Field Generator", 0, 11, true, 0, 0, 1, 40, 0.5f, 5, 5, 15, 250, 1, 0, 1, 1.5f, 1, 0.05f},
    {54, "Computer Core", 0, 12, true, 0, 0,            1, 40, 0.5f, 5, 5, 15, 1000, 1, 0, 5, 1.5f, 1, 0.05f},
    {55, "Hyperspace Core", 0, 12, true, 0, 0,          1, 40, 0.5f, 50, 5, 15, 1000, 1, 0, 1, 1.5f, 1, 0.05f},
    {56, "Transporter", 0, 8, true, 0, 0,               1, 30, 0.5f, 50, 5, 15, 650, 1, 0, 1, 1.5f, 1, 0.05f},
    {57, "Academy", 0, 33, true, 0, 1,                  1, 40, 3, 2.25f, 5, 15, 0, 1, 0, 1, 1.5f, 0.05f, 0.1f},
    {58, "Cloning Pods", 0, 34, true, 0, 0,             1, 50, 2.5f, 20, 5, 15, 0, 1, 0, 1, 1.5f, 0.05f, 0.05f},
    {60, "Solar Panel", 0, 13, true, 0, 1,              1, 5, 0.25f, 1, 5, 15, 50, 0.25f, 0.35f, 1, 0.75f, 1, 0.05f},
    {61, "Light", 1, 1, true, 0, 1,                     1, 10, 0.25f, 1, 5, 15, 0, 1, 0, 1, 0.75f, 0.25f, 0.1f},
    {150, "Glow", 0, 15, false, 0, 2,                   1, 10, 1, 1, 5, 15, 0, 1, 0, 1, 0.2f, 0.025f, 0},
    {170, "Glass", 0, 16, true, 0, 2,                   1, 10, 1, 1, 0, 15, 0, 1, 0, 0, 0.2f, 0.025f, 0},
    {180, "Reflector", 0, 17, true, 0, 2,               1, 10, 1, 1, 0, 15, 0, 1, 0, 1, 0.2f, 0.15f, 0},
    {190, "Hologram", 0, 20, false, 2, 3,               0, 0, 0, 0.25f, 0, 1, 0, 1, 0, 0, 0.2f, 0, 0},
    {500, "Portal", 0, 21, false, 2, 3,                 0, 0, 0, 0.25f, 0, 1, 0, 1, 0, 0, 0, 0, 0},
    {510, "Rich Stone", 0, 22, true, 1, 2,              1, 120, 6, 0.25f, 4, 0, 0, 1, 0, 0, 0, 1, 0.35f},
    {520, "Super Rich Stone", 0, 23, true, 1, 2,        1, 250, 35, 0.25f, 40, 0, 0, 1, 0, 0, 0, 1, 0.35f},
    {600, "Ship Name", 1, 35, true, 0, 1,               1, 30, 4, 1, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {650, "Emblem", 1, 36, true, 0, 1,                  1, 30, 4, 1, 5, 15, 0, 1, 0, 1, 0.75f, 0.05f, 0.1f},
    {700, "Wreckage", 0, 37, true, 0, 1,                1, 30, 2.5f, 1, 3, 8, 0, 1, 0, 0, 0, 0.05f, 0.1f},
};
// clang-format on

// A family member of another shape; every other field comes from the base.
struct Variant
{
    int32_t base;
    int32_t type;
    int32_t shape;
    std::string name;
};

// The seven shaped members of a family whose names prefix the base's name.
void addPrefixedFamily(std::vector<Variant>& variants, int32_t base, const std::string& baseName,
                       const int32_t (&numbers)[7])
{
    static const char* const suffixes[7] = {" Edge",           " Corner 1",         " Corner 2",   " Corner 3",
                                            " Twisted Corner 1", " Twisted Corner 2", " Flat Corner"};
    for (int i = 0; i < 7; ++i)
        variants.push_back({base, numbers[i], 3 + i, baseName + suffixes[i]});
}

struct GameTypes
{
    BlockTypeRegistry registry;
    std::map<int32_t, std::string> names;

    GameTypes()
    {
        std::vector<Variant> variants = {
            {2, 100, 3, "Edge"},
            {2, 101, 4, "Corner 1"},
            {2, 102, 5, "Corner 2"},
            {2, 103, 6, "Corner 3"},
            {2, 108, 7, "Twisted Corner 1"},
            {2, 109, 8, "Twisted Corner 2"},
            {2, 112, 9, "Flat Corner"},
            {8, 104, 3, "Edge Armor"},
            {8, 105, 4, "Corner Armor 1"},
            {8, 106, 5, "Corner Armor 2"},
            {8, 107, 6, "Corner Armor 3"},
            {8, 110, 7, "Twisted Corner Armor 1"},
            {8, 111, 8, "Twisted Corner Armor 2"},
            {8, 113, 9, "Flat Corner Armor"},
            {20, 21, 3, "Edge Turret Base"},
            {600, 601, 3, "Ship Name Edge"},
            {650, 651, 3, "Emblem Edge"},
        };
        addPrefixedFamily(variants, 4, "Stone", {185, 186, 187, 188, 197, 198, 202});
        addPrefixedFamily(variants, 150, "Glow", {151, 152, 153, 154, 155, 156, 157});
        addPrefixedFamily(variants, 170, "Glass", {171, 172, 173, 174, 175, 176, 177});
        addPrefixedFamily(variants, 180, "Reflector", {181, 182, 183, 184, 195, 196, 201});
        addPrefixedFamily(variants, 190, "Hologram", {191, 192, 193, 194, 199, 200, 203});
        addPrefixedFamily(variants, 510, "Rich Stone", {511, 512, 513, 514, 515, 516, 517});
        addPrefixedFamily(variants, 520, "Super Rich Stone", {521, 522, 523, 524, 525, 526, 527});
        addPrefixedFamily(variants, 700, "Wreckage", {701, 702, 703, 704, 705, 706, 707});

        std::map<int32_t, const BaseRow*> bases;
        for (const BaseRow& row : baseRows)
        {
            add(row, row.type, row.shape, row.type, row.processing);
            names[row.type] = row.name;
            bases[row.type] = &row;
        }
        for (const Variant& variant : variants)
        {
            const BaseRow& row = *bases.at(variant.base);
            // The shaped armor pieces count half the processing power of a full armor block.
            const float processing = variant.base == 8 ? 0.5f : row.processing;
            add(row, variant.type, variant.shape, variant.base, processing);
            names[variant.type] = variant.name;
        }
    }

    void add(const BaseRow& row, int32_t type, int32_t shape, int32_t base, float processing)
    {
        registry.add(type, shape, row.appearance, base, row.volume, row.density, row.durability, row.cost,
                     row.resource, row.money, row.moneyPerVolume, row.volumeWeight, row.surfaceWeight, row.shaded,
                     row.matter, processing, row.crew, row.yield, row.destructionEffect, row.collision);
    }
};

const GameTypes& gameTypes()
{
    static const GameTypes types;
    return types;
}

} // namespace

const BlockTypeRegistry& BlockTypeRegistry::instance()
{
    return gameTypes().registry;
}

void BlockTypeRegistry::add(int32_t index, int32_t shape, int32_t appearance, int32_t baseType, float volumeFactor,
                            float density, float durabilityFactor, float costFactor, float resourceFactor,
                            float moneyFactor, float moneyPerVolume, float costVolumeWeight, float costSurfaceWeight,
                            bool shaded, int32_t matter, float processingFactor, float crewLoadFactor,
                            float yieldFactor, int32_t destructionEffect, float collisionDamageReduction)
{
    if (index < 0)
        throw std::invalid_argument("block type index must not be negative");
    if (static_cast<std::size_t>(index) >= types.size())
        types.resize(static_cast<std::size_t>(index) + 1);

    BlockTypeInfo& info = types[static_cast<std::size_t>(index)];
    info.registered = true;
    info.index = index;
    info.shape = shape;
    info.appearance = appearance;
    info.baseType = baseType;
    info.volumeFactor = volumeFactor;
    info.density = density;
    info.durabilityFactor = durabilityFactor;
    info.costFactor = costFactor;
    info.resourceFactor = resourceFactor;
    info.moneyFactor = moneyFactor;
    info.moneyPerVolume = moneyPerVolume;
    info.costVolumeWeight = costVolumeWeight;
    info.costSurfaceWeight = costSurfaceWeight;
    info.shaded = shaded;
    info.matter = matter;
    info.processingFactor = processingFactor;
    info.crewLoadFactor = crewLoadFactor;
    info.yieldFactor = yieldFactor;
    info.collisionDamageReduction = collisionDamageReduction;
    info.destructionEffect = destructionEffect;
    registered.insert(index);
}

const BlockTypeInfo& BlockTypeRegistry::get(int index) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < types.size() && types[static_cast<std::size_t>(index)].registered)
        return types[static_cast<std::size_t>(index)];
    return types.at(1);
}

const BlockTypeInfo& getBlockType(int index)
{
    return BlockTypeRegistry::instance().get(index);
}

std::string getBlockTypeName(const BlockTypeInfo& info)
{
    const auto& names = gameTypes().names;
    auto found = names.find(info.index);
    if (found == names.end())
        return std::string();
    return found->second + " /* Block */";
}

std::string getTranslatedBlockTypeName(const BlockTypeInfo& info)
{
    return ut::Localization::translate(getBlockTypeName(info));
}

bool isBlockTypeAvailable(int index, const Material& material)
{
    // (type, material) pairs that cannot be built.
    static const std::vector<std::pair<int, int>> unavailable = [] {
        const std::vector<int> byMaterial[Material::count] = {
            {50, 51, 52, 53, 54, 55, 56, 57, 58, 10, 180, 181, 182, 183, 184, 500},
            {50, 54, 55, 56, 57, 58, 10, 15, 180, 181, 182, 183, 184, 500},
            {8, 104, 105, 106, 107, 110, 111, 113, 10, 15, 54, 56, 57, 58, 500},
            {15, 56, 58, 500},
            {8, 104, 105, 106, 107, 110, 111, 113, 15, 500},
            {15, 50, 53, 54, 55, 56, 500},
            {8, 104, 105, 106, 107, 110, 111, 113, 500},
        };
        std::vector<std::pair<int, int>> pairs;
        for (int m = 0; m < Material::count; ++m)
            for (int type : byMaterial[m])
                pairs.emplace_back(type, m);
        return pairs;
    }();
    const std::pair<int, int> key(index, material.value());
    return std::find(unavailable.begin(), unavailable.end(), key) == unavailable.end();
}

bool isGlowingAppearance(int appearance)
{
    switch (appearance)
    {
    case 2:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 20:
    case 26:
        return true;
    default:
        return false;
    }
}

int getLookMirrorCode(const BlockTypeInfo& info)
{
    switch (info.index)
    {
    case 18:
    case 600:
    case 601:
    case 650:
    case 651:
        return 1;
    case 61:
        return 2;
    default:
        return 0;
    }
}

int getUpMirrorCode(const BlockTypeInfo& info)
{
    switch (info.index)
    {
    case 18:
        return 3;
    case 600:
    case 601:
    case 650:
    case 651:
        return 2;
    default:
        return 0;
    }
}

bool matchesBlockSearch(int index, const Material& material, const std::vector<std::string>& words)
{
    if (!isBlockTypeAvailable(index, material))
        return false;
    const std::string name = ut::toLower(getTranslatedBlockTypeName(getBlockType(index)));
    for (const std::string& word : words)
        if (name.find(word) == std::string::npos)
            return false;
    return true;
}
