#include "common/util/work/valuehelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Optional, GetThrowsUntilAValueIsSet)
{
    ut::Optional<std::string> optional;
    EXPECT_FALSE(optional.isSet());
    try
    {
        optional.get();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "get(): Optional isn't initialized");
    }
    EXPECT_FALSE(optional.isSet());

    optional.set("held");
    EXPECT_TRUE(optional.isSet());
    EXPECT_EQ(optional.get(), "held");
    const ut::Optional<std::string>& constant = optional;
    EXPECT_EQ(constant.get(), "held");
}

TEST(GetOrCreate, MakesTheObjectOnceAndKeepsIt)
{
    std::shared_ptr<std::vector<int>> list;
    std::vector<int>& first = ut::getOrCreate(list);
    ASSERT_TRUE(list);
    EXPECT_TRUE(first.empty());
    first.push_back(3);
    EXPECT_EQ(&ut::getOrCreate(list), &first);
    EXPECT_EQ(ut::getOrCreate(list).size(), 1u);
}

TEST(PointDistance, IsTheEuclideanDistanceOfTwoPoints)
{
    EXPECT_EQ(ut::distance(glm::vec3(1.5f, -2.0f, 7.0f), glm::vec3(1.5f, -2.0f, 7.0f)), 0.0f);
    EXPECT_EQ(ut::distance(glm::vec3(0.0f), glm::vec3(1.0f, 2.0f, 2.0f)), 3.0f);
    EXPECT_EQ(ut::distance(glm::vec3(1.0f, 2.0f, 2.0f), glm::vec3(0.0f)), 3.0f);
}
