#include "common/components/systems/academy.h"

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

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using CrewMan = cp::Crew::CrewMan;
using Trainee = cp::Academy::Trainee;
const CrewProfession Crewman = CrewProfession::None;
const CrewProfession Engineer = CrewProfession::Engine;
const CrewProfession Gunner = CrewProfession::Gunner;

struct Recorder : cp::Academy::CallbackReceiver
{
    void onTrainingStarted(cp::Academy&, const CrewProfession& p, uint32_t n) override { add("started", p, n); }
    void onTrainingCancelled(cp::Academy&, const CrewProfession& p, uint32_t n) override { add("cancelled", p, n); }
    void onTrainingFinished(cp::Academy&, const CrewProfession& p, uint32_t n) override { add("finished", p, n); }
    void onTrainingProgress(cp::Academy&) override { calls.push_back("progress"); }
    void add(const char* what, const CrewProfession& profession, uint32_t count)
    {
        calls.push_back(std::string(what) + " " + std::to_string(profession.type) + " x" + std::to_string(count));
    }
    std::vector<std::string> calls;
};

// A hull block and academy blocks of that capacity (19 cubic units train two).
BlockPlan academyPlan(int capacity)
{
    BlockPlan plan;
    plan.addBlock(glm::vec3(0.0f), glm::vec3(2.0f), -1, 0, Color(), Material(0), Matrix(), 1);
    if (capacity > 0)
        plan.addBlock(glm::vec3(0.0f, 0.0f, 1.0f + 4.75f * float(capacity)), glm::vec3(1.0f, 1.0f, 9.5f * float(capacity)),
                      0, 1, Color(), Material(0), Matrix(), 57);
    return plan;
}

// A craft with plan, crew and academy in a server- or client-like scene.
struct Craft
{
    explicit Craft(int capacity, bool server = true)
    {
        scene.serverSector = server;
        scene.onClient = !server;
        static_cast<cp::Plan*>(entity.addComponent(cp::Plan::Type))->setPlan(academyPlan(capacity));
        crew = static_cast<cp::Crew*>(entity.addComponent(cp::Crew::Type));
        academy = static_cast<cp::Academy*>(entity.addComponent(cp::Academy::Type));
        scene.addEntity(entity);
        entity.initialize();
        academy->registerCallbackReceiver(&recorder);
        academy->setEnergyFactor(1.0f);
    }

    void run(double seconds, float step = 100.0f)
    {
        for (double passed = 0.0; passed < seconds; passed += step)
            scene.runUpdatePass(step);
    }

    test::FakeScene scene;
    Entity entity;
    cp::Crew* crew = nullptr;
    cp::Academy* academy = nullptr;
    Recorder recorder;
};

DataStream fullForm(uint32_t capacity, const std::vector<std::pair<uint32_t, uint32_t>>& queued,
                    const std::vector<std::tuple<uint32_t, uint32_t, float>>& inProgress)
{
    DataStream out;
    out << int32_t(-1) << true << capacity << uint32_t(queued.size());
    for (const auto& [profession, count] : queued)
        out << profession << count;
    out << uint32_t(inProgress.size());
    for (const auto& [profession, count, time] : inProgress)
        out << profession << count << time;
    return out;
}

} // namespace

TEST(Academy, NewFullFormIsSeventeenBytesAndAQueueReadsBackFromItsCounts)
{
    cp::Academy academy(nullptr);
    DataStream out;
    academy.serialize(out);
    EXPECT_EQ(test::bytesOf(out), (test::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    DataStream in = fullForm(1, {{1, 3}}, {{1, 1, 600.0f}});
    academy.deserialize(in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(academy.getTrainees(), (std::vector<Trainee>{{Engineer, 600.0f}, {Crewman, 0.0f}, {Crewman, 0.0f}}));
    EXPECT_EQ(academy.getQueuedCount(Engineer), 3);

    // Two professions in training: the fronts first, then the rest of each.
    in = fullForm(3, {{1, 2}, {2, 2}}, {{1, 2, 10.0f}, {2, 1, 20.0f}});
    academy.deserialize(in);
    EXPECT_EQ(academy.getTrainees(),
              (std::vector<Trainee>{{Engineer, 10.0f}, {Gunner, 20.0f}, {Engineer, 0.0f}, {Crewman, 0.0f}}));

    DataStream again;
    academy.serialize(again);
    cp::Academy copy(nullptr);
    copy.deserialize(again);
    EXPECT_EQ(copy.getTrainingsInProgress(), academy.getTrainingsInProgress());
    EXPECT_EQ(copy.getQueuedCount(Gunner), 2);
}

TEST(Academy, RefusesHostileCountsWithoutAllocatingAndKeepsItsQueue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        DataStream stream;
    };
    Case cases[] = {
        {"queued entries beyond the bytes", fullForm(1, {}, {})},
        {"a total beyond the cap", fullForm(1, {{1, 0x7FFFFFFF}}, {})},
        {"totals that wrap in 32 bits", fullForm(1, {{1, 0xFFFFFFFF}, {2, 1}}, {})},
        {"trainings beyond the bytes", fullForm(1, {{1, 2}}, {})},
        {"a non-finite time", fullForm(1, {{1, 1}}, {{1, 1, nan}})},
    };
    // The counts of the first and fourth cases claim more entries than follow.
    cases[0].stream.setWritePosition(9);
    cases[0].stream << uint32_t(0xFFFFFFFF);
    cases[3].stream.setWritePosition(21);
    cases[3].stream << uint32_t(0x7FFFFFFF);

    for (Case& c : cases)
    {
        cp::Academy academy(nullptr);
        DataStream good = fullForm(2, {{1, 1}}, {{1, 1, 50.0f}});
        academy.deserialize(good);
        EXPECT_THROW(academy.deserialize(c.stream), std::runtime_error) << c.what;
        EXPECT_EQ(academy.getTrainees(), (std::vector<Trainee>{{Engineer, 50.0f}})) << c.what;
        EXPECT_EQ(academy.getCapacity(), 2u) << c.what;
    }

    // A count of 0 in training adds nothing rather than 2^32 - 1 trainees.
    cp::Academy academy(nullptr);
    DataStream zero = fullForm(1, {{1, 2}}, {{1, 0, 5.0f}});
    academy.deserialize(zero);
    EXPECT_EQ(academy.getTrainees(), (std::vector<Trainee>{{Crewman, 0.0f}, {Crewman, 0.0f}}));
}

TEST(Academy, TrainsCapacityAtOnceAtTheEnergyFactorOnTheServer)
{
    test::MarkRecorder hooks;
    Craft craft(2);
    craft.crew->add(5, CrewMan(Crewman));
    ASSERT_EQ(craft.academy->getCapacity(), 2u);
    ASSERT_EQ(craft.academy->getTrainableCount(Engineer, 9), 5u);
    craft.academy->startTraining(Engineer, 5);
    EXPECT_EQ(craft.crew->getSize(), 0);
    EXPECT_EQ(craft.academy->getRequiredEnergy(), 2 * 200'000'000.0 + 2 * 5'000'000.0);
    EXPECT_EQ(craft.academy->getTrainingsInProgress().at(Engineer), (cp::Academy::InProgress{2, 1800.0f}));
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_EQ(hooks.events[0].bytes().front(), cp::Academy::Started);

    craft.academy->setEnergyFactor(0.5f);
    craft.run(3500.0);
    EXPECT_EQ(craft.academy->getQueuedCount(Engineer), 5);
    craft.run(100.0);
    EXPECT_EQ(craft.academy->getQueuedCount(Engineer), 3) << "two finish after 3600 s at half power";
    EXPECT_EQ(craft.crew->getNumMembers(CrewMan(Engineer, true, 1)), 2);
    EXPECT_EQ(craft.recorder.calls, (std::vector<std::string>{"started 1 x5", "finished 1 x2"}));

    craft.academy->setEnergyFactor(0.0f);
    craft.run(10'000.0);
    EXPECT_EQ(craft.academy->getQueuedCount(Engineer), 3) << "no power, no progress";

    craft.academy->setEnergyFactor(1.0f);
    craft.run(5400.0);
    EXPECT_TRUE(craft.academy->getTrainees().empty());
    EXPECT_EQ(craft.crew->getNumMembers(CrewMan(Engineer, true, 1)), 5);
    EXPECT_FALSE(craft.scene.updated.contains(craft.academy)) << "an empty queue leaves the update";
}

TEST(Academy, FallsBackToUntrainedMembersAndTrainsWhatTheRemovalGave)
{
    Craft craft(3);
    craft.crew->add(3, CrewMan(Gunner));
    EXPECT_EQ(craft.academy->getTrainableCount(Gunner, 5), 3u);
    EXPECT_EQ(craft.academy->getTrainableCount(CrewProfession::Pilot, 5), 0u);
    EXPECT_EQ(craft.academy->getTrainableCount(Crewman, 5), 0u);
    EXPECT_EQ(craft.academy->getTrainableCount(CrewProfession(13), 5), 0u);

    craft.academy->startTraining(Gunner, 5);
    EXPECT_EQ(craft.academy->getQueuedCount(Gunner), 3);
    EXPECT_EQ(craft.academy->getTrainees().size(), 3u);
    craft.run(1800.0);
    EXPECT_EQ(craft.crew->getNumMembers(CrewMan(Gunner, true, 1)), 3);
    EXPECT_EQ(craft.crew->getSize(), 3);

    // Nothing to take: nothing queued, nobody told, no event.
    craft.recorder.calls.clear();
    craft.academy->startTraining(CrewProfession::Pilot, 2);
    EXPECT_TRUE(craft.academy->getTrainees().empty());
    EXPECT_TRUE(craft.recorder.calls.empty());
}

TEST(Academy, CancelsTheLastQueuedOfTheProfessionAndIgnoresCountsBelowOne)
{
    Craft craft(1);
    craft.crew->add(3, CrewMan(Crewman));
    craft.academy->startTraining(Engineer, 1);
    craft.run(100.0); // tells the two engineers apart
    craft.academy->startTraining(Gunner, 1);
    craft.academy->startTraining(Engineer, 1);

    for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()})
    {
        craft.academy->cancelTraining(Engineer, count);
        craft.academy->startTraining(Engineer, count);
    }
    EXPECT_EQ(craft.academy->getTrainees().size(), 3u);

    craft.academy->cancelTraining(Engineer, 1);
    EXPECT_EQ(craft.academy->getTrainees(), (std::vector<Trainee>{{Engineer, 1700.0f}, {Gunner, 1800.0f}}));
    EXPECT_EQ(craft.academy->getQueuedCount(Engineer), 1);
    EXPECT_EQ(craft.crew->getNumMembers(CrewMan(Crewman)), 1);
    EXPECT_EQ(craft.recorder.calls.back(), "cancelled 1 x1");
}

TEST(Academy, KeepsTheQueueWithinItsCap)
{
    Craft craft(0);
    craft.crew->add(cp::Academy::maxQueued + 50, CrewMan(Crewman));
    craft.academy->startTraining(Engineer, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(craft.academy->getTrainees().size(), cp::Academy::maxQueued);
    EXPECT_EQ(craft.academy->getTrainableCount(Engineer, 10), 0u);
    EXPECT_EQ(craft.crew->getSize(), 50);
    craft.academy->cancelTraining(Engineer, 10);
    EXPECT_EQ(craft.academy->getTrainableCount(Engineer, 0xFFFFFFFF), 10u);
}

TEST(Academy, GraduateIsLostAtAFullCrew)
{
    Craft craft(1);
    craft.crew->add(2, CrewMan(Crewman));
    craft.academy->startTraining(Engineer, 1);
    craft.crew->setMaxSize(1);
    craft.crew->setHardMaximum(true);
    craft.run(1800.0);
    EXPECT_EQ(craft.crew->getSize(), 1);
    EXPECT_EQ(craft.academy->getQueuedCount(Engineer), 0);
    EXPECT_TRUE(craft.academy->getTrainees().empty());
}

TEST(Academy, ClientCountsDownWithoutFinishingUntilTheServersEvent)
{
    test::MarkRecorder hooks;
    Craft server(1);
    server.crew->add(1, CrewMan(Crewman));
    Craft client(1, false);
    client.crew->add(1, CrewMan(Crewman));

    server.academy->startTraining(Engineer, 1);
    DataStream started = hooks.events.back().payload;
    client.academy->readUpdate(started);
    EXPECT_EQ(client.recorder.calls, (std::vector<std::string>{"started 1 x1"}));
    EXPECT_TRUE(client.scene.updated.contains(client.academy));

    client.run(2000.0, 1.0f);
    EXPECT_EQ(client.academy->getTrainees(), (std::vector<Trainee>{{Engineer, 0.0f}})) << "never below 0";
    EXPECT_EQ(std::count(client.recorder.calls.begin(), client.recorder.calls.end(), "progress"), 666);

    server.run(1800.0);
    DataStream finished = hooks.events.back().payload;
    client.academy->readUpdate(finished);
    EXPECT_TRUE(client.academy->getTrainees().empty());
    EXPECT_EQ(client.recorder.calls.back(), "finished 1 x1");
    EXPECT_FALSE(client.scene.updated.contains(client.academy));
    EXPECT_EQ(finished.remaining(), 0u);

    DataStream unknown;
    unknown << uint8_t(4);
    server.academy->serialize(unknown);
    EXPECT_THROW(client.academy->readUpdate(unknown), std::runtime_error);
}

TEST(Academy, TableFormKeepsTheQueueSkipsCrewmenAndDefaultsTheTime)
{
    Craft craft(0);
    craft.crew->add(2, CrewMan(Crewman));
    craft.academy->startTraining(Gunner, 2);
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");

    DataBase database;
    DataTable& rows = *database.createTable("entities");
    craft.academy->toDataTable(rows, rows.newRow(), id);
    DataTable& own = *database.getTable("229_01234567-89ab-cdef-0123-456789abcdef_AcademyTraining");
    EXPECT_EQ(own.getNumRows(), 2u);
    DataRow crewman = own.newRow();
    crewman.set<int>("profession", 0);
    crewman.set<float>("time", 3.0f);
    own.removeColumn("time");
    DataRow sergeant = own.newRow();
    sergeant.set<int>("profession", CrewProfession::Sergeant);

    cp::Academy loaded(nullptr);
    loaded.fromDataTable(rows, rows.getRow(0u), id);
    EXPECT_EQ(loaded.getTrainees(),
              (std::vector<Trainee>{{Gunner, 1800.0f}, {Gunner, 1800.0f}, {CrewProfession::Sergeant, 2700.0f}}));
    EXPECT_EQ(loaded.getQueuedCount(Gunner), 2);
    EXPECT_THROW(loaded.fromDataTable(rows, rows.getRow(0u), ut::uuid()), std::exception) << "no table";
}
