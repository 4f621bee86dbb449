#include "common/components/spatial/physics.h"

#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/inertiatensorwork.h"
#include "common/entity/plan/plan.h"
#include "common/entity/programhooks.h"
#include "common/util/math/color.h"
#include "common/world/items/material.h"
#include "common/world/rules/gameworkerpool.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

using Entry = BlockStatistics::Entry;

Entry block(double mass, const glm::vec3& center, const glm::vec3& size = glm::vec3(1.0f))
{
    Entry entry;
    entry.statistics.mass = mass;
    entry.center = center;
    entry.size = size;
    return entry;
}

std::shared_ptr<const BlockStatistics> plan(std::vector<Entry> blocks)
{
    return std::make_shared<const BlockStatistics>(std::move(blocks));
}

// A plan of the given mass in one unit block at the origin.
std::shared_ptr<const BlockStatistics> planOfMass(double mass)
{
    return plan({block(mass, glm::vec3(0.0f))});
}

// Records the change reports and events of components.
class CapturingHooks : public ProgramHooks
{
public:
    CapturingHooks() : previous(ProgramHooks::install(this)) {}
    ~CapturingHooks() override { ProgramHooks::install(previous); }

    void markForSync(cp::BaseComponent& component, bool) override { synced.push_back(component.getType()); }
    void sendComponentEvent(const cp::BaseComponent&, const DataStream& payload, int mode) override
    {
        events.emplace_back(payload, mode);
    }

    std::vector<int> synced;
    std::vector<std::pair<DataStream, int>> events;

private:
    ProgramHooks* previous;
};

// An entity with position, velocity and physics.
class PhysicsTest : public testing::Test
{
protected:
    PhysicsTest()
        : position(static_cast<cp::Position*>(entity.addComponent(cp::Position::Type))),
          velocity(static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type))),
          physics(static_cast<cp::Physics*>(entity.addComponent(cp::Physics::Type)))
    {
    }

    Entity entity;
    cp::Position* position;
    cp::Velocity* velocity;
    cp::Physics* physics;
};

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const glm::dmat3& actual, const glm::dmat3& expected, double tolerance = 1e-9)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << c << ", " << r;
}

} // namespace

TEST_F(PhysicsTest, FirstStatisticsGiveMassCentreAndTensorAtOnce)
{
    physics->applyPlanStatistics(plan({}));
    EXPECT_EQ(physics->getInertiaTensor(), glm::dmat3(1.0));
    EXPECT_EQ(physics->getInverseInertiaTensor(), glm::dmat3(1.0));

    cp::Physics other(nullptr);
    other.applyPlanStatistics(planOfMass(8.0));
    // Eight points of mass 1 at ±0.25: 0.125 on each diagonal element.
    const glm::dmat3 expected(2.0, 0, 0, 0, 2.0, 0, 0, 0, 2.0);
    EXPECT_EQ(other.getInertiaTensor(), expected);
    EXPECT_EQ(other.getInverseInertiaTensor(), glm::dmat3(0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5));
    EXPECT_EQ(other.getMass(), 8.0);
    EXPECT_EQ(other.getInverseMass(), 0.125);
}

TEST_F(PhysicsTest, TensorOfAnUnevenPlanIsInvertedExactly)
{
    physics->applyPlanStatistics(plan({block(3.0, {0, 0, 0}), block(1.0, {2, 1, 0}, {1, 2, 3})}));
    const glm::dmat3& tensor = physics->getInertiaTensor();
    EXPECT_NE(tensor[0][1], 0.0);
    EXPECT_EQ(tensor[0][1], tensor[1][0]);
    expectNear(tensor * physics->getInverseInertiaTensor(), glm::dmat3(1.0));
    // The entity turns about its centre of mass.
    EXPECT_EQ(physics->getCenterOfMass(), glm::vec3(0.5f, 0.25f, 0));
    EXPECT_EQ(position->getCurrent().getPivot(), glm::vec3(0.5f, 0.25f, 0));
}

TEST_F(PhysicsTest, GrowingMassKeepsMomentumAndLosingMassNeverSpeedsUp)
{
    struct Case
    {
        double before, after, expectedSpeed;
    };
    const Case cases[] = {
        {100, 200, 5}, {200, 100, 10}, {0, 100, 10}, // a massless plan had no momentum to keep
    };
    for (const Case& c : cases)
    {
        Entity craft;
        craft.addComponent(cp::Position::Type);
        auto* v = static_cast<cp::Velocity*>(craft.addComponent(cp::Velocity::Type));
        auto* p = static_cast<cp::Physics*>(craft.addComponent(cp::Physics::Type));
        p->applyPlanStatistics(planOfMass(c.before));
        v->setVelocity(glm::dvec3(0, 6, 8));
        p->applyPlanStatistics(planOfMass(c.after));
        EXPECT_NEAR(v->getSpeed(), c.expectedSpeed, 1e-12) << c.before << " -> " << c.after;
        expectNear(v->getVelocity() / v->getSpeed(), glm::dvec3(0, 0.6, 0.8));
    }

    // The first statistics, with the mass still at 1, leave the velocity alone.
    velocity->setVelocity(glm::dvec3(10, 0, 0));
    physics->applyPlanStatistics(planOfMass(500));
    EXPECT_EQ(velocity->getSpeed(), 10.0);
}

TEST_F(PhysicsTest, MasslessPlanMakesTheEntityImmovable)
{
    physics->applyPlanStatistics(planOfMass(0.0));
    EXPECT_EQ(physics->getInverseMass(), 0.0);
    physics->applyImpulse(glm::dvec3(0, 1, 0), glm::vec3(1, 0, 0), 10.0);
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(0));
    EXPECT_FALSE(std::isnan(velocity->getAngularSpeed()));
}

TEST_F(PhysicsTest, UpdateMovesByTheStartVelocityAndDrifts)
{
    velocity->setVelocity(glm::dvec3(10, 0, 0));
    physics->update(1.0f);
    EXPECT_EQ(position->getCurrent().getTranslation(), glm::dvec3(10, 0, 0));
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(9.75, 0, 0));

    velocity->setVelocity(glm::dvec3(0, 0.0001, 0));
    physics->update(1.0f);
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(0));
    EXPECT_EQ(velocity->getSpeed(), 0.0);
}

TEST_F(PhysicsTest, AngularSpeedLosesAFifthPerSecondButAtLeastAMinimumPerStep)
{
    struct Case
    {
        float speed, timeStep, expected;
    };
    const Case cases[] = {
        {0.0004f, 0.01f, 0.0f},
        {1.0f, 0.01f, 0.998f},
        {1.0f, 0.001f, 0.9995f},
    };
    for (const Case& c : cases)
    {
        velocity->setAngularVelocity(glm::vec3(0, 2, 0), c.speed);
        physics->update(c.timeStep);
        EXPECT_FLOAT_EQ(velocity->getAngularSpeed(), c.expected) << c.speed << " " << c.timeStep;
        EXPECT_EQ(velocity->getRotationAxis(), glm::vec3(0, 1, 0));
    }
}

TEST_F(PhysicsTest, RotationTurnsTheOrientationInTheWorld)
{
    position->setOrientation(MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    // About world z by a quarter turn after the loss: the up axis turns to -x.
    const float speed = 1.5707964f / 0.8f;
    velocity->setAngularVelocity(glm::vec3(0, 0, 1), speed);
    physics->update(1.0f);
    expectNear(glm::dvec3(position->getCurrent().getUp()), glm::dvec3(-1, 0, 0));
    expectNear(glm::dvec3(position->getCurrent().getLook()), glm::dvec3(0, 1, 0));
    // A positive speed without an axis cannot turn: the rotation stops.
    velocity->setAngularVelocity(glm::vec3(0), 1.0f);
    physics->update(0.1f);
    EXPECT_EQ(velocity->getAngularSpeed(), 0.0f);
    EXPECT_FALSE(std::isnan(position->getCurrent().getLook().x));
}

TEST_F(PhysicsTest, ForceDeliversItsImpulsesStepByStepThenExpires)
{
    physics->setDriftDecrease(0.0);
    physics->applyLocalForce(glm::vec3(0), glm::vec3(1, 0, 0), 10.0f, 0.5f);
    const double expected[] = {2, 4, 5};
    for (const double speed : expected)
    {
        physics->update(0.2f);
        EXPECT_NEAR(velocity->getVelocity().x, speed, 1e-5);
        EXPECT_EQ(velocity->getAngularSpeed(), 0.0f);
    }
    EXPECT_EQ(physics->getForces().size(), 1u);
    physics->update(0.2f);
    EXPECT_TRUE(physics->getForces().empty());
    EXPECT_NEAR(velocity->getVelocity().x, 5.0, 1e-5);
}

TEST_F(PhysicsTest, ForcesAreAnnouncedAndEmptyOnesIgnored)
{
    CapturingHooks hooks;
    physics->applyLocalForce(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), 0.0f, 1.0f);
    physics->applyLocalForce(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), 1.0f, 0.0f);
    EXPECT_TRUE(physics->getForces().empty());
    EXPECT_TRUE(hooks.events.empty());

    physics->applyLocalForce(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), 3.0f, 2.0f);
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_EQ(hooks.events[0].second, 1);
    EXPECT_EQ(hooks.events[0].first.size(), 33u);

    // A client appends the announced force.
    cp::Physics client(nullptr);
    client.readUpdate(hooks.events[0].first);
    ASSERT_EQ(client.getForces().size(), 1u);
    EXPECT_EQ(client.getForces()[0].point, glm::vec3(1, 0, 0));
    EXPECT_EQ(client.getForces()[0].direction, glm::vec3(0, 1, 0));
    EXPECT_EQ(client.getForces()[0].strength, 3.0f);
    EXPECT_EQ(client.getForces()[0].timeLeft, 2.0f);
}

TEST_F(PhysicsTest, GlobalForceIsStoredInTheEntitysFrame)
{
    position->setTransform(EntityPosition(glm::dvec3(10, 0, 0), MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0))));
    physics->applyGlobalForce(glm::vec3(10, 0, 1), glm::vec3(1, 0, 0), 1.0f, 1.0f);
    ASSERT_EQ(physics->getForces().size(), 1u);
    expectNear(glm::dvec3(physics->getForces()[0].point), glm::dvec3(-1, 0, 0));
    expectNear(glm::dvec3(physics->getForces()[0].direction), glm::dvec3(0, 0, 1));

    cp::Physics alone(nullptr);
    EXPECT_THROW(alone.applyGlobalForce(glm::vec3(0), glm::vec3(1, 0, 0), 1.0f, 1.0f), std::runtime_error);
}

TEST_F(PhysicsTest, ImpulseThroughTheCentreOfMassOnlyPushes)
{
    CapturingHooks hooks;
    physics->applyPlanStatistics(plan({block(2.0, {1, 0, 0}), block(2.0, {3, 0, 0})}));
    position->moveTo(glm::dvec3(5, 0, 0));
    physics->applyImpulse(glm::dvec3(5, 0, 0), glm::vec3(0, 1, 0), 8.0);
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(0, 2, 0));
    EXPECT_EQ(velocity->getAngularSpeed(), 0.0f);
    EXPECT_EQ(velocity->getRotationAxis(), glm::vec3(0, 0, 1));
    EXPECT_EQ(hooks.synced, std::vector<int>{cp::Velocity::Type});

    // A spinning entity keeps its rotation.
    velocity->setAngularVelocity(glm::vec3(1, 0, 0), 0.5f);
    physics->applyImpulse(glm::dvec3(5, 0, 0), glm::vec3(0, 1, 0), 8.0);
    EXPECT_EQ(velocity->getRotationAxis(), glm::vec3(1, 0, 0));
    EXPECT_EQ(velocity->getAngularSpeed(), 0.5f);
}

TEST_F(PhysicsTest, ImpulseOffTheCentreTurnsByTheInverseTensor)
{
    physics->applyPlanStatistics(planOfMass(8.0));
    // r = (0, 1, 0), d = (1, 0, 0): torque (0, 0, -1), through the inverse tensor 0.5.
    physics->applyImpulse(glm::dvec3(0, 1, 0), glm::vec3(1, 0, 0), 4.0);
    EXPECT_EQ(velocity->getVelocity(), glm::dvec3(0.5, 0, 0));
    EXPECT_EQ(velocity->getRotationAxis(), glm::vec3(0, 0, -1));
    EXPECT_EQ(velocity->getAngularSpeed(), 2.0f);
    EXPECT_DOUBLE_EQ(physics->getRotationalEnergy(), 0.5 * 4.0 * 2.0);
    EXPECT_DOUBLE_EQ(physics->getKineticEnergy(), 0.5 * 8.0 * 0.25);
}

TEST_F(PhysicsTest, LerpPositionsStartsFromTheFramesBeginning)
{
    position->setPosition(glm::dvec3(1, 0, 0));
    velocity->setVelocity(glm::dvec3(0, 4, 0));
    physics->update(0.5f);
    physics->lerpPositions(0.0);
    EXPECT_EQ(position->getCurrent().getTranslation(), glm::dvec3(1, 0, 0));
    EXPECT_EQ(position->getCurrent().getLook(), glm::vec3(0, 0, 1));

    physics->lerpPositions(0.25);
    EXPECT_EQ(position->getCurrent().getTranslation(), glm::dvec3(1, 0.25 * velocity->getVelocity().y, 0));

    velocity->setAngularVelocity(glm::vec3(0, 1, 0), 1.5707964f);
    physics->lerpPositions(1.0);
    expectNear(glm::dvec3(position->getCurrent().getLook()), glm::dvec3(1, 0, 0));

    // Without an axis the rotation stops instead of turning by NaN.
    const glm::vec3 look = position->getCurrent().getLook();
    velocity->setAngularVelocity(glm::vec3(0), 1.0f);
    physics->lerpPositions(1.0);
    EXPECT_EQ(velocity->getAngularSpeed(), 0.0f);
    EXPECT_EQ(position->getCurrent().getLook(), look);
}

TEST_F(PhysicsTest, StreamsCarryTheDriftAndUpdateKinds)
{
    physics->setDriftDecrease(0.5);
    DataStream full;
    physics->serialize(full);
    EXPECT_EQ(full.size(), 8u);
    DataStream update;
    physics->writeUpdate(update);
    EXPECT_EQ(update.size(), 9u);

    cp::Physics read(nullptr);
    read.deserialize(full);
    EXPECT_EQ(read.getDriftDecrease(), 0.5);
    read.setDriftDecrease(0.1);
    read.readUpdate(update);
    EXPECT_EQ(read.getDriftDecrease(), 0.5);

    // An unknown kind carries nothing more.
    DataStream unknown;
    unknown << uint8_t(2) << 7.0;
    read.readUpdate(unknown);
    EXPECT_EQ(read.getDriftDecrease(), 0.5);
    EXPECT_TRUE(read.getForces().empty());
    double next = 0;
    unknown >> next;
    EXPECT_EQ(next, 7.0);
}

TEST_F(PhysicsTest, TableFormDefaultsToAFortiethPerSecond)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    physics->setDriftDecrease(0.3);
    physics->toDataTable(table, row, ut::uuid());
    cp::Physics read(nullptr);
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.getDriftDecrease(), 0.3);

    DataTable empty(nullptr);
    DataRow emptyRow = empty.newRow();
    read.fromDataTable(empty, emptyRow, ut::uuid());
    EXPECT_EQ(read.getDriftDecrease(), 0.025);

    DataTable wrong(nullptr);
    DataRow wrongRow = wrong.newRow();
    wrongRow.set("drift_decrease", 0.5f);
    test::LogCapture errors(test::LogCapture::error);
    read.setDriftDecrease(0.3);
    read.fromDataTable(wrong, wrongRow, ut::uuid());
    EXPECT_EQ(read.getDriftDecrease(), 0.025);
    EXPECT_NE(errors.text().find("Warning: Exception while reading drift_decrease from data column: "),
              std::string::npos);
}

TEST_F(PhysicsTest, ClientUpdatesAreRefused)
{
    DataStream stream;
    stream << uint8_t(1) << glm::vec3(0) << glm::vec3(1, 0, 0) << 100.0f << 10.0f;
    EXPECT_THROW(physics->readClientUpdate(stream, 1), std::runtime_error);
    EXPECT_TRUE(physics->getForces().empty());
}

namespace
{

// Occupies the pool's only worker until released.
class Blocker : public ut::WorkPacket
{
public:
    void run() override
    {
        started.set_value();
        release.get_future().wait();
    }
    std::promise<void> started;
    std::promise<void> release;
};

} // namespace

TEST(PhysicsWork, LaterTensorsComeFromTheNewestPacketOnly)
{
    createWorkerPool(1);
    auto blocker = std::make_shared<Blocker>();
    getWorkerPool()->push(blocker);
    blocker->started.get_future().wait();

    test::FakeScene scene;
    Entity entity(&scene);
    entity.addComponent(cp::Position::Type);
    entity.addComponent(cp::Velocity::Type);
    auto* physics = static_cast<cp::Physics*>(entity.addComponent(cp::Physics::Type));
    physics->applyPlanStatistics(planOfMass(8.0));
    const glm::dmat3 first = physics->getInertiaTensor();

    physics->applyPlanStatistics(planOfMass(16.0));
    physics->applyPlanStatistics(planOfMass(24.0));
    // Mass at once, the tensor once the background work is taken over.
    EXPECT_EQ(physics->getMass(), 24.0);
    EXPECT_EQ(physics->getInertiaTensor(), first);
    EXPECT_TRUE(scene.asyncWork.contains(physics));

    // A copy made now never applies the work in flight.
    std::unique_ptr<cp::Physics> copy(physics->clone());
    EXPECT_TRUE(copy->isAsyncWorkFinished());

    blocker->release.set_value();
    EXPECT_TRUE(physics->waitUntilAsyncWorkFinished(0.0f));
    EXPECT_EQ(physics->getInertiaTensor(), glm::dmat3(4.0, 0, 0, 0, 4.0, 0, 0, 0, 4.0));
    EXPECT_EQ(copy->getInertiaTensor(), first);
    EXPECT_TRUE(scene.asyncWork.empty());
    stopWorkerPool();
}

TEST(PhysicsWakeUps, EveryMoveWakesASleepingEntityWithItsReason)
{
    struct Case
    {
        const char* reason;
        std::function<void(cp::Physics&, cp::Velocity&)> move;
    };
    const Case cases[] = {
        {"linVel > 0", [](cp::Physics& p, cp::Velocity& v) { v.setVelocity(glm::dvec3(1, 0, 0)), p.update(0.1f); }},
        {"move() Angle changed",
         [](cp::Physics& p, cp::Velocity& v) { v.setAngularVelocity(glm::vec3(0, 1, 0), 1.0f), p.update(0.1f); }},
        {"impulse", [](cp::Physics& p, cp::Velocity&) { p.applyImpulse(glm::dvec3(0), glm::vec3(1, 0, 0), 1.0); }},
        {"force", [](cp::Physics& p, cp::Velocity&) { p.applyLocalForce(glm::vec3(0), glm::vec3(1, 0, 0), 1, 1); }},
    };
    for (const Case& c : cases)
    {
        test::FakeScene scene;
        Entity entity(&scene);
        auto* asleep = static_cast<cp::Asleep*>(entity.addComponent(cp::Asleep::Type));
        entity.addComponent(cp::Position::Type);
        auto* velocity = static_cast<cp::Velocity*>(entity.addComponent(cp::Velocity::Type));
        auto* physics = static_cast<cp::Physics*>(entity.addComponent(cp::Physics::Type));
        asleep->fallAsleep();
        ASSERT_EQ(asleep->getState(), cp::Asleep::Sleeping);

        c.move(*physics, *velocity);
        EXPECT_EQ(asleep->getState(), cp::Asleep::Awake) << c.reason;
        EXPECT_EQ(asleep->getWakeReason(), c.reason);
        EXPECT_EQ(scene.woken, std::vector<Entity*>{&entity}) << c.reason;
    }
}

TEST(PhysicsOfAPlan, FollowsThePlansStatisticsAsBlocksAreAdded)
{
    Entity craft;
    auto* plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
    auto* position = static_cast<cp::Position*>(craft.addComponent(cp::Position::Type));
    auto* velocity = static_cast<cp::Velocity*>(craft.addComponent(cp::Velocity::Type));
    auto* physics = static_cast<cp::Physics*>(craft.addComponent(cp::Physics::Type));
    craft.initialize();

    plan->addBlock(glm::vec3(2, 0, 0), glm::vec3(1), -1, 0, Color(), Material(0), Matrix(), 1);
    const double oneBlock = plan->getStatistics()->mass;
    ASSERT_GT(oneBlock, 0.0);
    EXPECT_EQ(physics->getMass(), oneBlock);
    EXPECT_EQ(physics->getCenterOfMass(), glm::vec3(2, 0, 0));
    EXPECT_EQ(position->getCurrent().getPivot(), glm::vec3(2, 0, 0));

    // Twice the mass at the same momentum: half the speed.
    velocity->setVelocity(glm::dvec3(10, 0, 0));
    plan->addBlock(glm::vec3(4, 0, 0), glm::vec3(1), 0, 1, Color(), Material(0), Matrix(), 1);
    EXPECT_EQ(physics->getMass(), 2 * oneBlock);
    EXPECT_EQ(physics->getCenterOfMass(), glm::vec3(3, 0, 0));
    EXPECT_DOUBLE_EQ(velocity->getSpeed(), 5.0);
    EXPECT_NE(physics->getInertiaTensor(), glm::dmat3(1.0));

    Entity planless;
    planless.addComponent(cp::Physics::Type);
    try
    {
        planless.initialize();
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component Plan not found");
    }
}
