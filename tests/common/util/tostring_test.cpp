#include "common/util/tostring.h"

#include "common/util/localization.h"

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(ToString, ScalarsUseTheirPlainTexts)
{
    EXPECT_EQ(ut::toString(true), "true");
    EXPECT_EQ(ut::toString(false), "false");
    EXPECT_EQ(ut::toString(std::string("as is")), "as is");

    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {{0.5, "0.5"},          {1.0, "1"},        {100.0, "100"},  {-0.25, "-0.25"},
                          {3.14159265, "3.14159"}, {1000000.0, "1e+06"}, {1234567.0, "1.23457e+06"},
                          {0.00001, "1e-05"},     {0.0001, "0.0001"}};
    for (const auto& c : cases)
        EXPECT_EQ(ut::toString(c.value), c.expected) << c.expected;
    EXPECT_EQ(ut::toString(0.1f), "0.1");
}

TEST(ToString, PathsAreQuotedWithAmpersandEscapes)
{
    EXPECT_EQ(ut::toString(boost::filesystem::path()), "\"\"");
    EXPECT_EQ(ut::toString(boost::filesystem::path("a&b")), "\"a&&b\"");
    EXPECT_EQ(ut::toString(boost::filesystem::path("say \"hi\"")), "\"say &\"hi&\"\"");
}

TEST(ToString, OptionsGiveTheirHelpText)
{
    boost::program_options::options_description options("Server");
    options.add_options()("galaxy", "galaxy folder");
    const std::string text = ut::toString(options);
    EXPECT_NE(text.find("Server"), std::string::npos);
    EXPECT_NE(text.find("--galaxy"), std::string::npos);
    EXPECT_NE(text.find("galaxy folder"), std::string::npos);
}

TEST(Join, PutsTheSeparatorOnlyBetweenNeighbours)
{
    EXPECT_EQ(ut::join(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(ut::join(std::vector<std::string>{"one"}, ", "), "one");
    EXPECT_EQ(ut::join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(ut::join(std::vector<std::string>{"a", "b"}, ""), "ab");
    EXPECT_EQ(ut::join(std::vector<int>{-1, 1000000, 7}, ","), "-1,1000000,7");
}

TEST(Join, WalksSetsAndMapsInKeyOrder)
{
    std::set<int> indices;
    indices.insert(3);
    indices.insert(1);
    indices.insert(2);
    EXPECT_EQ(ut::join(indices, ","), "1,2,3");

    const std::map<int, std::string> names{{2, "b"}, {1, "a"}};
    EXPECT_EQ(ut::join(names, ", "), "<1, a>, <2, b>");
    const std::map<int, std::map<int, std::string>> nested{{1, {{1, "x"}, {2, "y"}}}, {2, {}}};
    EXPECT_EQ(ut::join(nested, "; "), "<1, [<1, x>, <2, y>]>; <2, []>");
}

TEST(Join, UsesTheStreamFormsOfPathsAndThreads)
{
    const std::set<boost::filesystem::path> paths{"b&c", "a"};
    EXPECT_EQ(ut::join(paths, " "), "\"a\" \"b&&c\"");
    EXPECT_EQ(ut::join(std::vector<std::thread::id>{std::thread::id()}, ", "),
              "thread::id of a non-executing thread");
}

TEST(Join, PluralFormsJoinAsTheirTranslatedTexts)
{
    const std::vector<ut::PluralForm> forms{ut::PluralForm("Cargo"), ut::PluralForm("${i} ship", "${i} ships", 3),
                                            ut::PluralForm("${i} ship", "${i} ships", 1)};
    EXPECT_EQ(ut::join(forms, ", "), "Cargo, 3 ships, 1 ship");
}
