#include "common/world/items/material.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{

TEST(Material, TableGivesColoursAndFactorsOfEveryMaterial)
{
    struct Case
    {
        uint32_t argb;
        double density;
        double efficiency;
        double cost;
        double value;
        const char* name;
    };
    const Case cases[] = {
        {0xFFFFB380u, 1.7, 1.0, 1.0, 0.7407407164573669, "Iron"},
        {0xFFFFFFFFu, 1.0, 1.1, 1.5, 1.0, "Titanium"},
        {0xFF4DFF4Du, 1.1, 1.25, 2.25, double(1.35f), "Dezazez"},
        {0xFF4D99FFu, 0.7, 1.45, 3.375, double(float(double(1.35f) * double(1.35f))), "Ruzozir"},
        {0xFFFFFF4Du, 0.9, 1.7, 5.0625, double(float(std::pow(double(1.35f), 3))), "Rereda"},
        {0xFFFF8033u, 1.5, 2.0, 7.59375, double(float(std::pow(double(1.35f), 4))), "Ruvizoz"},
        {0xFFFA2626u, 1.2, 2.35, 11.390625, double(float(std::pow(double(1.35f), 5))), "Quelsar"},
    };
    for (int i = 0; i < Material::count; ++i)
    {
        const Material m(i);
        const Case& c = cases[i];
        EXPECT_EQ(m.color().toInt(), c.argb) << i;
        EXPECT_EQ(m.density(), c.density) << i;
        EXPECT_EQ(m.efficiencyFactor(), c.efficiency) << i;
        EXPECT_EQ(m.costFactor(), c.cost) << i;
        EXPECT_EQ(m.valueFactor(), c.value) << i;
        EXPECT_EQ(m.name(), c.name) << i;
    }
    // Density is kept in double precision, so a unit iron hull weighs exactly 51.
    EXPECT_EQ(1.0 * 30.0 * Material(0).density(), 51.0);
}

TEST(Material, RefusesIndicesOutsideTheSevenMaterials)
{
    for (int index : {7, -1, 100})
    {
        try
        {
            Material m(index);
            FAIL() << index;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ(std::string(e.what()), "Invalid material type: " + std::to_string(index));
        }
    }
}

TEST(Material, StreamByteIsReadSignedThroughTheConstructor)
{
    for (int i = 0; i < Material::count; ++i)
    {
        DataStream stream;
        stream << Material(i);
        EXPECT_EQ(stream.size(), 1u);
        Material read(6 - i);
        stream >> read;
        EXPECT_EQ(read, Material(i));
    }

    struct Case
    {
        unsigned char byte;
        const char* text;
    };
    for (const Case& c : {Case{0x07, "Invalid material type: 7"}, Case{0xFF, "Invalid material type: -1"},
                          Case{0x80, "Invalid material type: -128"}})
    {
        DataStream stream;
        stream << c.byte;
        Material read(3);
        try
        {
            stream >> read;
            FAIL() << c.text;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_EQ(read, Material(3));
    }
}

TEST(Material, ComparesAndRanksByIndex)
{
    EXPECT_FALSE(Material(0).isAbove(Material(0)));
    EXPECT_TRUE(Material(1).isAbove(Material(0)));
    EXPECT_FALSE(Material(0).isAbove(Material(1)));
    EXPECT_TRUE(Material(2) < Material(3));
    EXPECT_TRUE(Material(3) >= Material(3));
    EXPECT_EQ(Material::highest(), Material(6));
    EXPECT_TRUE(Material::isValid(6));
    EXPECT_FALSE(Material::isValid(7));
    EXPECT_FALSE(Material::isValid(-1));

    EXPECT_DOUBLE_EQ(Material(3).relativeCostFactor(1.0), 3.375 / 11.390625);
    EXPECT_EQ(Material(6).relativeCostFactor(2.5), 2.5);

    const auto& all = Material::getMaterials();
    ASSERT_EQ(all.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(all[i].value(), i);
}

TEST(Material, FindsMaterialsByNameIgnoringCase)
{
    EXPECT_EQ(Material::fromName("IRON"), Material(0));
    EXPECT_EQ(Material::fromName("iron"), Material(0));
    EXPECT_EQ(Material::fromName("quelsar"), Material(6));
    try
    {
        Material::fromName("gold");
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "unknown material 'gold'");
    }
}

TEST(Material, PastelColoursAreDesaturatedOpaqueColoursExceptTitaniumsGrey)
{
    EXPECT_EQ(Material(1).pastelColor().toInt(), 0xBFBFBFBFu);
    for (int i : {0, 2, 3, 4, 5, 6})
    {
        const Color pastel = Material(i).pastelColor();
        EXPECT_EQ(pastel.a, 255) << i;
        EXPECT_NEAR(pastel.saturation(), 0.15f, 0.01f) << i;
        EXPECT_NEAR(pastel.value(), 0.75f * Material(i).color().value(), 0.01f) << i;
        EXPECT_NEAR(pastel.hue(), Material(i).color().hue(), 3.0f) << i;
    }
}

} // namespace
