#include "common/components/durability.h"

#include <gtest/gtest.h>

namespace
{

TEST(Durability, MaximumAndCurrentFollowTheirRules)
{
    cp::Durability hull(nullptr);
    EXPECT_EQ(hull.getFraction(), 0.0f);

    hull.setMaxDurability(100.0);
    EXPECT_EQ(hull.getDurability(), 100.0);
    hull.setDurability(40.0);
    hull.setMaxDurability(150.0);
    EXPECT_EQ(hull.getDurability(), 90.0);
    hull.setMaxDurability(50.0);
    EXPECT_EQ(hull.getDurability(), 50.0);
    EXPECT_FLOAT_EQ(hull.getFraction(), 1.0f);
    hull.setMaxDurability(-5.0);
    EXPECT_EQ(hull.getMaxDurability(), 0.0);
    EXPECT_EQ(hull.getDurability(), 0.0);

    struct Case
    {
        double value;
        bool invincible;
        double expected;
    };
    hull.setMaxDurability(100.0);
    const Case cases[] = {{250.0, false, 100.0}, {-3.0, false, 0.0}, {0.0, true, 1.0}, {30.0, true, 30.0}};
    for (const Case& c : cases)
    {
        hull.setInvincible(c.invincible);
        hull.setDurability(c.value);
        EXPECT_EQ(hull.getDurability(), c.expected) << c.value;
    }
}

} // namespace
