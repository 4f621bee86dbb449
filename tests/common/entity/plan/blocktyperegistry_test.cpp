#include "common/entity/plan/blocktyperegistry.h"

#include "common/world/items/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

const BlockTypeRegistry& registry()
{
    return BlockTypeRegistry::instance();
}

TEST(BlockTypeRegistry, HoldsTheGamesTypesAndFallsBackToHull)
{
    EXPECT_EQ(registry().getRegistered().size(), 114u);
    EXPECT_EQ(registry().getTypes().size(), 708u);
    for (int32_t index : registry().getRegistered())
    {
        EXPECT_TRUE(getBlockType(index).registered) << index;
        EXPECT_EQ(getBlockType(index).index, index);
    }
    for (int invalid : {0, -1, 189, 22, 708, 100000})
    {
        const BlockTypeInfo& info = getBlockType(invalid);
        EXPECT_EQ(&info, &getBlockType(1)) << invalid;
    }
}

TEST(BlockTypeRegistry, EntriesKeepTheirSinglePrecisionFactors)
{
    const BlockTypeInfo& hull = getBlockType(1);
    EXPECT_EQ(hull.collisionDamageReduction, double(0.1f));
    EXPECT_EQ(hull.yieldFactor, double(0.05f));
    EXPECT_EQ(hull.destructionEffect, 1);
    EXPECT_EQ(getBlockType(60).costSurfaceWeight, 0.3499999940395355);
    EXPECT_EQ(getBlockType(9).volumeFactor, double(0.01f));
    EXPECT_EQ(getBlockType(50).moneyPerVolume, 650.0);

    EXPECT_EQ(getBlockType(8).processingFactor, 1.0);
    for (int armor : {104, 105, 106, 107, 110, 111, 113})
        EXPECT_EQ(getBlockType(armor).processingFactor, 0.5) << armor;

    const BlockTypeInfo& hologram = getBlockType(199);
    EXPECT_EQ(hologram.matter, 2);
    EXPECT_FALSE(hologram.shaded);
    EXPECT_EQ(hologram.destructionEffect, 3);
    EXPECT_EQ(getBlockType(510).matter, 1);
    EXPECT_EQ(getBlockType(10).shape, 2);
}

TEST(BlockTypeRegistry, VariantsCopyTheirBaseRowExceptShape)
{
    int variants = 0;
    for (int32_t index : registry().getRegistered())
    {
        const BlockTypeInfo& info = getBlockType(index);
        if (info.baseType == index)
            continue;
        ++variants;
        const BlockTypeInfo& base = getBlockType(info.baseType);
        EXPECT_EQ(base.baseType, base.index) << index;
        EXPECT_GE(info.shape, 3) << index;
        EXPECT_EQ(info.appearance, base.appearance) << index;
        EXPECT_EQ(info.density, base.density) << index;
        EXPECT_EQ(info.durabilityFactor, base.durabilityFactor) << index;
        EXPECT_EQ(info.costFactor, base.costFactor) << index;
        EXPECT_EQ(info.matter, base.matter) << index;
        EXPECT_EQ(info.collisionDamageReduction, base.collisionDamageReduction) << index;
        EXPECT_EQ(info.destructionEffect, base.destructionEffect) << index;
        if (info.baseType != 8)
        {
            EXPECT_EQ(info.processingFactor, base.processingFactor) << index;
        }
    }
    EXPECT_EQ(variants, 73);
    // Hull and the directional thruster are families of their own.
    EXPECT_EQ(getBlockType(1).baseType, 1);
    EXPECT_EQ(getBlockType(13).baseType, 13);
    EXPECT_EQ(getBlockType(100).baseType, 2);
}

TEST(BlockTypeRegistry, TwistedCornersArePairsOfConsecutiveNumbers)
{
    int pairs = 0;
    for (int32_t index : registry().getRegistered())
    {
        const BlockTypeInfo& info = getBlockType(index);
        if (info.shape != 7)
            continue;
        ++pairs;
        const BlockTypeInfo& mirrored = getBlockType(index + 1);
        EXPECT_EQ(mirrored.index, index + 1) << index;
        EXPECT_EQ(mirrored.shape, 8) << index;
        EXPECT_EQ(mirrored.baseType, info.baseType) << index;
    }
    EXPECT_EQ(pairs, 10);
}

TEST(BlockTypeRegistry, NamesCarryTheTranslatorNote)
{
    struct Case
    {
        int index;
        const char* name;
    };
    const Case cases[] = {{1, "Hull /* Block */"},
                          {2, "Blank Hull /* Block */"},
                          {53, "Integrity Field Generator /* Block */"},
                          {525, "Super Rich Stone Twisted Corner 1 /* Block */"},
                          {110, "Twisted Corner Armor 1 /* Block */"},
                          {201, "Reflector Flat Corner /* Block */"},
                          {21, "Edge Turret Base /* Block */"},
                          {651, "Emblem Edge /* Block */"},
                          {112, "Flat Corner /* Block */"}};
    for (const Case& c : cases)
        EXPECT_EQ(getBlockTypeName(getBlockType(c.index)), c.name);
    EXPECT_EQ(getTranslatedBlockTypeName(getBlockType(53)), "Integrity Field Generator");

    for (int32_t index : registry().getRegistered())
        EXPECT_FALSE(getBlockTypeName(getBlockType(index)).empty()) << index;
    for (int unnamed : {22, 189, 708})
    {
        BlockTypeInfo handMade;
        handMade.index = unnamed;
        EXPECT_EQ(getBlockTypeName(handMade), "") << unnamed;
    }
}

TEST(BlockTypeRegistry, AvailabilityExcludesExactlyTheListedPairs)
{
    struct Case
    {
        int type;
        int material;
        bool available;
    };
    const Case cases[] = {{50, 0, false},  {50, 3, true},   {195, 0, true},    {184, 1, false},
                          {8, 2, false},   {8, 5, true},    {12345, 0, true},  {15, 0, true},
                          {15, 1, false},  {53, 5, false},  {113, 6, false},   {10, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(isBlockTypeAvailable(c.type, Material(c.material)), c.available) << c.type << " " << c.material;
    for (int m = 0; m < Material::count; ++m)
        EXPECT_FALSE(isBlockTypeAvailable(500, Material(m))) << m;

    int unavailable = 0;
    for (int32_t index : registry().getRegistered())
        for (const Material& m : Material::getMaterials())
            unavailable += isBlockTypeAvailable(index, m) ? 0 : 1;
    EXPECT_EQ(unavailable, 75);
}

TEST(BlockTypeRegistry, AppearanceAndMirrorPredicates)
{
    const std::vector<int> glowing = {2, 8, 9, 10, 11, 12, 15, 20, 26};
    for (int appearance = -1; appearance <= 40; ++appearance)
    {
        const bool expected = std::find(glowing.begin(), glowing.end(), appearance) != glowing.end();
        EXPECT_EQ(isGlowingAppearance(appearance), expected) << appearance;
    }

    struct Case
    {
        int type;
        int look;
        int up;
    };
    const Case cases[] = {{18, 1, 3}, {600, 1, 2}, {651, 1, 2}, {61, 2, 0}, {1, 0, 0}, {13, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(getLookMirrorCode(getBlockType(c.type)), c.look) << c.type;
        EXPECT_EQ(getUpMirrorCode(getBlockType(c.type)), c.up) << c.type;
    }
}

TEST(BlockTypeRegistry, SearchNeedsEveryWordAndAnAvailableType)
{
    const std::vector<std::string> words = {"corner", "armor"};
    EXPECT_TRUE(matchesBlockSearch(105, Material(0), words));
    EXPECT_TRUE(matchesBlockSearch(111, Material(0), words));
    EXPECT_FALSE(matchesBlockSearch(8, Material(0), words));
    EXPECT_FALSE(matchesBlockSearch(101, Material(0), words));
    // Armor cannot be built in Dezazez, whatever the words.
    EXPECT_FALSE(matchesBlockSearch(105, Material(2), words));
    // No words: every available type matches, the note is not part of the name.
    EXPECT_TRUE(matchesBlockSearch(1, Material(0), {}));
    EXPECT_FALSE(matchesBlockSearch(50, Material(0), {}));
    EXPECT_FALSE(matchesBlockSearch(1, Material(0), {"block"}));
}

TEST(BlockTypeRegistry, AddGrowsTheTableAndOverwritesSlots)
{
    BlockTypeRegistry own;
    own.add(1, 0, 0, 1, 1, 30, 4, 1, 5, 15, 0, 1, 0, true, 0, 1, 0.75f, 0.05f, 2, 0.25f);
    own.add(5, 1, 3, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, false, 2, 10, 11, 12, 1, 0.5f);
    ASSERT_EQ(own.getTypes().size(), 6u);
    EXPECT_FALSE(own.getTypes()[3].registered);
    EXPECT_EQ(own.get(3).index, 1);
    const BlockTypeInfo& five = own.get(5);
    EXPECT_EQ(five.destructionEffect, 1);
    EXPECT_EQ(five.collisionDamageReduction, 0.5);
    EXPECT_EQ(five.matter, 2);
    EXPECT_EQ(own.get(1).destructionEffect, 2);
    EXPECT_EQ(own.getRegistered(), (std::set<int32_t>{1, 5}));
}

} // namespace
