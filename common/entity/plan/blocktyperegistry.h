#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Material;

// One block type: its shape, look, family and the per-volume factors from
// which a block's mass, durability and cost are computed. Factors are given
// in single precision and kept widened to double.
struct BlockTypeInfo
{
    bool registered = false;
    int32_t index = 0;
    int32_t shape = 0;      // shape code 0..9 (box, oriented, hangar, edge, corners)
    int32_t appearance = 0; // which look the renderer gives the block, 0..37
    int32_t baseType = 0;   // the family's base type; a base type names itself
    double volumeFactor = 0.0;
    double density = 0.0;
    double durabilityFactor = 0.0;
    double costFactor = 0.0;
    double resourceFactor = 0.0;
    double moneyFactor = 0.0;
    double moneyPerVolume = 0.0;
    double costVolumeWeight = 0.0;
    double costSurfaceWeight = 0.0;
    bool shaded = false;
    int32_t matter = 0; // 0 solid, 1 stone, 2 holographic
    double processingFactor = 0.0;
    double crewLoadFactor = 0.0;
    double yieldFactor = 0.0;
    double collisionDamageReduction = 0.0;
    int32_t destructionEffect = 0; // 0, 1 or 2 pick a destruction effect, 3 none
};

// The fixed table of block types, indexed by type number. The single instance
// is filled with the game's types on first use and only read afterwards, from
// any thread.
class BlockTypeRegistry
{
public:
    // An empty registry; the game's types live in instance().
    BlockTypeRegistry() = default;

    // The filled registry of the game's block types.
    static const BlockTypeRegistry& instance();

    // Registers one type, growing the table as needed. Note that the last two
    // parameters come in the opposite order of the fields.
    void add(int32_t index, int32_t shape, int32_t appearance, int32_t baseType, float volumeFactor, float density,
             float durabilityFactor, float costFactor, float resourceFactor, float moneyFactor, float moneyPerVolume,
             float costVolumeWeight, float costSurfaceWeight, bool shaded, int32_t matter, float processingFactor,
             float crewLoadFactor, float yieldFactor, int32_t destructionEffect, float collisionDamageReduction);

    // The entry of a type number; the Hull entry (1) for a number without one.
    const BlockTypeInfo& get(int index) const;

    const std::vector<BlockTypeInfo>& getTypes() const { return types; }
    const std::set<int32_t>& getRegistered() const { return registered; }

private:
    std::vector<BlockTypeInfo> types;
    std::set<int32_t> registered;
};

// The entry of a type number in the game's registry; Hull (1) for an invalid
// or unregistered number. Never fails.
const BlockTypeInfo& getBlockType(int index);

// The type's name with its translator note ("Hull /* Block */"); empty for a
// number without a name.
std::string getBlockTypeName(const BlockTypeInfo& info);
// The name in the active language, without the translator note.
std::string getTranslatedBlockTypeName(const BlockTypeInfo& info);

// False for the types that cannot be built in the material.
bool isBlockTypeAvailable(int index, const Material& material);

// True for the appearances that give off light.
bool isGlowingAppearance(int appearance);

// How mirroring a plan treats the look and up directions of the type's blocks:
// 0 as any other block, else a hint for the shape mirroring.
int getLookMirrorCode(const BlockTypeInfo& info);
int getUpMirrorCode(const BlockTypeInfo& info);

// The block list's search rule: true when the type can be built in the
// material and its translated name, lower-cased, contains every search word.
bool matchesBlockSearch(int index, const Material& material, const std::vector<std::string>& words);
