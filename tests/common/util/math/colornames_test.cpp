#include "common/util/math/colornames.h"

#include "common/util/diagnostics/resourcemanager.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace
{

std::string writeTable(const test::TempFolder& folder, const std::string& content)
{
    const std::string path = folder.file("rgb.txt");
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(ColorNames, TurnsTableNamesIntoTitles)
{
    test::TempFolder folder;
    const std::string path = writeTable(folder, "47 79 79\tDarkSlateGray\n"
                                                "47 79 79 dark slate gray\n"
                                                "255 193 37 goldenrod1\n"
                                                "238 180 34 goldenrod2\n"
                                                "205 155 29 goldenrod3\n"
                                                "139 105 20 goldenrod4\n"
                                                "0 0 0 gray0\n"
                                                "26 26 26 gray10\n"
                                                "28 28 28 gray11\n"
                                                "255 250 250   snow  \n"
                                                "255 0 0 DARK red\r\n"
                                                "\n"
                                                "1 2 3 ABCdef   LightGoldenrod1\t\n"
                                                "9 9 9\n"
                                                "300 -1 7 Wrapped\n"
                                                "not a colour line\n"
                                                "10 20 \n"
                                                "3 3 3 4\n");
    const ColorNames names = loadColorNames(path);
    struct Case
    {
        Color color;
        const char* name;
    };
    const Case cases[] = {
        {Color(47, 79, 79), "Dark Slate Gray"},
        {Color(255, 193, 37), "Star Goldenrod"},
        {Color(238, 180, 34), "Eternal Goldenrod"},
        {Color(205, 155, 29), "Infinity Goldenrod"},
        {Color(139, 105, 20), "Solar Goldenrod"},
        {Color(0, 0, 0), "Gray 0"},
        {Color(26, 26, 26), "Gray 10"},
        {Color(28, 28, 28), "Star Gray "},
        {Color(255, 250, 250), "Snow"},
        {Color(255, 0, 0), "Dark Red"},
        {Color(1, 2, 3), "Star Abcdef Light Goldenrod"},
        {Color(9, 9, 9), ""},
        {Color(44, 255, 7), "Wrapped"},
        {Color(3, 3, 3), "Solar 4"},
    };
    EXPECT_EQ(names.size(), std::size(cases));
    for (const auto& c : cases)
    {
        const auto it = names.find(c.color);
        ASSERT_NE(it, names.end()) << c.name;
        EXPECT_EQ(it->second, c.name);
        EXPECT_EQ(it->first.a, 255);
    }
    // Ordered by the signed packed value, not by file order.
    EXPECT_EQ(names.begin()->first, Color(0, 0, 0));
    EXPECT_EQ(names.rbegin()->first, Color(255, 250, 250));
}

TEST(ColorNames, LineEndingsDoNotChangeNames)
{
    test::TempFolder folder;
    const std::string unix = folder.file("unix.txt");
    const std::string dos = folder.file("dos.txt");
    std::ofstream(unix, std::ios::binary) << "1 1 1 IceBlue3\n2 2 2 gray 41\n";
    std::ofstream(dos, std::ios::binary) << "1 1 1 IceBlue3\r\n2 2 2 gray 41\r\n";
    EXPECT_EQ(loadColorNames(unix), loadColorNames(dos));
    EXPECT_EQ(loadColorNames(dos).at(Color(2, 2, 2)), "Star Gray ");
}

TEST(ColorNames, ReadsTheFileOnceThroughTheResourceCache)
{
    test::TempFolder folder;
    const std::string path = writeTable(folder, "10 20 30 FirstName\n");
    EXPECT_EQ(loadColorNames(path).at(Color(10, 20, 30)), "First Name");
    writeTable(folder, "10 20 30 SecondName\n");
    EXPECT_EQ(loadColorNames(path).at(Color(10, 20, 30)), "First Name");
    ut::ResourceManager::instance().releaseResource(path);
}

TEST(ColorNames, MissingFileRaisesTheResourceError)
{
    test::TempFolder folder;
    EXPECT_THROW(loadColorNames(folder.file("missing.txt")), std::runtime_error);
}

TEST(ColorNames, ShippedTableLoadsWithSynonymsKeepingTheFirstName)
{
    const ColorNames names = loadColorNames(test::dataPath("rgb.txt"));
    EXPECT_GT(names.size(), 50u);
    EXPECT_EQ(names.at(Color(128, 128, 128)), "Gray");
    EXPECT_EQ(names.at(Color(211, 211, 211)), "Light Gray");
    EXPECT_EQ(names.at(Color(0, 0, 0)), "Black");
    EXPECT_EQ(names.at(Color(50, 60, 72)), "Dark Slate");
    EXPECT_EQ(names.at(Color(255, 176, 20)), "Star Amber");
    EXPECT_EQ(names.at(Color(140, 97, 11)), "Solar Amber");
    for (const auto& [color, name] : names)
        EXPECT_FALSE(name.empty()) << ut::toString(color);
}
