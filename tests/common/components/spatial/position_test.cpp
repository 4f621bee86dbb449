#include "common/components/spatial/position.h"

#include "common/components/spatial/physics.h"
#include "common/components/spatial/velocity.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Records each notification as "T" or "O", tagged with its name.
class Recorder : public cp::Position::CallbackReceiver
{
public:
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onTranslationChanged(cp::Position&) override { log.push_back(name + "T"); }
    void onOrientationChanged(cp::Position&) override { log.push_back(name + "O"); }

    std::vector<std::string>& log;
    std::string name;
};

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool sameTransform(const EntityPosition& a, const EntityPosition& b)
{
    return a.getTranslation() == b.getTranslation() && a.getPivot() == b.getPivot() && a.getLook() == b.getLook() &&
           a.getRight() == b.getRight() && a.getUp() == b.getUp() && a.getMatrix() == b.getMatrix();
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();

Matrix quarterTurnAboutY()
{
    return MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
}

} // namespace

TEST(Position, SinglePrecisionMoveRoundsTheTranslation)
{
    cp::Position position(nullptr);
    position.setPosition(glm::dvec3(1e7, 0, 0));
    position.moveBy(glm::vec3(0.3f, 0, 0));
    EXPECT_EQ(position.getCurrent().getTranslation().x, 1e7);
    position.moveBy(glm::dvec3(0.3, 0, 0));
    EXPECT_EQ(position.getCurrent().getTranslation().x, 1e7 + 0.3);
}

TEST(Position, MovesKeepThePreviousTransformAndPlacementsSetIt)
{
    struct Case
    {
        const char* name;
        std::function<void(cp::Position&)> change;
        bool placing;
        int notifications;
    };
    const Case cases[] = {
        {"moveBy float", [](cp::Position& p) { p.moveBy(glm::vec3(1, 2, 3)); }, false, 1},
        {"moveBy double", [](cp::Position& p) { p.moveBy(glm::dvec3(1, 2, 3)); }, false, 1},
        {"moveTo", [](cp::Position& p) { p.moveTo(glm::dvec3(1, 2, 3)); }, false, 1},
        {"rotateTo", [](cp::Position& p) { p.rotateTo(quarterTurnAboutY()); }, false, 1},
        {"setPosition", [](cp::Position& p) { p.setPosition(glm::vec3(1, 2, 3)); }, true, 1},
        {"setOrientation", [](cp::Position& p) { p.setOrientation(quarterTurnAboutY()); }, true, 1},
        {"setTransform matrix", [](cp::Position& p) { p.setTransform(translate(glm::vec3(4, 5, 6))); }, true, 2},
        {"setTransform position",
         [](cp::Position& p) { p.setTransform(EntityPosition(glm::dvec3(4, 5, 6), quarterTurnAboutY())); }, true, 2},
    };
    for (const Case& c : cases)
    {
        cp::Position position(nullptr);
        const EntityPosition start = position.getCurrent();
        c.change(position);
        EXPECT_FALSE(sameTransform(position.getCurrent(), start)) << c.name;
        EXPECT_EQ(sameTransform(position.getPrevious(), position.getCurrent()), c.placing) << c.name;
        if (!c.placing)
        {
            EXPECT_TRUE(sameTransform(position.getPrevious(), start)) << c.name;
        }
        EXPECT_EQ(position.getChangeCounter(), uint32_t(c.notifications)) << c.name;
    }
}

TEST(Position, CentreOfRotationMovesWithoutMovingTheEntity)
{
    cp::Position position(nullptr);
    position.setTransform(EntityPosition(glm::dvec3(10, 0, 0), quarterTurnAboutY()));
    const EntityPosition before = position.getCurrent();
    position.setCenterOfRotation(glm::vec3(1, 2, 3));

    EXPECT_EQ(position.getCurrent().getPivot(), glm::vec3(1, 2, 3));
    EXPECT_EQ(position.getPrevious().getPivot(), glm::vec3(1, 2, 3));
    EXPECT_NE(position.getCurrent().getTranslation(), before.getTranslation());
    for (const glm::dvec3& p : {glm::dvec3(0), glm::dvec3(1, 2, 3), glm::dvec3(-4, 0, 7)})
    {
        expectNear(position.getCurrent().transformCoord(p), before.transformCoord(p));
        expectNear(position.getPrevious().transformCoord(p), before.transformCoord(p));
    }
}

TEST(Position, InverseWorldMatrixFollowsEveryAnnouncedChange)
{
    cp::Position position(nullptr);
    position.setTransform(EntityPosition(glm::dvec3(10, 0, 0), quarterTurnAboutY()));
    const glm::vec3 local(1, 2, 3);
    const glm::vec3 world = position.getCurrent().getMatrix().transformCoord(local);
    expectNear(glm::dvec3(position.getInverseWorldMatrix().transformCoord(world)), glm::dvec3(local));

    position.moveBy(glm::dvec3(0, 5, 0));
    const glm::vec3 moved = position.getCurrent().getMatrix().transformCoord(local);
    expectNear(glm::dvec3(position.getInverseWorldMatrix().transformCoord(moved)), glm::dvec3(local));
}

TEST(Position, ConcurrentReadersOfAStaleInverseAllSeeTheWholeMatrix)
{
    // Parallel work reads other entities' inverses; after each move the
    // readers, spinning so that they start together, race to rebuild it.
    cp::Position position(nullptr);
    constexpr int readers = 3;
    constexpr int rounds = 500;
    std::vector<Matrix> expected(rounds);
    std::atomic<int> published{-1};
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < readers; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    while (published.load(std::memory_order_acquire) < round)
                    {
                    }
                    if (!(position.getInverseWorldMatrix() == expected[round]))
                        ++wrong;
                    ++finished;
                }
            });
    for (int round = 0; round < rounds; ++round)
    {
        while (finished.load() < round * readers)
            std::this_thread::yield();
        const Matrix turn =
            MatrixLookUp(glm::normalize(glm::vec3(1.0f, 0.1f * float(round % 7), 0.5f)), glm::vec3(0, 1, 0));
        position.setTransform(EntityPosition(glm::dvec3(round, -2.0 * round, 7), turn));
        expected[round] = position.getCurrent().getMatrix().getInverse();
        published.store(round, std::memory_order_release);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Position, ReceiversAreHeldOnceAndCalledByPriorityThenAddress)
{
    std::vector<std::string> log;
    Recorder receivers[3] = {{log, "a"}, {log, "b"}, {log, "c"}};
    Recorder* low = &receivers[0];
    Recorder* high = &receivers[2];

    cp::Position position(nullptr);
    for (int i = 0; i < 2; ++i)
    {
        position.translationReceivers.add(low, 0);
        position.translationReceivers.add(high, 0);
        position.orientationReceivers.add(low, 0);
    }
    position.translationReceivers.add(&receivers[1], 5);

    position.setTransform(translate(glm::vec3(1, 0, 0)));
    EXPECT_EQ(log, (std::vector<std::string>{"bT", "cT", "aT", "aO"}));
    EXPECT_EQ(position.getChangeCounter(), 2u);

    // A copy starts without receivers.
    std::unique_ptr<cp::Position> copy(position.clone());
    log.clear();
    copy->moveTo(glm::dvec3(2, 0, 0));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copy->getChangeCounter(), 3u);
}

TEST(Position, BinaryFormIs108BytesAndAnnouncesBothChanges)
{
    cp::Position position(nullptr);
    DataStream fresh;
    position.serialize(fresh);
    ASSERT_EQ(fresh.size(), 108u);
    // Two default transforms (zeros and the unit quaternion), then 0.01.
    unsigned char expected[108] = {};
    const float unit = 1.0f;
    const float timeStep = 0.01f;
    std::memcpy(expected + 36, &unit, 4);
    std::memcpy(expected + 52 + 36, &unit, 4);
    std::memcpy(expected + 104, &timeStep, 4);
    EXPECT_EQ(std::memcmp(fresh.data(), expected, 108), 0);

    position.setTransform(EntityPosition(glm::dvec3(1e9, -2, 0.5), quarterTurnAboutY()));
    position.moveBy(glm::dvec3(1, 0, 0));
    DataStream stream;
    position.writeUpdate(stream);

    cp::Position read(nullptr);
    read.readUpdate(stream);
    EXPECT_EQ(read.getChangeCounter(), 2u);
    EXPECT_EQ(read.getCurrent().getTranslation(), position.getCurrent().getTranslation());
    EXPECT_EQ(read.getPrevious().getTranslation(), position.getPrevious().getTranslation());
    expectNear(glm::dvec3(read.getCurrent().getLook()), glm::dvec3(1, 0, 0));
    EXPECT_EQ(read.getLastTimeStep(), 0.01f);
}

TEST(Position, TruncatedBinaryFormChangesNothing)
{
    cp::Position position(nullptr);
    position.setPosition(glm::dvec3(1, 2, 3));
    DataStream stream;
    position.serialize(stream);
    DataStream truncated(100);
    std::memcpy(truncated.data(), stream.data(), 100);

    cp::Position read(nullptr);
    EXPECT_THROW(read.deserialize(truncated), std::out_of_range);
    EXPECT_EQ(read.getCurrent().getTranslation(), glm::dvec3(0));
    EXPECT_EQ(read.getChangeCounter(), 0u);
}

TEST(Position, UpdateCopiesTheFrameStartAndLeavesAValidTransform)
{
    Entity entity;
    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    position->moveTo(glm::dvec3(1, 2, 3));
    const uint32_t counter = position->getChangeCounter();
    position->update(0.05f);
    EXPECT_TRUE(sameTransform(position->getPrevious(), position->getCurrent()));
    EXPECT_EQ(position->getLastTimeStep(), 0.05f);
    EXPECT_EQ(position->getChangeCounter(), counter);
}

TEST(Position, UpdateRepairsABrokenTransformOnceAndStopsTheEntity)
{
    struct Case
    {
        const char* name;
        std::function<void(cp::Position&)> breakIt;
    };
    const Case cases[] = {
        {"up", [](cp::Position& p) { p.rotateTo(MatrixLookUp(glm::vec3(0, 0, 1), glm::vec3(0, notANumber, 0))); }},
        {"translation", [](cp::Position& p) { p.moveTo(glm::dvec3(std::numeric_limits<double>::infinity(), 0, 0)); }},
        {"centre", [](cp::Position& p) { p.setCenterOfRotation(glm::vec3(notANumber, 0, 0)); }},
    };
    for (const Case& c : cases)
    {
        Entity entity;
        auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
        auto* velocity = static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type));
        velocity->setVelocity(glm::dvec3(5, 0, 0));
        velocity->setAngularVelocity(glm::vec3(0, 1, 0), 2.0f);
        position->setPosition(glm::dvec3(7, 8, 9));
        c.breakIt(*position);

        const uint32_t counter = position->getChangeCounter();
        position->update(0.05f);
        EXPECT_EQ(position->getChangeCounter(), counter + 2) << c.name;
        for (const EntityPosition* p : {&position->getCurrent(), &position->getPrevious()})
        {
            EXPECT_EQ(p->getTranslation(), glm::dvec3(0)) << c.name;
            EXPECT_EQ(p->getLook(), glm::vec3(0, 0, 1)) << c.name;
            EXPECT_EQ(p->getRight(), glm::vec3(1, 0, 0)) << c.name;
            EXPECT_EQ(p->getUp(), glm::vec3(0, 1, 0)) << c.name;
            EXPECT_EQ(p->getMatrix(), Matrix()) << c.name;
        }
        EXPECT_EQ(velocity->getSpeed(), 0.0) << c.name;
        EXPECT_EQ(velocity->getRotationAxis(), glm::vec3(1, 0, 0)) << c.name;
        EXPECT_EQ(velocity->getAngularSpeed(), 0.0f) << c.name;

        // Repaired for good: the next frame announces nothing.
        position->update(0.05f);
        EXPECT_EQ(position->getChangeCounter(), counter + 2) << c.name;
    }
}

TEST(Position, TableFormChecksAndOrthonormalisesTheStoredOrientation)
{
    struct Case
    {
        glm::vec3 look, right, up;
        glm::vec3 expectedLook, expectedRight, expectedUp;
    };
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Case cases[] = {
        {z, x, {0, 0.05f, 1}, z, x, y},            // look·up = 1: refused
        {z, x, {0, 1, 0.05f}, z, x, y},            // close enough: orthonormalised
        {z, {0.9f, 0, 0}, {0, 1, 0.05f}, z, x, y}, // right only takes part in the check
        {z, {0, 0, 0}, y, z, x, y},                // a zero axis
        {x, {0, 0, -1}, y, x, {0, 0, -1}, y},      // a usable turned orientation stays
    };
    for (const Case& c : cases)
    {
        DataTable table(nullptr);
        DataRow row = table.newRow();
        row.set("translation", glm::dvec3(1, 2, 3));
        row.set("center_of_rotation", glm::vec3(0.5f, 0, 0));
        row.set("look", c.look);
        row.set("right", c.right);
        row.set("up", c.up);

        cp::Position position(nullptr);
        position.fromDataTable(table, row, ut::uuid());
        const EntityPosition& p = position.getCurrent();
        expectNear(glm::dvec3(p.getLook()), glm::dvec3(c.expectedLook));
        expectNear(glm::dvec3(p.getRight()), glm::dvec3(c.expectedRight));
        expectNear(glm::dvec3(p.getUp()), glm::dvec3(c.expectedUp));
        EXPECT_EQ(p.getTranslation(), glm::dvec3(1, 2, 3));
        EXPECT_EQ(p.getPivot(), glm::vec3(0.5f, 0, 0));
        EXPECT_TRUE(sameTransform(position.getPrevious(), p));
        EXPECT_EQ(position.getChangeCounter(), 2u);
    }
}

TEST(Position, TableFormRoundTripsAndAnEmptyRowGivesTheOrigin)
{
    cp::Position position(nullptr);
    position.setTransform(EntityPosition(glm::dvec3(1e9, 2, 3), glm::vec3(1, 0, 0), glm::vec3(1, 0, 0),
                                         glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
    DataTable table(nullptr);
    DataRow row = table.newRow();
    position.toDataTable(table, row, ut::uuid());
    EXPECT_EQ(table.getColumnNames(),
              (std::set<std::string>{"center_of_rotation", "look", "right", "translation", "up"}));

    cp::Position read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_TRUE(sameTransform(read.getCurrent(), position.getCurrent()));
    EXPECT_EQ(read.getLastTimeStep(), 0.0f);

    DataTable empty(nullptr);
    DataRow emptyRow = empty.newRow();
    read.fromDataTable(empty, emptyRow, ut::uuid());
    EXPECT_TRUE(sameTransform(read.getCurrent(), EntityPosition()));
}

TEST(Position, InitialisationCopiesTheTransformAndJoinsTheAwakeUpdate)
{
    test::FakeScene scene;
    Entity entity(&scene);
    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    position->moveTo(glm::dvec3(4, 0, 0));
    entity.initialize();
    EXPECT_EQ(position->getPrevious().getTranslation(), glm::dvec3(4, 0, 0));
    EXPECT_TRUE(scene.awakeUpdated.contains(position));
    EXPECT_EQ(entity.getTranslation(), glm::vec3(4, 0, 0));
}

TEST(Position, RepairTurnsTheEntityAboutItsCentreOfMassAgain)
{
    Entity entity;
    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    entity.addComponent(cp::Velocity::Type);
    auto* physics = static_cast<cp::Physics*>(entity.addComponent(cp::Physics::Type));
    BlockStatistics::Entry block;
    block.statistics.mass = 2.0;
    block.center = glm::vec3(1, 2, 3);
    block.size = glm::vec3(1);
    physics->applyPlanStatistics(std::make_shared<const BlockStatistics>(std::vector<BlockStatistics::Entry>{block}));
    position->setCenterOfRotation(glm::vec3(5, 0, 0));
    position->moveTo(glm::dvec3(notANumber, 0, 0));

    const uint32_t counter = position->getChangeCounter();
    position->update(0.05f);
    EXPECT_EQ(position->getChangeCounter(), counter + 3);
    for (const EntityPosition* p : {&position->getCurrent(), &position->getPrevious()})
    {
        EXPECT_EQ(p->getPivot(), glm::vec3(1, 2, 3));
        EXPECT_EQ(p->getTranslation(), glm::dvec3(-4, 2, 3));
    }
}

TEST(Position, AnnouncedChangesWakeASleepingEntity)
{
    test::FakeScene scene;
    Entity entity(&scene);
    auto* asleep = static_cast<cp::Asleep*>(entity.addComponent(cp::Asleep::Type));
    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    entity.initialize();
    entity.initialize();
    EXPECT_EQ(position->translationReceivers.size(), 1u);
    EXPECT_EQ(position->orientationReceivers.size(), 1u);

    asleep->fallAsleep();
    position->moveTo(glm::dvec3(1, 0, 0));
    EXPECT_EQ(asleep->getState(), cp::Asleep::Awake);
    EXPECT_EQ(asleep->getWakeReason(), "onTranslationChanged");

    asleep->fallAsleep();
    position->rotateTo(quarterTurnAboutY());
    EXPECT_EQ(asleep->getState(), cp::Asleep::Awake);
    EXPECT_EQ(asleep->getWakeReason(), "onOrientationChanged");
    EXPECT_EQ(scene.woken.size(), 2u);

    Entity unplaced;
    unplaced.addComponent(cp::Asleep::Type);
    try
    {
        unplaced.initialize();
        ADD_FAILURE() << "an entity without position initialised";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component Position not found");
    }
}

TEST(Position, EntityGettersReadTheCurrentTransformAndVelocity)
{
    Entity entity;
    EXPECT_EQ(entity.getPreciseVelocity(), glm::dvec3(0));
    try
    {
        entity.getTranslation();
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component Position not found");
    }

    auto* position = static_cast<cp::Position*>(entity.addComponent(cp::Position::Type));
    auto* velocity = static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type));
    position->setTransform(EntityPosition(glm::dvec3(1e9 + 0.5, 2, 3), quarterTurnAboutY()));
    position->moveBy(glm::dvec3(1, 0, 0));
    velocity->setVelocity(glm::dvec3(0.25, 0, 1e10));

    EXPECT_EQ(entity.getPreciseTranslation(), glm::dvec3(1e9 + 1.5, 2, 3));
    EXPECT_EQ(entity.getTranslation(), glm::vec3(glm::dvec3(1e9 + 1.5, 2, 3)));
    EXPECT_EQ(entity.getLook(), position->getCurrent().getLook());
    EXPECT_EQ(entity.getRight(), position->getCurrent().getRight());
    EXPECT_EQ(entity.getUp(), position->getCurrent().getUp());
    EXPECT_EQ(&entity.getOrientation(), &position->getCurrent().getMatrix());
    EXPECT_EQ(entity.getMatrix(), position->getCurrent().getMatrix());
    EXPECT_EQ(&entity.getInverseWorldMatrix(), &position->getInverseWorldMatrix());
    EXPECT_EQ(entity.getPreciseVelocity(), glm::dvec3(0.25, 0, 1e10));
    EXPECT_EQ(entity.getVelocity(), glm::vec3(0.25f, 0, 1e10f));
}
