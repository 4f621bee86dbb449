#include "common/entity/asleep.h"

#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Records the listener calls in order, under its name.
class Listener : public cp::Asleep::CallbackReceiver
{
public:
    Listener(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onAsleep(cp::Asleep&) override { log.push_back(name + " asleep"); }
    void onAwake(cp::Asleep&) override { log.push_back(name + " awake"); }

private:
    std::vector<std::string>& log;
    std::string name;
};

class AsleepTest : public testing::Test
{
protected:
    AsleepTest()
    {
        asleep = static_cast<cp::Asleep*>(entity.addComponent(cp::Asleep::Type));
        entity.setScene(&scene);
    }

    test::FakeScene scene;
    Entity entity;
    cp::Asleep* asleep = nullptr;
};

TEST_F(AsleepTest, FallsAsleepOnlyPastBothThresholds)
{
    struct Case
    {
        float step;
        int sleepsInUpdate;
    };
    const Case cases[] = {{1.0f, 7}, {10.0f, 6}, {0.5f, 13}};
    for (const auto& c : cases)
    {
        asleep->forceWakeUp("start");
        scene.putAsleep.clear();
        int update = 0;
        while (asleep->getState() != cp::Asleep::Sleeping && update < 100)
        {
            ++update;
            asleep->update(c.step);
        }
        EXPECT_EQ(update, c.sleepsInUpdate) << c.step;
        ASSERT_EQ(scene.putAsleep.size(), 1u);
        EXPECT_EQ(scene.putAsleep[0], &entity);
        // Asleep, the counters go on but nobody is told again.
        asleep->update(c.step);
        EXPECT_EQ(scene.putAsleep.size(), 1u);
        EXPECT_EQ(asleep->getIdleFrames(), update + 1);
    }
}

TEST_F(AsleepTest, WakeUpTellsSceneAndListenersOnlyWhenNotAwakeButForcedWakeUpAlways)
{
    std::vector<std::string> log;
    Listener low(log, "low"), high(log, "high");
    asleep->addListener(&low, 0);
    asleep->addListener(&high, 5);
    asleep->addListener(&high, 5);

    asleep->wakeUp("onTranslationChanged");
    EXPECT_EQ(asleep->getState(), cp::Asleep::Awake);
    EXPECT_EQ(log, (std::vector<std::string>{"high awake", "low awake"}));
    EXPECT_EQ(scene.woken.size(), 1u);

    asleep->update(2.0f);
    asleep->wakeUp("impulse");
    EXPECT_EQ(asleep->getWakeReason(), "impulse");
    EXPECT_EQ(asleep->getIdleTime(), 0.0f);
    EXPECT_EQ(asleep->getIdleFrames(), 0);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(scene.woken.size(), 1u);

    entity.forceWakeUp("Inserted into sector");
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(scene.woken.size(), 2u);
    EXPECT_EQ(asleep->getWakeReason(), "Inserted into sector");

    asleep->fallAsleep();
    asleep->fallAsleep();
    EXPECT_EQ(log, (std::vector<std::string>{"high awake", "low awake", "high awake", "low awake", "high asleep",
                                             "low asleep"}));
    entity.wakeUp("Thrusters strafing");
    EXPECT_EQ(asleep->getState(), cp::Asleep::Awake);
    EXPECT_EQ(scene.woken.size(), 3u);
}

TEST(Asleep, WithoutSceneOnlyReasonAndCountersChange)
{
    Entity entity;
    auto asleep = static_cast<cp::Asleep*>(entity.addComponent(cp::Asleep::Type));
    for (int i = 0; i < 20; ++i)
        asleep->update(1.0f);
    entity.wakeUp("force");
    entity.forceWakeUp("forced");
    asleep->fallAsleep();
    EXPECT_EQ(asleep->getState(), cp::Asleep::Undecided);
    EXPECT_EQ(asleep->getWakeReason(), "forced");
    EXPECT_EQ(asleep->getIdleFrames(), 0);

    // An entity without the component ignores wake-ups.
    Entity bare;
    bare.wakeUp("x");
    bare.forceWakeUp("y");
}

TEST_F(AsleepTest, RegistersForAwakeUpdatesAndClonesWithoutListeners)
{
    entity.addComponent(cp::Position(nullptr));
    entity.initialize();
    EXPECT_EQ(scene.awakeUpdated.count(asleep), 1u);

    std::vector<std::string> log;
    Listener listener(log, "l");
    asleep->addListener(&listener);
    asleep->wakeUp("New AI State");
    asleep->update(1.5f);
    std::unique_ptr<cp::Asleep> copy(static_cast<cp::Asleep*>(asleep->clone()));
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(copy->getState(), cp::Asleep::Awake);
    EXPECT_EQ(copy->getWakeReason(), "New AI State");
    EXPECT_EQ(copy->getIdleTime(), 1.5f);
    EXPECT_EQ(copy->getIdleFrames(), 1);
    copy->setEntity(&entity);
    copy->forceWakeUp("again");
    EXPECT_EQ(log.size(), 1u) << "the copy has no listeners";

    // Nothing is written or read.
    DataStream stream;
    asleep->serialize(stream);
    EXPECT_EQ(stream.size(), 0u);
}

} // namespace

TEST(AsleepOfAPlan, PlanChangesWakeTheEntity)
{
    test::FakeScene scene;
    Entity entity(&scene);
    auto* asleep = static_cast<cp::Asleep*>(entity.addComponent(cp::Asleep::Type));
    entity.addComponent(cp::Position(nullptr));
    auto* plan = static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type));
    entity.initialize();

    asleep->fallAsleep();
    plan->addBlock(glm::vec3(0), glm::vec3(1), -1, 0, Color(), Material(0), Matrix(), 1);
    EXPECT_EQ(asleep->getState(), cp::Asleep::Awake);
    EXPECT_EQ(asleep->getWakeReason(), "onBlockPlanChanged");
}
