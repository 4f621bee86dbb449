#include "common/entity/deletiontimer.h"

#include "common/data/datatable.h"
#include "common/entity/componentregistry.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/util/uuid.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

void setTimeLeft(cp::DeletionTimer& timer, double seconds)
{
    DataTable table(nullptr);
    DataRow row = table.newRow();
    row.set("time_left", seconds);
    timer.fromDataTable(table, row, ut::uuid());
}

// An entity with a deletion timer of the given time, taken into the scene as
// scenes do: initialised with the scene, then added, which sets the scene again.
class DeletionTimerTest : public testing::Test
{
protected:
    void enter(double seconds)
    {
        setTimeLeft(timer, seconds);
        entity.initialize();
        scene.addEntity(entity);
    }

    test::FakeScene scene;
    Entity entity{&scene};
    cp::DeletionTimer& timer = *static_cast<cp::DeletionTimer*>(entity.addComponent(cp::DeletionTimer::Type));
};

TEST_F(DeletionTimerTest, CountsDownOncePerSecondAndRequestsDeletionAtZero)
{
    scene.serverSector = true;
    enter(3.0);
    // Setting the same scene again starts no second chain of updates.
    entity.setScene(&scene);

    scene.advance(1.0);
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 2.0);
    scene.advance(1.0);
    EXPECT_TRUE(scene.deletions.empty());
    scene.advance(1.0);
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 0.0);
    ASSERT_EQ(scene.deletions.size(), 1u);
    EXPECT_EQ(scene.deletions[0], std::make_pair(&entity, 0));

    // The request repeats every second after that.
    scene.advance(1.0);
    EXPECT_EQ(scene.deletions.size(), 2u);
}

TEST_F(DeletionTimerTest, ATimeLoadedWithoutColumnRunsOutAtTheFirstUpdate)
{
    scene.serverSector = true;
    DataTable table(nullptr);
    timer.disable();
    timer.fromDataTable(table, table.newRow(), ut::uuid());
    entity.initialize();
    scene.addEntity(entity);
    scene.advance(1.0);
    EXPECT_EQ(scene.deletions.size(), 1u);
}

TEST_F(DeletionTimerTest, MovingBetweenSectorsKeepsOneChain)
{
    scene.serverSector = true;
    test::FakeScene other;
    other.serverSector = true;
    // The sectors of a server advance together.
    auto tick = [&]
    {
        scene.advance(1.0);
        other.advance(1.0);
    };
    auto move = [&](test::FakeScene& from, test::FakeScene& to)
    {
        from.removeEntity(entity);
        to.addEntity(entity);
    };
    enter(10.0);

    // Back before the first request fell due: that request carries on alone.
    move(scene, other);
    move(other, scene);
    tick();
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 9.0);
    tick();
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 8.0);

    // Staying away: the new sector takes over.
    move(scene, other);
    tick();
    tick();
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 6.0);
}

TEST_F(DeletionTimerTest, NeverRunsInTheClientOrWhenSwitchedOff)
{
    scene.onClient = true;
    enter(0.5);
    scene.advance(5.0);
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 0.5);

    test::FakeScene server;
    server.serverSector = true;
    Entity wreck(&server);
    auto* off = static_cast<cp::DeletionTimer*>(wreck.addComponent(cp::DeletionTimer::Type));
    // As the wreckage descriptor prepares its timer through the registry.
    ComponentRegistry::current().find(cp::DeletionTimer::Type).prepareForKind(*off, DescriptorKind::wreckage);
    wreck.initialize();
    server.addEntity(wreck);
    for (int i = 0; i < 5; ++i)
        server.advance(1.0);
    EXPECT_TRUE(off->isDisabled());
    EXPECT_TRUE(server.deletions.empty());
    EXPECT_TRUE(scene.deletions.empty());
}

TEST_F(DeletionTimerTest, OnlyInfinityCountsAsSwitchedOff)
{
    for (double seconds : {0.0, -1.0, 1e300, std::numeric_limits<double>::max()})
    {
        setTimeLeft(timer, seconds);
        EXPECT_FALSE(timer.isDisabled()) << seconds;
    }
    timer.disable();
    EXPECT_TRUE(timer.isDisabled());
}

TEST_F(DeletionTimerTest, ACloneKeepsItsTimeAndWaitsForAServerSector)
{
    scene.serverSector = true;
    enter(4.0);
    std::unique_ptr<cp::DeletionTimer> copy(static_cast<cp::DeletionTimer*>(timer.clone()));
    EXPECT_DOUBLE_EQ(copy->getTimeLeft(), 4.0);
    EXPECT_EQ(copy->getEntity(), nullptr);

    Entity clone(entity);
    auto* cloned = clone.findComponent<cp::DeletionTimer>();
    scene.advance(1.0);
    EXPECT_DOUBLE_EQ(cloned->getTimeLeft(), 4.0);
    EXPECT_DOUBLE_EQ(timer.getTimeLeft(), 3.0);
}

} // namespace
