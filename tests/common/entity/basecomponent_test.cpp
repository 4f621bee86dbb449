#include "common/entity/basecomponent.h"

#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "common/util/work/workpacket.h"
#include "common/world/rules/gameworkerpool.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>

namespace
{

using test::Probe;

// A component of a class that overrides nothing but clone.
class Bare : public cp::BaseComponent
{
public:
    static constexpr int Type = 16;
    static constexpr int Slot = 15;
    static_assert(Slot == TypeToSlot(Type));
    explicit Bare(Entity* entity) : BaseComponent(entity, Type, Slot) {}
    Bare* clone() const override { return new Bare(*this); }
};

// A packet that runs until released, or throws; counts its completion hook.
class GatedPacket : public ut::WorkPacket
{
public:
    explicit GatedPacket(bool throws = false) : throws(throws), gate(release.get_future().share()) {}
    void run() override
    {
        gate.wait();
        if (throws)
            throw std::runtime_error("packet failed");
    }
    void onFinished() override { ++finishedHooks; }

    bool throws;
    std::promise<void> release;
    std::shared_future<void> gate;
    int finishedHooks = 0;
};

// A component whose background work is one packet.
class WorkProbe : public Probe<14>
{
public:
    explicit WorkProbe(Entity* entity) : Probe<14>(entity) {}
    WorkProbe* clone() const override { return new WorkProbe(*this); }
    bool isAsyncWorkFinished() override
    {
        ++finishedQueries;
        return !work || work->isFinished();
    }
    std::shared_ptr<GatedPacket> work;
};

TEST(BaseComponent, CopiesAreUnattachedAndHaveNothingToSend)
{
    test::ProbeRegistry probes;
    Entity entity;
    auto* original = static_cast<Probe<3>*>(entity.addComponent(3));
    original->value = 42;
    original->setSyncState(2);

    std::unique_ptr<Probe<3>> copy(original->clone());
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(copy->getSyncState(), 0);
    EXPECT_EQ(copy->getType(), 3);
    EXPECT_EQ(copy->getSlot(), 2);
    EXPECT_EQ(copy->value, 42);
    EXPECT_EQ(original->getEntity(), &entity);
    EXPECT_EQ(original->getSyncState(), 2);
}

TEST(BaseComponent, TellsOnlyARealChangeOfEntity)
{
    Entity a;
    Entity b;
    Probe<3> probe(nullptr);
    test::callLog().clear();
    probe.setEntity(&a);
    probe.setEntity(&a);
    probe.setEntity(&b);
    probe.setEntity(nullptr);
    EXPECT_EQ(test::callLog(), (std::vector<std::string>{"onEntityChanged 3", "onEntityChanged 3", "onEntityChanged 3"}));
}

TEST(BaseComponent, DefaultsReadNothingAndAgreeToEverything)
{
    Bare bare(nullptr);
    DataStream stream;
    stream << int32_t(7);
    bare.serialize(stream);
    bare.writeUpdate(stream);
    EXPECT_EQ(stream.size(), 4u);
    bare.deserialize(stream);
    bare.readUpdate(stream);
    EXPECT_EQ(stream.getReadPosition(), 0);

    EXPECT_TRUE(bare.canBeDeleted());
    EXPECT_TRUE(bare.isAsyncWorkFinished());
    EXPECT_TRUE(bare.checkAsyncWorkFinished());
    EXPECT_FALSE(bare.updatesInWeakUpdate());
    EXPECT_FALSE(bare.updatesInParallel());
    EXPECT_FALSE(bare.isOnClient());
    EXPECT_FALSE(bare.isOnServer());
    bare.setSyncState(1);
    EXPECT_EQ(bare.getSyncState(), 1);
}

TEST(BaseComponent, RefusesUpdatesFromClientsUnlessItsClassTakesThem)
{
    Bare bare(nullptr);
    DataStream stream;
    stream << std::string("new name");
    try
    {
        bare.readClientUpdate(stream, 5);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component DeletionTimer accepts no updates from clients (player 5)");
    }
    EXPECT_EQ(stream.getReadPosition(), 0);
}

TEST(BaseComponent, AsksItsEntitysSceneWhatKindItIs)
{
    test::ProbeRegistry probes;
    Entity entity;
    cp::BaseComponent* probe = entity.addComponent(3);
    EXPECT_FALSE(probe->isOnClient());
    EXPECT_FALSE(probe->isOnServer());
    EXPECT_EQ(probe->getLockedScene().scene, nullptr);
    EXPECT_EQ(probe->getLockedScene().mutex, nullptr);

    test::FakeScene scene;
    scene.serverSector = true;
    entity.setScene(&scene);
    EXPECT_FALSE(probe->isOnClient());
    EXPECT_TRUE(probe->isOnServer());
    EXPECT_EQ(probe->getLockedScene().scene, &scene);
    EXPECT_EQ(probe->getLockedScene().mutex, &scene.mutex);
    scene.serverSector = false;
    scene.onClient = true;
    EXPECT_TRUE(probe->isOnClient());
    EXPECT_FALSE(probe->isOnServer());
}

TEST(BaseComponent, RegistersWithTheSceneOnlyWhenItHasOne)
{
    test::ProbeRegistry probes;
    Probe<3> loose(nullptr);
    loose.registerForUpdate();
    loose.scheduleUpdate(1.0);

    Entity entity;
    cp::BaseComponent* probe = entity.addComponent(3);
    probe->registerForUpdate();

    test::FakeScene scene;
    entity.setScene(&scene);
    probe->registerForUpdate();
    probe->registerForUpdateWhileAwake();
    probe->registerForUpdateWhilePaused();
    EXPECT_TRUE(scene.updated.contains(probe));
    EXPECT_TRUE(scene.awakeUpdated.contains(probe));
    EXPECT_TRUE(scene.pausedUpdated.contains(probe));
    probe->unregisterFromUpdate();
    EXPECT_FALSE(scene.updated.contains(probe));
}

TEST(BaseComponent, DeferredUpdateComesOnceWithTheElapsedSceneTime)
{
    test::ProbeRegistry probes;
    Entity entity;
    auto* probe = static_cast<Probe<3>*>(entity.addComponent(3));
    test::FakeScene scene;
    scene.addEntity(entity);

    probe->scheduleUpdate(1.5);
    scene.advance(1.0);
    EXPECT_TRUE(probe->updates.empty());
    scene.advance(1.0);
    scene.advance(1.0);
    EXPECT_EQ(probe->updates, std::vector<float>{2.0f});
}

TEST(BaseComponent, WorkWithoutSceneRunsAtOnceAndIsCollectedBeforeReturning)
{
    WorkProbe probe(nullptr);
    probe.work = std::make_shared<GatedPacket>();
    probe.work->release.set_value();
    probe.startAsyncWork(probe.work);
    EXPECT_TRUE(probe.work->isFinished());
    EXPECT_EQ(probe.work->finishedHooks, 1);
    EXPECT_EQ(probe.finishedQueries, 1);
}

TEST(BaseComponent, ThrowingWorkRunHereStillFinishes)
{
    test::LogCapture errors(test::LogCapture::error);
    WorkProbe probe(nullptr);
    probe.work = std::make_shared<GatedPacket>(true);
    probe.work->release.set_value();
    probe.startAsyncWork(probe.work);
    EXPECT_TRUE(probe.work->isFinished());
    EXPECT_EQ(probe.finishedQueries, 1);
    EXPECT_NE(errors.text().find("packet failed"), std::string::npos);
    EXPECT_TRUE(probe.waitUntilAsyncWorkFinished(0.0f));
}

TEST(BaseComponent, WorkRunHereMayNotHaveSuccessors)
{
    WorkProbe probe(nullptr);
    auto work = std::make_shared<GatedPacket>();
    work->successors.push_back(std::make_shared<GatedPacket>());
    try
    {
        probe.startAsyncWork(work);
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "no continuations allowed in this case!");
    }
    EXPECT_FALSE(work->isFinished());
}

TEST(BaseComponent, WorkRunsHereWhileTheSceneSwitchIsOffOrNoPoolRuns)
{
    test::FakeScene scene;
    Entity entity(&scene);
    entity.addComponent(WorkProbe(nullptr));
    auto* held = entity.findComponent<WorkProbe>();
    ASSERT_NE(held, nullptr);

    for (const bool switchOn : {false, true})
    {
        scene.asyncEnabled = switchOn;
        held->work = std::make_shared<GatedPacket>();
        held->work->release.set_value();
        held->startAsyncWork(held->work);
        EXPECT_TRUE(held->work->isFinished()) << switchOn;
        EXPECT_TRUE(scene.asyncWork.empty()) << switchOn;
    }
}

TEST(BaseComponent, WorkOnThePoolIsPolledByTheSceneUntilItIsDone)
{
    createWorkerPool(1);
    test::FakeScene scene;
    Entity entity(&scene);
    entity.addComponent(WorkProbe(nullptr));
    auto* probe = entity.findComponent<WorkProbe>();
    probe->work = std::make_shared<GatedPacket>();

    probe->startAsyncWork(probe->work);
    EXPECT_TRUE(scene.asyncWork.contains(probe));
    scene.runAsyncWorkPass();
    EXPECT_TRUE(scene.asyncWork.contains(probe));

    probe->work->release.set_value();
    EXPECT_TRUE(probe->waitUntilAsyncWorkFinished(0.0f));
    EXPECT_TRUE(scene.asyncWork.empty());
    EXPECT_EQ(probe->work->finishedHooks, 1);
    stopWorkerPool();
}

TEST(BaseComponent, WaitGivesUpAfterItsLimit)
{
    test::LogCapture errors(test::LogCapture::error);
    WorkProbe probe(nullptr);
    probe.work = std::make_shared<GatedPacket>();
    EXPECT_FALSE(probe.waitUntilAsyncWorkFinished(0.05f));
    EXPECT_GE(probe.finishedQueries, 2);
    EXPECT_NE(errors.text().find("BaseComponent::waitUntilAsyncWorkFinished: Time limit of 0.05s exceeded. Aborting. "
                                 "Still running: BspTree"),
              std::string::npos);
}

TEST(BaseComponent, ChangeReportsGoToTheProgram)
{
    test::ServerLikeHooks server;
    Probe<201> probe(nullptr);
    probe.markForSync();
    EXPECT_EQ(probe.getSyncState(), 1);
    probe.markForSync(true);
    EXPECT_EQ(probe.getSyncState(), 2);
    probe.markForSync();
    EXPECT_EQ(probe.getSyncState(), 2);

    DataStream payload;
    payload << int32_t(9);
    probe.sendComponentEvent(payload, 1);
    ASSERT_EQ(server.events.size(), 1u);
    EXPECT_EQ(std::get<0>(server.events[0]), 201);
    EXPECT_EQ(std::get<1>(server.events[0]), payload);
    EXPECT_EQ(std::get<2>(server.events[0]), 1);
}

} // namespace
