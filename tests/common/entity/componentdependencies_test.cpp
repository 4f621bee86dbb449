#include "common/entity/componentdependencies.h"

#include "common/entity/entity.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

TEST(ComponentDependencies, GivesEachTypesDirectRequirements)
{
    struct Case
    {
        int type;
        std::set<int> expected;
    };
    const Case cases[] = {
        {1, {1, 2}},        {2, {1, 2}},         {100, {1, 2}},
        {0, {1, 2}},        {-1, {1, 2}},        {207, {1, 2, 7}},
        {215, {1, 2, 3, 9, 13, 202, 213}},       {505, {1, 2, 207, 210, 506}},
        {20504, {1, 2, 200}}, {21000, {1, 2}},   {16, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getComponentDependencies(c.type), c.expected) << c.type;
    EXPECT_EQ(&getComponentDependencies(1), &getComponentDependencies(100));
    EXPECT_EQ(buildComponentDependencyTable().size(), 106u);
    EXPECT_EQ(&buildComponentDependencyTable(), &buildComponentDependencyTable());
}

TEST(ComponentDependencies, EveryRequiredTypeHasASlot)
{
    for (const auto& [type, required] : buildComponentDependencyTable())
    {
        EXPECT_NO_THROW(TypeToSlot(type)) << type;
        for (const int member : required)
            EXPECT_NO_THROW(TypeToSlot(member)) << type << " needs " << member;
    }
}

class DependencyCompletionTest : public testing::Test
{
protected:
    DependencyCompletionTest()
    {
        entity.addComponent(2);
        entity.addComponent(1);
        test::callLog().clear();
    }

    // The numbers of the components made since the fixture was set up, in order.
    static std::vector<int> added()
    {
        std::vector<int> types;
        for (const std::string& call : test::callLog())
        {
            if (call.rfind("new ", 0) == 0)
                types.push_back(std::stoi(call.substr(4)));
        }
        return types;
    }

    test::ProbeRegistry probes;
    Entity entity;
};

TEST_F(DependencyCompletionTest, AddsTheTypeFirstThenItsRequirementsDepthFirst)
{
    struct Case
    {
        int type;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {505, {505, 207, 7, 210, 4, 506}},
        {215, {215, 3, 9, 13, 6, 202, 213}},
        {212, {212, 13, 6, 206, 3, 12, 203, 207, 7}},
    };
    test::ServerLikeHooks server;
    for (const Case& c : cases)
    {
        Entity fresh;
        fresh.addComponent(2);
        fresh.addComponent(1);
        test::callLog().clear();
        addComponentWithDependencies(fresh, c.type);
        EXPECT_EQ(added(), c.expected) << c.type;
    }
}

TEST_F(DependencyCompletionTest, APresentTypeStopsTheCompletion)
{
    entity.addComponent(505);
    test::callLog().clear();
    addComponentWithDependencies(entity, 505);
    EXPECT_TRUE(added().empty());
}

TEST_F(DependencyCompletionTest, OnlyTheGivenNumberCanFail)
{
    EXPECT_THROW(addComponentWithDependencies(entity, 100), std::runtime_error);
    EXPECT_TRUE(added().empty());
    EXPECT_THROW(addComponentsWithDependencies(entity, {3, 100, 202}), std::runtime_error);
    EXPECT_EQ(added(), std::vector<int>{3});
}

TEST_F(DependencyCompletionTest, ATypeTheProgramDoesNotMakeStillGetsItsRequirements)
{
    test::ClientLikeHooks client;
    addComponentWithDependencies(entity, 20000);
    EXPECT_EQ(added(), (std::vector<int>{3, 202, 203}));
}

TEST_F(DependencyCompletionTest, PositionComesBackWhenMissing)
{
    Entity withoutPosition;
    withoutPosition.addComponent(1);
    test::callLog().clear();
    addComponentWithDependencies(withoutPosition, 201);
    EXPECT_EQ(added(), (std::vector<int>{201, 2}));
}

} // namespace
