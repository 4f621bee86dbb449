#include "common/components/spatial/dockingpositions.h"

#include "common/data/datastream.h"
#include "tests/common/components/dockingfixture.h"
#include "tests/common/components/markrecorder.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <string>

namespace
{

// Turned a quarter about y and moved, so that local and world frames differ.
Matrix stationTransform()
{
    return translate(rotate(glm::half_pi<float>(), {0.0f, 1.0f, 0.0f}), {1000.0f, 0.0f, 500.0f});
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const std::string& what)
{
    EXPECT_LT(glm::distance(actual, expected), 1e-3f) << what << ": (" << actual.x << ", " << actual.y << ", "
                                                      << actual.z << ")";
}

class DockingProceduresTest : public test::DockingTest
{
protected:
    void SetUp() override { makeStation(test::oneDock(), stationTransform()); }

    // A ship at a point of the station's frame.
    Entity& shipAt(const glm::vec3& local, int parts = test::WithPartner) { return makeShip(world(local), parts); }
    void move(Entity& ship, const glm::vec3& local) { place(ship, world(local)); }

    void setPartner(Entity& ship, const ut::uuid& id) { ship.findComponent<cp::DockingPartner>()->setPartnerId(id); }
};

const ut::uuid otherStation("fedcba98-7654-3210-fedc-ba9876543210");

TEST_F(DockingProceduresTest, DockingStartsOnlyForAShipThatCanDockAtAFreeDock)
{
    Entity& ship = shipAt({300.0f, 0.0f, 0.0f});
    EXPECT_FALSE(docking->startDocking(*station, 0));

    ASSERT_TRUE(docking->startDocking(ship, 0));
    EXPECT_EQ(partnerOf(ship), station->getIndex());
    ASSERT_NE(docking->findDockingProcedure(ship.getIndex()), nullptr);
    EXPECT_EQ(docking->findDockingProcedure(ship.getIndex())->distance, 250.0f);
    EXPECT_EQ(docking->findDockingProcedure(ship.getIndex())->speed, 5.0f);
    EXPECT_TRUE(docking->isDockingOrUndocking(ship));
    EXPECT_FALSE(docking->startDocking(ship, 0));
    EXPECT_EQ(docking->getDockingProcedures().size(), 1u);

    // Each of these is refused and left without partner and procedure.
    struct Case
    {
        const char* what;
        glm::vec3 at;
        int parts;
        int32_t dock;
        float transporterRange;
        bool alwaysDocked;
    };
    const Case cases[] = {
        {"dock in use", {300.0f, 20.0f, 0.0f}, test::WithPartner, 0, 0.0f, false},
        {"at an entrance", {23.0f, 0.0f, 0.0f}, test::WithPartner, 1, 0.0f, false},
        {"no partner component", {300.0f, 20.0f, 0.0f}, 0, 1, 0.0f, false},
        {"in transporter range", {0.0f, -50.0f, 0.0f}, test::WithPartner, 1, 100.0f, false},
        {"station docks everybody", {300.0f, 20.0f, 0.0f}, test::WithPartner, 1, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        Entity& other = shipAt(c.at, c.parts);
        if (c.transporterRange > 0.0f)
            static_cast<cp::Transporter*>(other.addComponent(cp::Transporter::Type))->range = c.transporterRange;
        docking->setAlwaysDocked(c.alwaysDocked);
        EXPECT_FALSE(docking->startDocking(other, c.dock)) << c.what;
        EXPECT_FALSE(docking->isDockingOrUndocking(other)) << c.what;
        EXPECT_TRUE(partnerOf(other).isNil()) << c.what;
    }
}

TEST_F(DockingProceduresTest, DockingAgainEndsTheUndockingFirst)
{
    Entity& ship = shipAt({23.0f, 0.0f, 0.0f});
    ASSERT_TRUE(docking->startUndocking(ship, 0, false));
    move(ship, {100.0f, 0.0f, 0.0f});

    test::MarkRecorder recorder;
    ASSERT_TRUE(docking->startDocking(ship, 0));
    EXPECT_TRUE(docking->isDocking(ship));
    EXPECT_FALSE(docking->isUndocking(ship));
    EXPECT_EQ(partnerOf(ship), station->getIndex());
    // Cleared by the stop, then set again.
    const auto* partner = ship.findComponent<cp::DockingPartner>();
    EXPECT_EQ(std::count_if(recorder.marks.begin(), recorder.marks.end(),
                            [partner](const auto& mark) { return mark.first == partner && mark.second; }),
              2);
}

TEST_F(DockingProceduresTest, UndockingChecksThePartnerAndKeepsItWhenTheDockIsTaken)
{
    Entity& foreign = shipAt({23.0f, 0.0f, 0.0f});
    setPartner(foreign, otherStation);
    EXPECT_FALSE(docking->startUndocking(foreign, 0, false));
    EXPECT_EQ(partnerOf(foreign), otherStation);
    EXPECT_TRUE(docking->getUndockingProcedures().empty());

    Entity& docked = shipAt({23.0f, 0.0f, 0.0f});
    EXPECT_FALSE(docking->startUndocking(*station, 0, false));
    ASSERT_TRUE(docking->startUndocking(docked, 0, true));
    EXPECT_FALSE(docking->startUndocking(docked, 0, true));
    EXPECT_EQ(partnerOf(docked), station->getIndex());
    EXPECT_EQ(docked.findComponent<cp::Asleep>()->getWakeReason(), "Undocking from station");
    const cp::DockingProcedure* procedure = docking->findUndockingProcedure(docked.getIndex());
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(procedure->distance, 550.0f);
    EXPECT_EQ(procedure->speed, 15.0f);

    // The dock is taken now; the refused ship is partnered all the same.
    Entity& late = shipAt({23.0f, 0.0f, 10.0f});
    EXPECT_FALSE(docking->startUndocking(late, 0, false));
    EXPECT_EQ(partnerOf(late), station->getIndex());
    EXPECT_FALSE(docking->isUndocking(late));

    // A docking ship undocks after its docking ends.
    docking->stopUndocking(docked);
    EXPECT_TRUE(partnerOf(docked).isNil());
    Entity& docker = shipAt({300.0f, 0.0f, 0.0f});
    ASSERT_TRUE(docking->startDocking(docker, 0));
    ASSERT_TRUE(docking->startUndocking(docker, 0, false));
    EXPECT_FALSE(docking->isDocking(docker));
    EXPECT_EQ(docking->findUndockingProcedure(docker.getIndex())->distance, 250.0f);
    EXPECT_EQ(partnerOf(docker), station->getIndex());
}

TEST_F(DockingProceduresTest, StoppingEndsTheProceduresAndClearsThePartner)
{
    Entity& ship = shipAt({300.0f, 0.0f, 0.0f});
    Entity& bystander = shipAt({300.0f, 0.0f, 200.0f});
    setPartner(bystander, station->getIndex());
    ASSERT_TRUE(docking->startDocking(ship, 0));

    docking->stopUndocking(ship);
    docking->stopDocking(bystander);
    EXPECT_TRUE(docking->isDocking(ship));
    EXPECT_EQ(partnerOf(bystander), station->getIndex());

    docking->stopDocking(ship);
    EXPECT_FALSE(docking->isDockingOrUndocking(ship));
    EXPECT_TRUE(partnerOf(ship).isNil());
}

TEST_F(DockingProceduresTest, DockingShipFliesStraightToTheDockOnceInTheLightArea)
{
    Entity& ship = shipAt({600.0f, 0.0f, 0.0f});
    ship.findComponent<cp::Velocity>()->setVelocity(glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(docking->startDocking(ship, 0));

    docking->update(0.1f);
    EXPECT_EQ(velocityOf(ship), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(docking->isDocking(ship));

    // 40 units out and 30 to the side of the dock point (1.5, 0, 0).
    move(ship, {41.5f, 30.0f, 0.0f});
    docking->update(0.1f);
    expectNear(velocityOf(ship), worldDirection({-4.0f, -3.0f, 0.0f}), "approach");
    EXPECT_TRUE(docking->isDocking(ship));

    test::MarkRecorder recorder;
    move(ship, {23.0f, 0.0f, 0.0f});
    docking->update(0.1f);
    EXPECT_EQ(velocityOf(ship), glm::vec3(0.0f));
    EXPECT_FALSE(docking->isDocking(ship));
    EXPECT_EQ(partnerOf(ship), station->getIndex());
    EXPECT_TRUE(docking->isDocked(ship));
    const auto* velocity = ship.findComponent<cp::Velocity>();
    for (const auto& [component, full] : recorder.marks)
    {
        EXPECT_NE(component, docking) << "finishing marks nothing on the station";
        if (component == velocity)
        {
            EXPECT_FALSE(full);
        }
    }
}

TEST_F(DockingProceduresTest, ForcedUndockingPushesTheShipOutUntilItIsFarAndClear)
{
    Entity& ship = shipAt({23.0f, 0.0f, 0.0f});
    ASSERT_TRUE(docking->startUndocking(ship, 0, true));
    const glm::vec3 out = worldDirection({15.0f, 0.0f, 0.0f});
    for (const glm::vec3& at : {glm::vec3(23.0f, 0.0f, 0.0f), glm::vec3(551.0f, 0.0f, 0.0f)})
    {
        move(ship, at);
        ship.findComponent<cp::Velocity>()->setVelocity(glm::vec3(0.0f));
        docking->update(0.1f);
        expectNear(velocityOf(ship), out, "pushed");
        EXPECT_TRUE(docking->isUndocking(ship));
    }
    move(ship, {552.0f, 0.0f, 0.0f});
    ship.findComponent<cp::Velocity>()->setVelocity(glm::vec3(0.0f));
    docking->update(0.1f);
    EXPECT_EQ(velocityOf(ship), glm::vec3(0.0f));
    EXPECT_FALSE(docking->isUndocking(ship));
    EXPECT_EQ(partnerOf(ship), station->getIndex());
}

TEST_F(DockingProceduresTest, ProceduresEndWhenTheirShipOrDockIsGone)
{
    struct Case
    {
        const char* what;
        void (*spoil)(test::FakeScene&, Entity&);
    };
    const Case cases[] = {
        {"ship left the scene", [](test::FakeScene& scene, Entity& ship) { scene.removeEntity(ship); }},
        {"ship has another partner",
         [](test::FakeScene&, Entity& ship) {
             ship.findComponent<cp::DockingPartner>()->setPartnerId(otherStation);
         }},
    };
    for (const Case& c : cases)
    {
        Entity& docker = shipAt({300.0f, 0.0f, 0.0f});
        ASSERT_TRUE(docking->startDocking(docker, 0));
        c.spoil(scene, docker);
        docking->update(0.1f);
        EXPECT_FALSE(docking->isDocking(docker)) << c.what;

        Entity& leaver = shipAt({23.0f, 0.0f, 0.0f});
        ASSERT_TRUE(docking->startUndocking(leaver, 0, false));
        c.spoil(scene, leaver);
        docking->update(0.1f);
        EXPECT_FALSE(docking->isUndocking(leaver)) << c.what;
    }

    // A procedure on a dock the station does not have.
    Entity& ship = shipAt({300.0f, 0.0f, 0.0f});
    EXPECT_TRUE(docking->startDocking(ship, 3));
    docking->update(0.1f);
    EXPECT_FALSE(docking->isDocking(ship));
}

TEST_F(DockingProceduresTest, IdleShipWithEnginesIsPushedOutAfterThreeHundredSeconds)
{
    Entity& freighter = shipAt({100.0f, 0.0f, 0.0f}, test::WithPartner | test::WithEngine);
    const ut::uuid& id = freighter.getIndex();
    docking->update(4.9f);
    EXPECT_TRUE(docking->getIdleTimes().empty());
    docking->update(0.2f);
    EXPECT_EQ(docking->getIdleTimes().at(id), 5.0f);

    // Leaving the light area for one check forgets the time.
    move(freighter, {100.0f, 100.0f, 0.0f});
    docking->update(5.0f);
    EXPECT_TRUE(docking->getIdleTimes().empty());
    move(freighter, {100.0f, 0.0f, 0.0f});

    for (int check = 1; check <= 60; ++check)
        docking->update(5.0f);
    EXPECT_EQ(docking->getIdleTimes().at(id), 300.0f);
    EXPECT_FALSE(docking->isUndocking(freighter));

    docking->update(5.0f);
    const cp::DockingProcedure* procedure = docking->findUndockingProcedure(id);
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(procedure->speed, 15.0f);
    EXPECT_EQ(procedure->distance, 550.0f);
}

TEST_F(DockingProceduresTest, IdleCheckPushesDriftersAtOnceAndLeavesPilotsAndFightersAlone)
{
    Entity& drifter = shipAt({100.0f, 0.0f, 0.0f});
    Entity& piloted = shipAt({150.0f, 0.0f, 0.0f}, test::WithPartner | test::WithPilot);
    Entity& fighter = shipAt({200.0f, 0.0f, 0.0f}, test::WithPartner | test::FlownDirectly);
    Entity& thrusters = shipAt({250.0f, 0.0f, 0.0f}, test::WithPartner | test::WithThrusters);

    scene.onClient = true;
    docking->update(5.0f);
    EXPECT_TRUE(docking->getUndockingProcedures().empty());
    EXPECT_TRUE(docking->getIdleTimes().empty());

    scene.onClient = false;
    docking->update(5.0f);
    EXPECT_TRUE(docking->isUndocking(drifter));
    EXPECT_EQ(docking->getIdleTimes().count(drifter.getIndex()), 1u);
    EXPECT_EQ(docking->getIdleTimes().count(thrusters.getIndex()), 1u);
    EXPECT_EQ(docking->getIdleTimes().count(piloted.getIndex()), 0u);
    EXPECT_EQ(docking->getIdleTimes().count(fighter.getIndex()), 0u);
    // A ship with thrusters gets time to leave by itself.
    EXPECT_FALSE(docking->isUndocking(thrusters));

    // A dock with a procedure is not checked.
    docking->update(5.0f);
    EXPECT_TRUE(docking->getIdleTimes().empty());
}

} // namespace
