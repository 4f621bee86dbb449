#include "common/components/spatial/dockingpositions.h"

#include "common/data/datastream.h"
#include "common/util/math/shapedbox.h"
#include "tests/common/components/dockingfixture.h"
#include "tests/common/components/markrecorder.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using test::addBlock;
using test::dockBlock;
using test::hullBlock;
using Dock = cp::DockingPositions::Dock;

void expectBox(const ShapedBox& box, const glm::vec3& lower, const glm::vec3& upper, const char* what)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(box.lower[axis], lower[axis]) << what << " axis " << axis;
        EXPECT_FLOAT_EQ(box.upper[axis], upper[axis]) << what << " axis " << axis;
    }
}

// A hull root far below the docks, so that it blocks none of them.
BlockPlan stationRoot()
{
    BlockPlan plan;
    addBlock(plan, 0, -1, {0.0f, -200.0f, 0.0f}, hullBlock);
    return plan;
}

using DockingPositionsTest = test::DockingTest;

TEST_F(DockingPositionsTest, DockBlockGivesDockPointAndBoxesInFrontOfItsFace)
{
    cp::DockingPositions& docks = makeStation(test::oneDock());
    ASSERT_EQ(docks.getDocks().size(), 1u);
    const Dock& dock = docks.getDocks()[0];
    EXPECT_EQ(dock.position, glm::vec3(1.5f, 0.0f, 0.0f));
    EXPECT_EQ(dock.direction, glm::vec3(1.0f, 0.0f, 0.0f));
    expectBox(dock.getEntranceBox(), {2.5f, -10.0f, -10.0f}, {22.5f, 10.0f, 10.0f}, "entrance");
    expectBox(dock.getApproachBox(), {2.5f, -30.0f, -30.0f}, {162.5f, 30.0f, 30.0f}, "approach");
    expectBox(dock.getLightArea(), {1.5f, -30.0f, -30.0f}, {401.5f, 30.0f, 30.0f}, "light area");
}

TEST_F(DockingPositionsTest, DockPointKeepsTheXExtentWhicheverWayTheBlockLooks)
{
    // A dock 4 wide along x, 2 along y, looking along +Y: the point lies
    // (4 / 2 + 0.5) in front of the centre, not (2 / 2 + 0.5).
    BlockPlan plan;
    addBlock(plan, 0, -1, glm::vec3(0.0f), dockBlock, {0.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 2.0f});
    cp::DockingPositions& docks = makeStation(plan);
    ASSERT_EQ(docks.getDocks().size(), 1u);
    EXPECT_EQ(docks.getDocks()[0].position, glm::vec3(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(docks.getDocks()[0].direction, glm::vec3(0.0f, 1.0f, 0.0f));
    expectBox(docks.getDocks()[0].getLightArea(), {-30.0f, 2.5f, -30.0f}, {30.0f, 402.5f, 30.0f}, "light area");
}

TEST_F(DockingPositionsTest, FirstFourFreeDockBlocksByIndexGiveTheDocks)
{
    // Six docks looking +X, one every 100 units along z, added out of index
    // order. Block 2 is built over in front, block 3 on both faces.
    BlockPlan plan = stationRoot();
    for (int index : {6, 3, 1, 5, 2, 4})
        addBlock(plan, index, 0, {0.0f, 0.0f, (index - 1) * 100.0f}, dockBlock);
    addBlock(plan, 7, 0, {50.0f, 0.0f, 100.0f}, hullBlock);
    addBlock(plan, 8, 0, {50.0f, 0.0f, 200.0f}, hullBlock);
    addBlock(plan, 9, 0, {-50.0f, 0.0f, 200.0f}, hullBlock);

    test::MarkRecorder recorder;
    cp::DockingPositions& docks = makeStation(plan);
    const std::vector<Dock> expected = {
        {{1.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{-1.5f, 0.0f, 100.0f}, {-1.0f, 0.0f, 0.0f}},
        {{1.5f, 0.0f, 300.0f}, {1.0f, 0.0f, 0.0f}},
        {{1.5f, 0.0f, 400.0f}, {1.0f, 0.0f, 0.0f}},
    };
    ASSERT_EQ(docks.getDocks().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(docks.getDocks()[i].position, expected[i].position) << i;
        EXPECT_EQ(docks.getDocks()[i].direction, expected[i].direction) << i;
    }
    EXPECT_NE(std::find(recorder.marks.begin(), recorder.marks.end(),
                        std::pair<const cp::BaseComponent*, bool>(&docks, true)),
              recorder.marks.end());

    // A changed plan replaces the docks.
    station->findComponent<cp::Plan>()->setPlan(test::oneDock());
    ASSERT_EQ(docks.getDocks().size(), 1u);
}

TEST_F(DockingPositionsTest, NeighbouringDocksMayNotShareTheirApproach)
{
    // Two docks side by side (their approach boxes are 60 wide); the overlap
    // test counts a shared face only when the earlier dock's upper face is
    // the candidate's lower one.
    struct Case
    {
        const char* what;
        float firstZ, secondZ;
        glm::vec3 secondLook;
        bool blockBehindSecond;
        std::vector<glm::vec3> directions;
    };
    const glm::vec3 plusX(1.0f, 0.0f, 0.0f), minusX(-1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"same way: second turns round", 0.0f, 10.0f, plusX, false, {plusX, minusX}},
        {"same way, second's back built over", 0.0f, 10.0f, plusX, true, {plusX}},
        {"opposite ways", 0.0f, 10.0f, minusX, false, {plusX, minusX}},
        {"approaches touch above the first", 0.0f, 60.0f, plusX, false, {plusX, minusX}},
        {"approaches touch below the first", 60.0f, 0.0f, plusX, false, {plusX, plusX}},
    };
    for (const Case& c : cases)
    {
        BlockPlan plan = stationRoot();
        addBlock(plan, 1, 0, {0.0f, 0.0f, c.firstZ}, dockBlock);
        addBlock(plan, 2, 0, {0.0f, 0.0f, c.secondZ}, dockBlock, c.secondLook);
        if (c.blockBehindSecond)
            addBlock(plan, 3, 0, {-50.0f, 0.0f, c.secondZ}, hullBlock);
        cp::DockingPositions& docks = makeStation(plan);
        ASSERT_EQ(docks.getDocks().size(), c.directions.size()) << c.what;
        for (size_t i = 0; i < c.directions.size(); ++i)
            EXPECT_EQ(docks.getDocks()[i].direction, c.directions[i]) << c.what << " dock " << i;
    }
}

TEST_F(DockingPositionsTest, StationWithoutBspTreeCannotDeriveDocks)
{
    auto entity = std::make_unique<Entity>();
    entity->addComponent(cp::Position::Type);
    auto* plan = static_cast<cp::Plan*>(entity->addComponent(cp::Plan::Type));
    entity->addComponent(cp::DockingPositions::Type);
    entity->initialize();
    try
    {
        plan->setPlan(test::oneDock());
        FAIL() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component BspTree not found");
    }

    Entity withoutPlan;
    withoutPlan.addComponent(cp::DockingPositions::Type);
    EXPECT_THROW(withoutPlan.initialize(), std::runtime_error);
}

TEST_F(DockingPositionsTest, DockedMeansAlwaysDockedOrInTransporterRangeOrAtAnEntrance)
{
    // The station's box spans y -1..1; a ship box 2 high at y gives a gap of -y - 2.
    cp::DockingPositions& docks = makeStation(test::oneDock());
    struct Case
    {
        const char* what;
        glm::vec3 at;
        float range;
        bool alwaysDocked, docked;
    };
    const Case cases[] = {
        {"far away", {0.0f, -500.0f, 0.0f}, 0.0f, false, false},
        {"far away, always docked", {0.0f, -500.0f, 0.0f}, 0.0f, true, true},
        {"transporter reaches 100, gap 99", {0.0f, -101.0f, 0.0f}, 100.0f, false, true},
        {"transporter reaches 100, gap 100", {0.0f, -102.0f, 0.0f}, 100.0f, false, false},
        {"at the entrance", {23.0f, 0.0f, 0.0f}, 0.0f, false, true},
        {"in the light area only", {30.0f, 0.0f, 0.0f}, 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        Entity& ship = makeShip(c.at);
        ship.addComponent(cp::Transporter::Type);
        ship.findComponent<cp::Transporter>()->range = c.range;
        docks.setAlwaysDocked(c.alwaysDocked);
        EXPECT_EQ(docks.isDocked(ship), c.docked) << c.what;
    }
}

TEST_F(DockingPositionsTest, DockIsFreeUnlessAPlanEntityOtherThanFightersSitsInItsLightArea)
{
    // Turned and moved, so that local and world frames differ.
    cp::DockingPositions& docks =
        makeStation(test::oneDock(), translate(rotate(glm::half_pi<float>(), {0.0f, 1.0f, 0.0f}), {500.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(docks.isDockFree(0, nullptr));

    // Near the light area but outside it, and inside it without counting.
    makeShip(world({200.0f, 40.0f, 0.0f}));
    makeShip(world({200.0f, 0.0f, 0.0f}), test::FlownDirectly);
    makeShip(world({100.0f, 0.0f, 0.0f}), test::WithoutPlan);
    EXPECT_TRUE(docks.isDockFree(0, nullptr));

    Entity& ship = makeShip(world({300.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(docks.inLightArea(ship, 0));
    EXPECT_FALSE(docks.isDockFree(0, nullptr));
    EXPECT_TRUE(docks.isDockFree(0, &ship));

    EXPECT_THROW(docks.isDockFree(1, nullptr), std::out_of_range);
    EXPECT_THROW(docks.isDockFree(-1, nullptr), std::out_of_range);
    EXPECT_THROW(docks.inLightArea(ship, 1), std::out_of_range);
}

TEST_F(DockingPositionsTest, ServerDeletesAsteroidsAndWreckageInLightAreasOnly)
{
    cp::DockingPositions& docks = makeStation(test::oneDock());
    ASSERT_TRUE(scene.deletions.empty());
    Entity& asteroid = makeShip({100.0f, 0.0f, 0.0f}, 0, cp::EntityType::Asteroid);
    Entity& wreckage = makeShip({200.0f, 10.0f, 0.0f}, 0, cp::EntityType::Wreckage);
    makeShip({300.0f, 0.0f, 0.0f}, 0, cp::EntityType::Ship);
    makeShip({100.0f, 0.0f, 50.0f}, 0, cp::EntityType::Asteroid);
    makeShip({-100.0f, 0.0f, 0.0f}, 0, cp::EntityType::Asteroid);

    scene.onClient = true;
    docks.deleteRemovableObstacles();
    EXPECT_TRUE(scene.deletions.empty());

    scene.onClient = false;
    docks.deleteRemovableObstacles();
    const std::vector<std::pair<Entity*, int>> expected = {{&asteroid, 0}, {&wreckage, 0}};
    auto deletions = scene.deletions;
    std::sort(deletions.begin(), deletions.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(deletions, sorted);
}

TEST_F(DockingPositionsTest, RandomDockingPositionIsAFreeSpotBesideAHullBlockWithChildren)
{
    // A 2-wide hull root with a child at x = 10: the root's spots for radius
    // 5 lie 1 + 3 + 5 = 9 from its centre; the childless hull and the dock
    // offer none.
    BlockPlan plan;
    addBlock(plan, 0, -1, glm::vec3(0.0f), hullBlock);
    addBlock(plan, 1, 0, {100.0f, 0.0f, 0.0f}, hullBlock);
    addBlock(plan, 2, 1, {200.0f, 0.0f, 0.0f}, dockBlock);
    addBlock(plan, 3, 2, {300.0f, 0.0f, 0.0f}, hullBlock);
    cp::DockingPositions& docks = makeStation(plan, translate(Matrix(), {0.0f, 1000.0f, 0.0f}));
    const glm::vec3 spots[] = {{9.0f, 0.0f, 0.0f},   {-9.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 9.0f},
                               {0.0f, 0.0f, -9.0f},  {109.0f, 0.0f, 0.0f}, {91.0f, 0.0f, 0.0f},
                               {100.0f, 0.0f, 9.0f}, {100.0f, 0.0f, -9.0f}};
    // Occupy every spot but one, in turn.
    for (size_t free = 0; free < std::size(spots); ++free)
    {
        test::FakeScene& grid = scene;
        // The grid stand-in has to return the station around each spot.
        std::map<const Entity*, Sphere> stationOnly = {{station, Sphere(world({150.0f, 0.0f, 0.0f}), 1000.0f)}};
        std::vector<std::unique_ptr<Entity>> blockers;
        for (size_t i = 0; i < std::size(spots); ++i)
        {
            if (i == free)
                continue;
            blockers.push_back(std::make_unique<Entity>());
            blockers.back()->setIndex(ut::uuid::random());
            grid.entities[blockers.back()->getIndex()] = blockers.back().get();
            stationOnly[blockers.back().get()] = Sphere(world(spots[i]), 1.0f);
        }
        std::swap(grid.spheres, stationOnly);
        const glm::vec3 found = docks.getRandomDockingPosition(5.0f);
        std::swap(grid.spheres, stationOnly);
        for (const auto& blocker : blockers)
            grid.entities.erase(blocker->getIndex());
        EXPECT_LT(glm::distance(found, world(spots[free])), 1e-3f) << free;
    }

    // A blocker over the whole station leaves no spot.
    makeShip(world(glm::vec3(50.0f, 0.0f, 0.0f)));
    scene.spheres[entities.back().get()] = Sphere(world(glm::vec3(50.0f, 0.0f, 0.0f)), 500.0f);
    try
    {
        docks.getRandomDockingPosition(5.0f);
        FAIL() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "No free docking positions found for station");
    }
}

TEST_F(DockingPositionsTest, StationWithoutSpotsHasNoRandomDockingPosition)
{
    BlockPlan plan;
    addBlock(plan, 0, -1, glm::vec3(0.0f), dockBlock);
    addBlock(plan, 1, 0, {10.0f, 0.0f, 0.0f}, hullBlock);
    cp::DockingPositions& docks = makeStation(plan);
    EXPECT_THROW(docks.getRandomDockingPosition(1.0f), std::runtime_error);
}

// Streams

DataStream bytesOf(const cp::DockingPositions& component)
{
    DataStream out;
    component.serialize(out);
    return out;
}

cp::DockingPositions filled()
{
    cp::DockingPositions component(nullptr);
    DataStream in;
    in << true << int32_t(2);
    in << glm::vec3(1.5f, 0.0f, 0.0f) << glm::vec3(1.0f, 0.0f, 0.0f);
    in << glm::vec3(0.0f, -2.5f, 3.0f) << glm::vec3(0.0f, -1.0f, 0.0f);
    in << int32_t(1) << ut::uuid("01234567-89ab-cdef-0123-456789abcdef") << int32_t(1) << 250.0f << 5.0f;
    in << int32_t(1) << ut::uuid("fedcba98-7654-3210-fedc-ba9876543210") << int32_t(0) << 550.0f << 15.0f;
    component.deserialize(in);
    return component;
}

TEST(DockingPositionsForm, EmptyComponentIsAFlagAndThreeZeroCounts)
{
    cp::DockingPositions empty(nullptr);
    DataStream bytes = bytesOf(empty);
    ASSERT_EQ(bytes.size(), 13u);
    const unsigned char zeros[13] = {};
    EXPECT_EQ(std::memcmp(bytes.data(), zeros, 13), 0);
}

TEST(DockingPositionsForm, WrittenFormReadsBackWhole)
{
    const cp::DockingPositions original = filled();
    ASSERT_EQ(original.getDocks().size(), 2u);
    EXPECT_TRUE(original.isAlwaysDocked());
    EXPECT_EQ(original.getDocks()[1].position, glm::vec3(0.0f, -2.5f, 3.0f));
    ASSERT_EQ(original.getUndockingProcedures().size(), 1u);
    EXPECT_EQ(original.getUndockingProcedures()[0].distance, 550.0f);
    EXPECT_EQ(original.getUndockingProcedures()[0].speed, 15.0f);

    DataStream bytes = bytesOf(original);
    EXPECT_EQ(bytes.size(), 13u + 2 * 24 + 2 * 28);
    DataStream update;
    original.writeUpdate(update);
    EXPECT_EQ(update, bytes);

    cp::DockingPositions copy(nullptr);
    copy.readUpdate(bytes);
    EXPECT_EQ(bytesOf(copy), bytes);
    EXPECT_EQ(copy.findDockingProcedure(ut::uuid("01234567-89ab-cdef-0123-456789abcdef"))->dock, 1);

    // Reading replaces everything, also with less.
    DataStream empty = bytesOf(cp::DockingPositions(nullptr));
    copy.deserialize(empty);
    EXPECT_EQ(bytesOf(copy), empty);

    // Any non-zero flag byte means always docked.
    static_cast<unsigned char*>(bytes.data())[0] = 0x80;
    bytes.setReadPosition(0);
    copy.deserialize(bytes);
    EXPECT_TRUE(copy.isAlwaysDocked());
}

TEST(DockingPositionsForm, BadCountsAndShortStreamsLeaveTheComponentUnchanged)
{
    // Byte offsets of the three counts in the filled form.
    const size_t dockCount = 1, dockingCount = 1 + 4 + 48, undockingCount = dockingCount + 4 + 28;
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t count;
        size_t cutTo;
        bool outOfRange;
    };
    const Case cases[] = {
        {"negative dock count", dockCount, -1, 0, false},
        {"negative undocking count", undockingCount, -5, 0, false},
        {"huge dock count", dockCount, INT32_MAX, 0, true},
        {"huge docking count", dockingCount, 1 << 28, 0, true},
        {"undocking record cut short", undockingCount, 1, undockingCount + 20, true},
    };
    for (const Case& c : cases)
    {
        DataStream bytes = bytesOf(filled());
        std::memcpy(static_cast<unsigned char*>(bytes.data()) + c.offset, &c.count, 4);
        if (c.cutTo)
            bytes.resize(c.cutTo);

        cp::DockingPositions target = filled();
        target.setAlwaysDocked(false);
        const DataStream before = bytesOf(target);
        if (c.outOfRange)
            EXPECT_THROW(target.deserialize(bytes), std::out_of_range) << c.what;
        else
            EXPECT_THROW(target.deserialize(bytes), std::runtime_error) << c.what;
        EXPECT_EQ(bytesOf(target), before) << c.what;
    }
}

TEST(DockingPositionsForm, ClientUpdatesChangeNothing)
{
    cp::DockingPositions target(nullptr);
    DataStream bytes = bytesOf(filled());
    EXPECT_THROW(target.readClientUpdate(bytes, 1), std::runtime_error);
    EXPECT_EQ(bytesOf(target), bytesOf(cp::DockingPositions(nullptr)));
}

TEST_F(DockingPositionsTest, CloneCopiesDocksProceduresAndIdleState)
{
    cp::DockingPositions& docks = makeStation(test::oneDock());
    Entity& idle = makeShip({100.0f, 0.0f, 0.0f}, test::WithEngine);
    docks.update(5.0f);
    ASSERT_EQ(docks.getIdleTimes().size(), 1u);
    Entity& ship = makeShip({600.0f, 0.0f, 0.0f});
    ASSERT_TRUE(docks.startDocking(ship, 0));
    docks.setAlwaysDocked(true);

    std::unique_ptr<cp::DockingPositions> copy(docks.clone());
    EXPECT_EQ(copy->getEntity(), nullptr);
    EXPECT_EQ(bytesOf(*copy), bytesOf(docks));
    EXPECT_EQ(copy->getIdleTimes(), docks.getIdleTimes());
    EXPECT_EQ(copy->getIdleTimes().at(idle.getIndex()), 5.0f);
}

} // namespace
