#include "common/components/systems/cloningpods.h"

#include "common/components/crew/crew.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"
#include "tests/common/components/markrecorder.h"
#include "tests/common/data/streambytes.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using CrewMan = cp::Crew::CrewMan;

struct Recorder : cp::CloningPods::CallbackReceiver
{
    void onCloningStarted(cp::CloningPods&, uint32_t n) override { calls.push_back("started " + std::to_string(n)); }
    void onCloningCancelled(cp::CloningPods&, uint32_t n) override { calls.push_back("cancelled " + std::to_string(n)); }
    void onCloningFinished(cp::CloningPods&, uint32_t n) override { calls.push_back("finished " + std::to_string(n)); }
    void onCloningProgress(cp::CloningPods&) override { calls.push_back("progress"); }
    std::vector<std::string> calls;
};

// A hull block and cloning pods of that capacity (two cubic units grow one).
BlockPlan podPlan(int capacity)
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(2.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    if (capacity > 0)
        plan.addBlock(glm::vec3(0.0f, 0.0f, 1.0f + float(capacity)), glm::vec3(1.0f, 1.0f, 2.0f * float(capacity)), 0,
                      1, Color(), Material(0), Matrix(), 58);
    return plan;
}

// A craft with plan, crew members and pods in a server- or client-like scene.
struct Craft
{
    Craft(int capacity, int members, bool server = true)
    {
        scene.serverSector = server;
        scene.onClient = !server;
        static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type))->setPlan(podPlan(capacity));
        crew = static_cast<cp::Crew*>(entity.addComponent(cp::Crew::Type));
        pods = static_cast<cp::CloningPods*>(entity.addComponent(cp::CloningPods::Type));
        scene.addEntity(entity);
        entity.initialize();
        crew->add(uint32_t(members), CrewMan(CrewProfession::None));
        pods->registerCallbackReceiver(&recorder);
        pods->setEnergyFactor(1.0f);
    }

    void run(double seconds, float step = 100.0f)
    {
        for (double passed = 0.0; passed < seconds; passed += step)
            scene.runUpdatePass(step);
    }

    test::FakeScene scene;
    Entity entity;
    cp::Crew* crew = nullptr;
    cp::CloningPods* pods = nullptr;
    Recorder recorder;
};

DataStream fullForm(uint32_t capacity, uint32_t length, float frontTime)
{
    DataStream out;
    out << int32_t(-1) << true << capacity << length << frontTime;
    return out;
}

} // namespace

TEST(CloningPods, NewFullFormIsSeventeenBytesAndAQueueReadsBackPadded)
{
    cp::CloningPods pods(nullptr);
    DataStream out;
    pods.serialize(out);
    EXPECT_EQ(test::bytesOf(out), (test::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    DataStream in = fullForm(1, 3, 120.0f);
    pods.deserialize(in);
    EXPECT_EQ(pods.getClones(), (std::vector<float>{120.0f, 0.0f, 0.0f}));
    EXPECT_EQ(in.remaining(), 0u);
    in = fullForm(1, 1, 60.0f);
    pods.deserialize(in);
    EXPECT_EQ(pods.getClones(), (std::vector<float>{60.0f})) << "cut from the back";
}

TEST(CloningPods, RefusesHostileLengthsAndTimesWithoutAllocating)
{
    const struct
    {
        const char* what;
        uint32_t length;
        float time;
    } cases[] = {
        {"every bit set", 0xFFFFFFFF, 0.0f},
        {"the largest int", 0x7FFFFFFF, 0.0f},
        {"one above the cap", cp::CloningPods::maxQueued + 1, 0.0f},
        {"not a number", 2, std::numeric_limits<float>::quiet_NaN()},
        {"infinite", 2, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
    {
        cp::CloningPods pods(nullptr);
        DataStream good = fullForm(4, 2, 30.0f);
        pods.deserialize(good);
        DataStream hostile = fullForm(1, c.length, c.time);
        EXPECT_THROW(pods.deserialize(hostile), std::runtime_error) << c.what;
        EXPECT_EQ(pods.getClones(), (std::vector<float>{30.0f, 0.0f})) << c.what;
        EXPECT_EQ(pods.getCapacity(), 4u) << c.what;
        EXPECT_EQ(pods.getClones().capacity(), 2u) << c.what;
    }
}

TEST(CloningPods, GrowsCapacityClonesAtTheEnergyFactorOnTheServer)
{
    test::MarkRecorder hooks;
    Craft craft(1, 1);
    ASSERT_EQ(craft.pods->getCapacity(), 1u);
    EXPECT_EQ(craft.pods->getClonableCount(3), 3);
    craft.pods->startCloning(3);
    EXPECT_EQ(craft.pods->getRequiredEnergy(), 15'000'000.0 + 500'000'000.0);
    EXPECT_EQ(craft.pods->getCloningProgress(), (cp::CloningPods::Progress{1, 0.0f}));

    craft.pods->setEnergyFactor(0.25f);
    craft.run(3500.0);
    EXPECT_EQ(craft.pods->getQueueLength(), 3u);
    craft.run(100.0);
    EXPECT_EQ(craft.pods->getQueueLength(), 2u) << "a clone takes 3600 s at a quarter power";
    EXPECT_EQ(craft.crew->getNumMembers(CrewMan(CrewProfession::None)), 2);
    EXPECT_EQ(craft.recorder.calls, (std::vector<std::string>{"started 3", "finished 1"}));
    ASSERT_EQ(hooks.events.size(), 2u);
    EXPECT_EQ(hooks.events[1].bytes().front(), cp::CloningPods::Finished);

    Craft empty(0, 1);
    empty.pods->startCloning(1);
    empty.run(1000.0);
    EXPECT_EQ(empty.pods->getQueueLength(), 1u) << "no capacity, no growth";
    EXPECT_EQ(empty.pods->getRequiredEnergy(), 0.0);
}

TEST(CloningPods, OrdersNeedACrewMemberAndStayWithinTheCap)
{
    Craft nobody(1, 0);
    EXPECT_EQ(nobody.pods->getClonableCount(4), 0);
    nobody.pods->startCloning(4);
    EXPECT_EQ(nobody.pods->getQueueLength(), 0u);

    Craft craft(1, 1);
    EXPECT_EQ(craft.pods->getClonableCount(4), 4);
    EXPECT_EQ(craft.pods->getClonableCount(0), 0);
    EXPECT_EQ(craft.pods->getClonableCount(-5), 0);
    craft.pods->startCloning(0);
    EXPECT_TRUE(craft.recorder.calls.empty());

    craft.pods->startCloning(0xFFFFFFFF);
    EXPECT_EQ(craft.pods->getQueueLength(), cp::CloningPods::maxQueued);
    EXPECT_EQ(craft.pods->getClonableCount(std::numeric_limits<int32_t>::max()), 0);
    craft.pods->cancelCloning(10);
    EXPECT_EQ(craft.pods->getClonableCount(std::numeric_limits<int32_t>::max()), 10);
}

TEST(CloningPods, CancelsFromTheBackAndReportsWhatWasRemoved)
{
    Craft craft(1, 1);
    craft.pods->startCloning(3);
    craft.run(100.0);
    craft.pods->cancelCloning(0);
    craft.pods->cancelCloning(-1);
    craft.pods->cancelCloning(1);
    EXPECT_EQ(craft.pods->getClones(), (std::vector<float>{800.0f, 900.0f})) << "the growing clone stays";
    craft.pods->cancelCloning(5);
    EXPECT_EQ(craft.pods->getQueueLength(), 0u);
    EXPECT_EQ(craft.recorder.calls, (std::vector<std::string>{"started 3", "cancelled 1", "cancelled 2"}));
    EXPECT_EQ(craft.crew->getSize(), 1) << "the crew is not touched";
}

TEST(CloningPods, CloneIsLostAtAFullCrew)
{
    Craft craft(1, 1);
    craft.crew->setMaxSize(1);
    craft.crew->setHardMaximum(true);
    craft.pods->startCloning(1);
    craft.run(900.0);
    EXPECT_EQ(craft.pods->getQueueLength(), 0u);
    EXPECT_EQ(craft.crew->getSize(), 1);
    EXPECT_EQ(craft.recorder.calls.back(), "finished 1");
}

TEST(CloningPods, ClientCountsTheFrontDownWithoutFinishingUntilTheServersEvent)
{
    test::MarkRecorder hooks;
    Craft server(1, 1);
    Craft client(1, 1, false);
    server.pods->startCloning(2);
    DataStream started = hooks.events.back().payload;
    client.pods->readUpdate(started);
    EXPECT_EQ(client.recorder.calls, (std::vector<std::string>{"started 2"}));
    ASSERT_TRUE(client.scene.updated.contains(client.pods));

    client.run(1000.0, 1.0f);
    EXPECT_EQ(client.pods->getClones(), (std::vector<float>{0.0f, 0.0f})) << "only the front, never below 0";
    EXPECT_EQ(client.recorder.calls.size(), 1u + 333u);

    server.run(1800.0);
    DataStream finished = hooks.events.back().payload;
    client.pods->readUpdate(finished);
    EXPECT_EQ(client.pods->getQueueLength(), 0u);
    EXPECT_EQ(client.recorder.calls.back(), "finished 1");
    EXPECT_FALSE(client.scene.updated.contains(client.pods));
}

TEST(CloningPods, TableFormKeepsTheQueueAndDefaultsTheTime)
{
    Craft craft(1, 1);
    craft.pods->startCloning(2);
    craft.run(100.0);
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");
    DataBase database;
    DataTable& rows = *database.createTable("entities");
    craft.pods->toDataTable(rows, rows.newRow(), id);

    cp::CloningPods loaded(nullptr);
    loaded.fromDataTable(rows, rows.getRow(0u), id);
    EXPECT_EQ(loaded.getClones(), (std::vector<float>{800.0f, 900.0f}));

    DataTable& own = *database.getTable("230_01234567-89ab-cdef-0123-456789abcdef_CloningPods");
    own.removeColumn("time");
    loaded.fromDataTable(rows, rows.getRow(0u), id);
    EXPECT_EQ(loaded.getClones(), (std::vector<float>{900.0f, 900.0f}));
}
