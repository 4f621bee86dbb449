#include "common/world/rules/gamesettings.h"

#include <gtest/gtest.h>

TEST(GameSettings, ApplyPublishesANewSnapshotAndLeavesHeldOnesAlone)
{
    const auto held = GameSettings::current();
    EXPECT_FALSE(held->devMode);
    GameSettings settings = *held;
    settings.devMode = true;
    settings.difficulty = 7; // stored as given
    settings.apply();
    EXPECT_TRUE(GameSettings::current()->devMode);
    EXPECT_EQ(GameSettings::current()->difficulty, 7);
    EXPECT_FALSE(held->devMode) << "a reader's snapshot never changes under it";
    held->apply();
    EXPECT_EQ(*GameSettings::current(), *held);
}
