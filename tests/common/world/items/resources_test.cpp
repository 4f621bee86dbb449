#include "common/world/items/resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Resources, RoundsDoublesHalfAwayFromZeroOrRefusesWhole)
{
    Resources resources;
    ASSERT_TRUE(resources.fromDoubles({2.5, -2.5, 2.4, -0.4}));
    EXPECT_EQ(resources[0], 3);
    EXPECT_EQ(resources[1], -3);
    EXPECT_EQ(resources[2], 2);
    EXPECT_EQ(resources[3], 0);
    EXPECT_EQ(resources[6], 0) << "missing values count 0";

    const Resources before = resources;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {1e19, -1e19, 9223372036854775808.0, nan})
    {
        EXPECT_FALSE(resources.fromDoubles({1.0, bad})) << bad;
        EXPECT_EQ(resources, before) << bad;
    }
    EXPECT_TRUE(resources.fromDoubles({-9223372036854775808.0}));
    EXPECT_EQ(resources[0], std::numeric_limits<int64_t>::min());
}
