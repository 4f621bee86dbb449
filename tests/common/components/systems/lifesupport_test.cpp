#include "common/components/systems/lifesupport.h"

#include "common/data/datastream.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

// A crew of members and capacity that records what it lost.
class FakeCrew : public cp::BaseComponent, public cp::LifeSupport::CrewMembers
{
public:
    static constexpr int Type = 202;
    static constexpr int Slot = 19;

    FakeCrew(int members, int maxSize) : BaseComponent(nullptr, Type, Slot), members(members), maxSize(maxSize) {}

    int32_t getMemberCount() const override { return members; }
    int32_t getMaxSize() const override { return maxSize; }
    void removeMembers(unsigned count) override
    {
        removed += int(count);
        members -= std::min(int(count), members);
    }
    FakeCrew* clone() const override { return new FakeCrew(*this); }

    int members;
    int maxSize;
    int removed = 0;
};

struct LossReceiver : cp::LifeSupport::CallbackReceiver
{
    void onCrewLost(cp::LifeSupport&, int count) override { losses.push_back(count); }
    std::vector<int> losses;
};

BlockPlan hullAndQuarters()
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(2.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    plan.addBlock(glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(2.0f), 0, 1, Color(), Material(0), Matrix(), 6);
    plan.addBlock(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(2.0f), 1, 2, Color(), Material(0), Matrix(), 3);
    return plan;
}

// A craft with plan and life support in a scene; crew members and capacity,
// or no crew component for a negative member count.
struct Craft
{
    Craft(int members, int maxSize)
    {
        plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
        plan->setPlan(hullAndQuarters());
        if (members >= 0)
            crew = static_cast<FakeCrew*>(entity.addComponent(FakeCrew(members, maxSize)));
        lifeSupport = static_cast<cp::LifeSupport*>(entity.addComponent(cp::LifeSupport::Type));
        scene.addEntity(entity);
        entity.initialize();
        lifeSupport->registerCallbackReceiver(&receiver);
    }

    // Runs the 10 s checks for that many seconds at the given energy factor.
    void run(double seconds, float factor)
    {
        lifeSupport->setEnergyFactor(factor);
        for (double passed = 0.0; passed < seconds; passed += 10.0)
            scene.advance(10.0);
    }

    int removed() const { return crew ? crew->removed : 0; }

    test::FakeScene scene;
    Entity entity;
    cp::Plan* plan = nullptr;
    FakeCrew* crew = nullptr;
    cp::LifeSupport* lifeSupport = nullptr;
    LossReceiver receiver;
};

TEST(LifeSupportTest, RequirementIsTheDrainOfHullAndQuarters)
{
    Craft craft(-1, 0);
    const cp::LifeSupport* lifeSupport = craft.lifeSupport;
    const auto statistics = craft.plan->getStatistics();
    const double expected = statistics->getBlockEnergyDrain(1) + statistics->getBlockEnergyDrain(2) +
                            statistics->getBlockEnergyDrain(6);
    EXPECT_GT(statistics->getBlockEnergyDrain(6), 0.0);
    EXPECT_EQ(lifeSupport->getRequiredEnergy(), expected);
    EXPECT_LT(lifeSupport->getRequiredEnergy(), statistics->getTotalEnergyDrain());
    EXPECT_TRUE(lifeSupport->updatesInWeakUpdate());
}

TEST(LifeSupportTest, CrewDiesAfterTheGraceTimeWhileOvercrowdedForTheSupply)
{
    Craft craft(60, 100);
    craft.run(120.0, 0.5f);
    EXPECT_EQ(craft.lifeSupport->getGraceTime(), 0.0);
    EXPECT_EQ(craft.removed(), 0);

    craft.run(30.0, 0.5f);
    EXPECT_EQ(craft.removed(), 3);
    EXPECT_EQ(craft.receiver.losses, (std::vector<int>{1, 1, 1}));
}

TEST(LifeSupportTest, LossPerCheckFollowsCapacityAndSupply)
{
    struct Case
    {
        const char* what;
        int members, maxSize;
        float factor;
        int lost;
    };
    const Case cases[] = {
        {"at the supplied share", 50, 100, 0.5f, 0},
        {"one percent of 300", 300, 300, 0.5f, 3},
        {"at least one", 10, 20, 0.0f, 1},
        {"no capacity, crew aboard", 5, 0, 0.5f, 1},
        {"no capacity, no crew", 0, 0, 0.0f, 0},
        {"no crew component", -1, 0, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        Craft craft(c.members, c.maxSize);
        craft.run(130.0, c.factor);
        EXPECT_EQ(craft.removed(), c.lost) << c.what;
        EXPECT_EQ(craft.receiver.losses, c.lost ? std::vector<int>{c.lost} : std::vector<int>{}) << c.what;
    }
}

TEST(LifeSupportTest, FullPowerRefillsTheGraceTimeAtTwiceTheRate)
{
    Craft craft(-1, 0);
    craft.run(100.0, 0.5f);
    EXPECT_EQ(craft.lifeSupport->getGraceTime(), 20.0);
    craft.run(10.0, 1.0f);
    EXPECT_EQ(craft.lifeSupport->getGraceTime(), 40.0);
    craft.run(100.0, 1.0f);
    EXPECT_EQ(craft.lifeSupport->getGraceTime(), 120.0);
}

TEST(LifeSupportTest, BadTimeStepsMoveNothing)
{
    Craft craft(60, 100);
    craft.lifeSupport->setEnergyFactor(0.0f);
    craft.lifeSupport->update(std::numeric_limits<float>::infinity());
    craft.lifeSupport->update(std::numeric_limits<float>::quiet_NaN());
    craft.lifeSupport->update(-50.0f);
    EXPECT_EQ(craft.lifeSupport->getGraceTime(), 120.0);
    EXPECT_EQ(craft.removed(), 0);
}

TEST(LifeSupportTest, CloneKeepsGraceTimeRequirementAndFactor)
{
    Craft craft(60, 100);
    craft.run(50.0, 0.25f);
    std::unique_ptr<cp::LifeSupport> copy(craft.lifeSupport->clone());
    EXPECT_EQ(copy->getGraceTime(), 70.0);
    EXPECT_EQ(copy->getRequiredEnergy(), craft.lifeSupport->getRequiredEnergy());
    EXPECT_EQ(copy->getEnergyFactor(), 0.25f);
}

TEST(LifeSupportTest, StreamFormIsTheConsumersFiveBytesWithoutTheGraceTime)
{
    Craft craft(60, 100);
    craft.run(50.0, 0.0f);
    EXPECT_EQ(craft.lifeSupport->getPriority(), 25);
    craft.lifeSupport->setPriority(7);

    DataStream stream;
    craft.lifeSupport->serialize(stream);
    EXPECT_EQ(stream.size(), 5u);
    cp::LifeSupport copy(nullptr);
    copy.deserialize(stream);
    EXPECT_EQ(copy.getRawPriority(), 7);
    EXPECT_EQ(copy.getGraceTime(), 120.0);
}

TEST(LifeSupportTest, RequiresAPlan)
{
    Entity entity;
    entity.addComponent(cp::LifeSupport::Type);
    EXPECT_THROW(entity.initialize(), std::runtime_error);
}

} // namespace
