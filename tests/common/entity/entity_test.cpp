#include "common/entity/entity.h"

#include "common/entity/entitydescriptor.h"
#include "common/entity/entitytype.h"
#include "tests/support/model/fakescene.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using test::Probe;
using Calls = std::vector<std::string>;

class EntityTest : public testing::Test
{
protected:
    EntityTest() { test::callLog().clear(); }

    test::ProbeRegistry probes;
};

TEST_F(EntityTest, InitialisesInPhasesInSlotOrder)
{
    test::FakeScene scene;
    Entity entity(&scene);
    entity.addComponent(201);
    entity.addComponent(2);
    test::callLog().clear();

    entity.initialize();
    EXPECT_EQ(entity.getInitPhase(), 4);
    EXPECT_EQ(test::callLog(), (Calls{"connect 2", "connect 201", "onSceneChanged 2", "onIndexChanged 2",
                                      "onSceneChanged 201", "onIndexChanged 201", "initialize 2", "initialize 201",
                                      "postInitialize 2", "postInitialize 201", "finishInitialization 2",
                                      "finishInitialization 201"}));
    auto* position = entity.findComponent<Probe<2>>();
    EXPECT_EQ(position->sceneChanges, (std::vector<std::pair<IScene*, IScene*>>{{nullptr, &scene}}));

    test::callLog().clear();
    entity.onAddedToScene();
    EXPECT_EQ(entity.getInitPhase(), 6);
    EXPECT_EQ(test::callLog(), (Calls{"onAddedToScene 2", "onAddedToScene 201", "afterAddedToScene 2",
                                      "afterAddedToScene 201"}));
}

// Adds a component of another type while the entity connects it.
class GrowingProbe : public Probe<1>
{
public:
    explicit GrowingProbe(Entity* entity) : Probe<1>(entity) {}
    GrowingProbe* clone() const override { return new GrowingProbe(*this); }
    void connect() override
    {
        Probe<1>::connect();
        getEntity()->addComponent(600);
    }
};

TEST_F(EntityTest, AComponentAddedDuringAPhaseJoinsTheWalk)
{
    Entity entity;
    entity.addComponent(GrowingProbe(nullptr));
    test::callLog().clear();
    entity.initialize();
    ASSERT_GE(test::callLog().size(), 4u);
    EXPECT_EQ(test::callLog()[0], "connect 1");
    EXPECT_EQ(test::callLog()[1], "new 600");
    EXPECT_EQ(test::callLog()[2], "onEntityChanged 600");
    EXPECT_EQ(test::callLog()[3], "connect 600");
}

TEST_F(EntityTest, AnEmptyEntityIsInitialisedAtOnceAndRefusesRemovals)
{
    Entity entity;
    EXPECT_TRUE(entity.areComponentsRemovable());
    entity.initialize();
    EXPECT_EQ(entity.getInitPhase(), 4);
    EXPECT_FALSE(entity.areComponentsRemovable());
    EXPECT_THROW(entity.removeComponent(3), std::runtime_error);
}

TEST_F(EntityTest, AnInitialisedEntityRefusesEveryRemoval)
{
    Entity entity;
    entity.addComponent(3);
    entity.removeComponentAtSlot(2);
    entity.addComponent(3);
    entity.initialize();
    const std::string text = "Removing components from entities is not allowed after initialization";
    const std::function<void()> removals[] = {
        [&] { entity.removeComponent(3); },
        [&] { entity.removeComponentAtSlot(2); },
        [&] { entity.replaceComponent(Probe<3>(nullptr)); },
    };
    for (const auto& removal : removals)
    {
        try
        {
            removal();
            ADD_FAILURE();
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
    EXPECT_NE(entity.findComponent(3), nullptr);
}

TEST_F(EntityTest, RefusesASecondComponentForASlot)
{
    Entity entity;
    entity.addComponent(3);
    try
    {
        entity.addComponent(3);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "component 3 is already registered in entity 00000000-0000-0000-0000-000000000000");
    }
    EXPECT_THROW(entity.addComponent(Probe<3>(nullptr)), std::runtime_error);
    EXPECT_EQ(entity.getComponents().size(), 1u);
}

TEST_F(EntityTest, AttachesWhatItAddsAndCopies)
{
    test::FakeScene scene;
    Entity entity(&scene);
    entity.setIndex(ut::uuid(1, 2));
    entity.addComponent(3);
    entity.addComponent(Probe<201>(nullptr));
    entity.initialize();
    for (cp::BaseComponent* component : entity.getComponents())
        EXPECT_EQ(component->getEntity(), &entity);

    Entity copy(entity);
    EXPECT_EQ(copy.getInitPhase(), 0);
    EXPECT_FALSE(copy.areComponentsRemovable());
    EXPECT_EQ(copy.getIndex(), entity.getIndex());
    EXPECT_EQ(copy.getScene(), &scene);
    for (cp::BaseComponent* component : copy.getComponents())
        EXPECT_EQ(component->getEntity(), &copy);

    Entity moved(std::move(copy));
    EXPECT_TRUE(copy.getComponents().empty());
    ASSERT_EQ(moved.getComponents().size(), 2u);
    for (cp::BaseComponent* component : moved.getComponents())
        EXPECT_EQ(component->getEntity(), &moved);
}

TEST_F(EntityTest, TakesADescriptorOverInPlaceOfWhatItHeld)
{
    EntityDescriptor descriptor;
    descriptor.index = ut::uuid(5, 6);
    descriptor.addComponent(2);
    descriptor.addComponent(201);
    Entity entity;
    entity.addComponent(3);
    const int live = test::liveProbes();

    entity.takeOverDescriptor(std::move(descriptor));
    EXPECT_EQ(test::liveProbes(), live - 1);
    EXPECT_TRUE(descriptor.getComponents().empty());
    EXPECT_EQ(entity.getIndex(), ut::uuid(5, 6));
    EXPECT_EQ(entity.findComponent(3), nullptr);
    EXPECT_EQ(entity.getInitPhase(), 4);
    for (cp::BaseComponent* component : entity.getComponents())
        EXPECT_EQ(component->getEntity(), &entity);
}

TEST_F(EntityTest, AssignsAndCopiesDescriptors)
{
    EntityDescriptor descriptor;
    descriptor.index = ut::uuid(7, 8);
    static_cast<Probe<201>*>(descriptor.addComponent(201))->value = 3;
    Entity entity;
    entity.addComponent(3);
    entity.assignFromDescriptor(descriptor);
    EXPECT_EQ(entity.getIndex(), ut::uuid(7, 8));
    EXPECT_EQ(entity.findComponent(3), nullptr);
    ASSERT_NE(entity.findComponent<Probe<201>>(), nullptr);
    EXPECT_EQ(entity.findComponent<Probe<201>>()->value, 3);
    EXPECT_EQ(entity.findComponent(201)->getEntity(), &entity);
    EXPECT_EQ(descriptor.findComponent(201)->getEntity(), nullptr);

    EntityDescriptor copy;
    copy.addComponent(3);
    entity.copyToDescriptor(copy);
    EXPECT_EQ(copy.index, ut::uuid(7, 8));
    EXPECT_EQ(copy.findComponent(3), nullptr);
    ASSERT_NE(copy.findComponent(201), nullptr);
    EXPECT_EQ(copy.findComponent(201)->getEntity(), nullptr);
}

TEST_F(EntityTest, AnEntityInASceneKeepsItsComponents)
{
    test::FakeScene scene;
    Entity entity(&scene);
    entity.addComponent(3);
    entity.initialize();
    scene.addEntity(entity);
    entity.onAddedToScene();
    cp::BaseComponent* plan = entity.findComponent(3);

    EntityDescriptor descriptor;
    descriptor.addComponent(201);
    EXPECT_THROW(entity.assignFromDescriptor(descriptor), std::runtime_error);
    EXPECT_THROW(entity.takeOverDescriptor(std::move(descriptor)), std::runtime_error);
    EXPECT_EQ(entity.findComponent(3), plan);
    EXPECT_EQ(scene.getComponents<Probe<3>>().size(), 1u);
}

TEST_F(EntityTest, MovingToASceneClearsSyncStatesAndTheQueuedFlag)
{
    test::FakeScene first;
    test::FakeScene second;
    Entity entity(&first);
    auto* probe = static_cast<Probe<3>*>(entity.addComponent(3));
    entity.initialize();
    probe->setSyncState(2);
    entity.queuedForSync = true;

    entity.setScene(&second);
    entity.setScene(&second);
    EXPECT_EQ(probe->getSyncState(), 0);
    EXPECT_FALSE(entity.queuedForSync);
    EXPECT_EQ(entity.getScene(), &second);
    EXPECT_EQ(probe->sceneChanges.back(), std::make_pair(static_cast<IScene*>(&second), static_cast<IScene*>(&second)));
    EXPECT_EQ(probe->sceneChanges.at(1), std::make_pair(static_cast<IScene*>(&first), static_cast<IScene*>(&second)));
}

TEST_F(EntityTest, MayBeDeletedOnlyWhenEveryComponentAgrees)
{
    Entity entity;
    entity.addComponent(2);
    auto* plan = static_cast<Probe<3>*>(entity.addComponent(3));
    auto* name = static_cast<Probe<201>*>(entity.addComponent(201));
    EXPECT_TRUE(entity.canBeDeleted());
    plan->deletable = false;
    name->deletable = false;
    test::callLog().clear();
    EXPECT_FALSE(entity.canBeDeleted());
    EXPECT_EQ(test::callLog(), (Calls{"canBeDeleted 2", "canBeDeleted 3"}));
}

TEST_F(EntityTest, WaitsForTwoCleanPassesWithoutSleeping)
{
    Entity entity;
    auto* probe = static_cast<Probe<3>*>(entity.addComponent(3));
    EXPECT_TRUE(entity.waitUntilAsyncWorkFinished(-1.0f));
    EXPECT_EQ(probe->finishedQueries, 2);
}

TEST_F(EntityTest, WaitWithLimitZeroGivesUpAtTheFirstUnfinishedPass)
{
    test::LogCapture errors(test::LogCapture::error);
    Entity entity;
    entity.addComponent(2);
    auto* plan = static_cast<Probe<3>*>(entity.addComponent(3));
    plan->workFinished = false;
    EXPECT_FALSE(entity.waitUntilAsyncWorkFinished(0.0f));
    EXPECT_EQ(plan->finishedQueries, 2);
    EXPECT_EQ(errors.text(),
              "Entity::waitUntilAsyncWorkFinished: Time limit of 0s exceeded. Aborting. Still running: \nPlan\n");
}

TEST_F(EntityTest, ReportsAMissingComponentWithWhatItHolds)
{
    Entity entity;
    entity.addComponent(2);
    entity.addComponent(201);
    test::LogCapture info(test::LogCapture::info);
    testing::internal::CaptureStdout();
    try
    {
        entity.getComponent<Probe<3>>();
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component Plan not found");
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info.text(), "Component Plan not found in entity.\nPosition\nName\n");
}

TEST(Entity, PrintsTypeNameAndIndexWithUnknownNumbersNamed)
{
    const ut::uuid id("01234567-89ab-cdef-0123-456789abcdef");
    struct Case
    {
        int32_t type;
        const char* text;
    };
    const Case cases[] = {{1, "Ship"}, {9, "WormHole"}, {100, "Unknown"}, {150, "Unknown 150"}, {-3, "Unknown -3"}};
    for (const auto& c : cases)
    {
        Entity entity;
        entity.addComponent(cp::EntityType(c.type, nullptr));
        entity.setIndex(id);
        std::ostringstream out;
        out << entity;
        EXPECT_EQ(out.str(), std::string(c.text) + ", index: 01234567-89ab-cdef-0123-456789abcdef");
    }
    Entity untyped;
    std::ostringstream out;
    testing::internal::CaptureStdout();
    EXPECT_THROW(out << untyped, std::runtime_error);
    testing::internal::GetCapturedStdout();
}

} // namespace
