#include "common/util/sortorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// A list box entry: its text followed by display data.
struct Entry
{
    std::string text;
    int tag = 0;
};
using Row = std::vector<Entry>;

std::vector<int> sortedTags(std::vector<Row> rows, ut::RowOrder order)
{
    std::stable_sort(rows.begin(), rows.end(), order);
    std::vector<int> tags;
    for (const Row& row : rows)
        tags.push_back(row.at(1).tag);
    return tags;
}

} // namespace

TEST(RowOrder, SortsByColumnTextAndKeepsEqualRowsInPlace)
{
    // Column 1 holds b, a, b; the tag tells the rows apart.
    std::vector<Row> rows = {{{"x"}, {"b", 1}}, {{"y"}, {"a", 2}}, {{"z"}, {"b", 3}}};
    EXPECT_EQ(sortedTags(rows, {1, true}), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(sortedTags(rows, {1, false}), (std::vector<int>{1, 3, 2}));
}

TEST(RowOrder, ComparesTextsByteWise)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool aFirst;
    };
    const Case cases[] = {
        {"ab", "abc", true},     {"abc", "ab", false},    {"B", "a", true},
        {"a", "B", false},       {"z", "\xC3\xA9", true}, // bytes above 127 sort after ASCII
        {"same", "same", false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> a = {c.a}, b = {c.b};
        EXPECT_EQ((ut::RowOrder{0, true})(a, b), c.aFirst) << c.a << " / " << c.b;
        // Descending swaps the roles, and equal texts stay unordered both ways.
        EXPECT_EQ((ut::RowOrder{0, false})(b, a), c.aFirst) << c.a << " / " << c.b;
    }
}

TEST(RowOrder, RefusesRowWithoutTheColumn)
{
    Row full = {{"a"}, {"b"}}, shorter = {{"a"}};
    ut::RowOrder order{1, true};
    EXPECT_THROW(order(full, shorter), std::out_of_range);
    EXPECT_THROW(order(shorter, full), std::out_of_range);
    EXPECT_THROW((ut::RowOrder{-1, true})(full, full), std::out_of_range);
}

TEST(NearestFirstOrder, OrdersBoxCentresByDistanceFromThePoint)
{
    ut::NearestFirstOrder order{{10, 0, 0}};
    Box near = Box::fromCorners({8, -1, -1}, {10, 1, 1});    // centre 1 away
    Box far = Box::fromCorners({-1, -1, -1}, {1, 1, 1});     // centre 10 away
    Box alsoNear = Box::fromCorners({9, 1, -1}, {11, 1, 1}); // centre (10, 1, 0), also 1 away
    EXPECT_TRUE(order(near, far));
    EXPECT_FALSE(order(far, near));
    EXPECT_FALSE(order(near, alsoNear));
    EXPECT_FALSE(order(alsoNear, near));

    std::vector<Box> boxes = {far, near, Box::fromCorners({4, 4, 4}, {6, 6, 6})};
    std::sort(boxes.begin(), boxes.end(), order);
    EXPECT_EQ(boxes[0].lower, near.lower);
    EXPECT_EQ(boxes[2].lower, far.lower);
}

namespace
{

struct Design
{
    bool matchesFilter;
    bool isFolder;
    std::vector<std::string> texts;
    int tag;
};

std::vector<int> sortedDesigns(std::vector<Design> designs)
{
    std::stable_sort(
        designs.begin(), designs.end(),
        [](const Design& a, const Design& b) {
            return ut::DesignOrder()({a.matchesFilter, a.isFolder, a.texts}, {b.matchesFilter, b.isFolder, b.texts});
        });
    std::vector<int> tags;
    for (const Design& design : designs)
        tags.push_back(design.tag);
    return tags;
}

} // namespace

TEST(DesignOrder, SortsMatchesThenFoldersThenNamesNaturally)
{
    std::vector<Design> designs = {
        {true, false, {"Ship 10", "x"}, 1}, {true, false, {"ship 9"}, 2}, {false, true, {"Archive"}, 3},
        {true, true, {"Zeta"}, 4},          {true, false, {}, 5},         {true, false, {""}, 6},
        {false, false, {"alpha"}, 7},       {true, true, {"beta"}, 8},    {true, false, {"SHIP 9"}, 9},
    };
    // Matching folders, matching named designs (ship 9 before Ship 10; equal
    // names keep their order), matching unnamed, then the others the same way.
    EXPECT_EQ(sortedDesigns(designs), (std::vector<int>{8, 4, 2, 9, 1, 5, 6, 3, 7}));
}

TEST(CraftSwitch, FormatsTheTeleportCommandForTheChosenCraft)
{
    const std::vector<std::string> names = {"Mine", "Hauler 2", "Alliance Flagship"};
    // Crafts after the boundary index are the alliance's.
    EXPECT_EQ(ut::craftSwitchCommand(12, -7, 1, 3, 40, names, 0), "/teleporttoship 12 -7 3 \"Mine\"");
    EXPECT_EQ(ut::craftSwitchCommand(12, -7, 1, 3, 40, names, 1), "/teleporttoship 12 -7 3 \"Hauler 2\"");
    EXPECT_EQ(ut::craftSwitchCommand(12, -7, 1, 3, 40, names, 2), "/teleporttoship 12 -7 40 \"Alliance Flagship\"");
    // A new window's boundary is 0.
    EXPECT_EQ(ut::craftSwitchCommand(0, 0, 0, 3, 40, names, 1), "/teleporttoship 0 0 40 \"Hauler 2\"");
    // Names with format directives stay as they are.
    EXPECT_EQ(ut::craftSwitchCommand(1, 2, 5, 3, 40, {"100% %s"}, 0), "/teleporttoship 1 2 3 \"100% %s\"");
}

TEST(CraftSwitch, SendsNothingWithoutASelectionOrForAQuotedName)
{
    const std::vector<std::string> names = {"Mine", "Evil\" 1 2 \"x"};
    EXPECT_EQ(ut::craftSwitchCommand(1, 2, 0, 3, 4, names, -1), std::nullopt);
    EXPECT_EQ(ut::craftSwitchCommand(1, 2, 0, 3, 4, names, 2), std::nullopt);
    EXPECT_EQ(ut::craftSwitchCommand(1, 2, 0, 3, 4, {}, 0), std::nullopt);
    EXPECT_EQ(ut::craftSwitchCommand(1, 2, 0, 3, 4, names, 1), std::nullopt);
}
