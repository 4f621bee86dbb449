#include "common/world/rules/coordinates.h"

#include "common/data/containerencoding.h"
#include "common/data/datatable.h"
#include "common/util/work/format.h"
#include "tests/common/data/streambytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{

using test::Bytes;

TEST(Coordinates, ValueConstructorsAndArithmeticClampIntoTheGalaxy)
{
    struct Case
    {
        Coordinates value;
        int x, y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {Coordinates(), 0, 0},
        {Coordinates(600, -600), 500, -499},
        {Coordinates(-0.7f, 3.9f), 0, 3},
        {Coordinates(-499.9f, 500.9f), -499, 500},
        {Coordinates(1e30f, nan), 500, 0},
        {Coordinates(glm::ivec2(-1000, 7)), -499, 7},
        {Coordinates(499, 0) + Coordinates(5, 0), 500, 0},
        {Coordinates(-499, 0) - Coordinates(1, 0), -499, 0},
        {-Coordinates(500, 7), -499, -7},
        {-Coordinates(-499, 7), 499, -7},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value.x, c.x) << c.value;
        EXPECT_EQ(c.value.y, c.y) << c.value;
    }

    Coordinates moving(498, -498);
    moving += Coordinates(10, 1);
    EXPECT_EQ(moving, Coordinates(500, -497));
    moving -= Coordinates(0, 10);
    EXPECT_EQ(moving, Coordinates(500, -499));
    moving.set(-2000, 3);
    EXPECT_EQ(moving, Coordinates(-499, 3));
}

TEST(Coordinates, DirectWritesAndCopiesKeepAnyValueUntilClamped)
{
    Coordinates raw;
    raw.x = 2000;
    raw.y = -2000;
    const Coordinates copy = raw;
    Coordinates assigned;
    assigned = raw;
    EXPECT_EQ(copy.x, 2000);
    EXPECT_EQ(assigned.y, -2000);
    assigned.clamp();
    EXPECT_EQ(assigned, Coordinates(500, -499));
}

TEST(Coordinates, OrderIsByXThenY)
{
    std::vector<Coordinates> values{{1, 5}, {0, 9}, {1, -2}};
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<Coordinates>{{0, 9}, {1, -2}, {1, 5}}));

    const Coordinates a(1, -2), b(1, 5);
    EXPECT_TRUE(a < b && b > a && a <= b && b >= a && a <= a && a >= a);
    EXPECT_FALSE(a < a || a > a || a == b || !(a != b));
}

TEST(Coordinates, TextsAndDistances)
{
    EXPECT_EQ(Coordinates().toString(), "(0:0)");
    EXPECT_EQ(Coordinates(12, -3).toString(), "(12:-3)");
    EXPECT_EQ(Coordinates(-1, 20).toFileName(), "-1_20");
    std::ostringstream stream;
    stream << Coordinates(12, -3);
    EXPECT_EQ(stream.str(), "(12:-3)");
    EXPECT_EQ(ut::format("Sector %s", Coordinates(12, -3)), "Sector (12:-3)");

    EXPECT_EQ(distance2(Coordinates(0, 0), Coordinates(3, 4)), 25.0f);
    EXPECT_EQ(distance(Coordinates(0, 0), Coordinates(3, 4)), 5.0f);
    EXPECT_EQ(distance2(Coordinates(-499, -499), Coordinates(500, 500)), 1996002.0f);
    EXPECT_EQ(getMinCoordinate(), -499);
    EXPECT_EQ(getMaxCoordinate(), 500);
    EXPECT_EQ(getGalaxySize(), 1000);
}

TEST(Coordinates, StreamFormIsTwoSixteenBitValuesClampedWhenRead)
{
    EXPECT_EQ(test::encode(Coordinates(12, -3)), (Bytes{0x0C, 0x00, 0xFD, 0xFF}));
    Coordinates raw;
    raw.x = 0x12345; // only the low 16 bits are written
    EXPECT_EQ(test::encode(raw), (Bytes{0x45, 0x23, 0x00, 0x00}));

    DataStream extreme = test::streamOf({0x00, 0x80, 0xFF, 0x7F});
    Coordinates read;
    extreme >> read;
    EXPECT_EQ(read, Coordinates(-499, 500));

    DataStream roundTrip;
    roundTrip << Coordinates(-7, 321);
    roundTrip >> read;
    EXPECT_EQ(read, Coordinates(-7, 321));

    // A sector set is written in order; values out of range are corrected as they are read.
    DataStream setStream = test::streamOf({2, 0, 0, 0, 0x00, 0x80, 0, 0, 0xE8, 0x03, 0, 0});
    std::set<Coordinates> sectors;
    setStream >> sectors;
    EXPECT_EQ(sectors, (std::set<Coordinates>{{-499, 0}, {500, 0}}));

    DataStream shortStream = test::streamOf({0x01, 0x00, 0x02});
    Coordinates untouched(4, 4);
    EXPECT_THROW(shortStream >> untouched, std::out_of_range);
    EXPECT_EQ(untouched, Coordinates(4, 4));
}

TEST(Coordinates, TableFormUsesPrefixedColumnsAndClampsWhenRead)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    Coordinates(-12, 34).toRow("sector_", row);
    EXPECT_EQ(row.get<int32_t>("sector_x", 0), -12);
    EXPECT_EQ(row.get<int32_t>("sector_y", 0), 34);
    EXPECT_EQ(Coordinates::fromRow("sector_", row), Coordinates(-12, 34));

    row.set<int32_t>("far_x", 9000);
    // far_y is missing and reads 0.
    EXPECT_EQ(Coordinates::fromRow("far_", row), Coordinates(500, 0));
}

} // namespace
