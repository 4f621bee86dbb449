#include "common/components/combat/turretbases.h"

#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/items/turretdesign.h"
#include "tests/common/components/markrecorder.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Bases = cp::TurretBases;

class DesignLog : public Bases::CallbackReceiver
{
public:
    void onTurretDesignChanged(Bases*, int blockIndex, TurretDesign* design) override
    {
        changes.push_back(blockIndex);
        designs.push_back(design);
    }

    std::vector<int> changes;
    std::vector<TurretDesign*> designs;
};

TurretDesign designOfSize(float size)
{
    TurretDesign design;
    design.size = size;
    design.muzzlePositions = {glm::vec3(0.0f, 1.0f, 2.0f)};
    design.base.plan->addBlock(glm::vec3(0.0f), glm::vec3(0.2f), -1, 0, Color(), Material(0), Matrix(), 1);
    return design;
}

Matrix placed(const glm::vec3& position)
{
    Matrix transform;
    transform.setPosition(position);
    return transform;
}

// A craft whose plan has a hull root (0) and turret base blocks 5 (type 20)
// and 9 (type 21); block 9 sits at (2, 0, 3) and spans 2 on every axis.
class TurretBasesOnCraft : public testing::Test
{
protected:
    TurretBasesOnCraft()
    {
        plan = static_cast<cp::Plan*>(craft.addComponent(cp::Plan::Type));
        bases = static_cast<Bases*>(craft.addComponent(Bases::Type));
        bases->connect();
        plan->addBlock(glm::vec3(0.0f), glm::vec3(1.0f), -1, 0, Color(), Material(0), Matrix(), 1);
        plan->addBlock(glm::vec3(0.0f, 0.0f, 3.0f), glm::vec3(1.0f), 0, 5, Color(), Material(0), Matrix(), 20);
        plan->addBlock(glm::vec3(2.0f, 0.0f, 3.0f), glm::vec3(2.0f), 0, 9, Color(), Material(0), Matrix(), 21);
    }

    Entity craft;
    cp::Plan* plan = nullptr;
    Bases* bases = nullptr;
};

TEST_F(TurretBasesOnCraft, FollowsTheTurretBaseBlocksOfThePlan)
{
    ASSERT_EQ(bases->getBases().size(), 2u);
    ASSERT_NE(bases->getDesign(5), nullptr);
    EXPECT_TRUE(bases->getDesign(9)->empty());
    EXPECT_EQ(bases->getDesign(0), nullptr);
    // The middle of the block's upper face.
    EXPECT_EQ(glm::vec3(bases->getBases().at(9).transform[3]), glm::vec3(2.0f, 1.0f, 3.0f));

    DesignLog log;
    bases->registerCallback(&log);
    bases->setDesign(5, designOfSize(2.0f));
    plan->removeBlocks({9});
    EXPECT_EQ(bases->getDesign(9), nullptr);
    ASSERT_NE(bases->getDesign(5), nullptr);
    EXPECT_EQ(bases->getDesign(5)->size, 2.0f);
    EXPECT_EQ(log.changes, std::vector<int>{5});
}

TEST_F(TurretBasesOnCraft, DesignsAreSetOnlyOnBasesAndTellEveryone)
{
    test::MarkRecorder recorder;
    DesignLog first;
    DesignLog second;
    bases->registerCallback(&first, 1);
    bases->registerCallback(&second, 0);

    bases->setDesign(7, designOfSize(3.0f));
    bases->setBaseTransform(7, placed(glm::vec3(1.0f)));
    EXPECT_EQ(bases->getDesign(7), nullptr);
    EXPECT_TRUE(first.changes.empty());
    EXPECT_TRUE(recorder.events.empty());

    TurretDesign moved = designOfSize(3.0f);
    bases->setDesign(9, std::move(moved));
    EXPECT_EQ(bases->getDesign(9)->size, 3.0f);
    EXPECT_EQ(bases->getDesign(9)->numBlocks(), 1u);
    EXPECT_EQ(first.changes, std::vector<int>{9});
    EXPECT_EQ(second.designs, std::vector<TurretDesign*>{bases->getDesign(9)});

    ASSERT_EQ(recorder.events.size(), 1u);
    DataStream payload = recorder.events[0].payload;
    uint32_t kind = 0;
    int32_t index = 0;
    payload >> kind >> index;
    TurretDesign sent;
    sent.deserialize(payload);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(sent.size, 3.0f);
    EXPECT_EQ(payload.remaining(), 0u);
}

TEST_F(TurretBasesOnCraft, DesignEventsLeaveOnlyServerScenes)
{
    test::MarkRecorder recorder;
    test::FakeScene scene;
    scene.addEntity(craft);
    bases->notifyDesignChanged(5, bases->getDesign(5));
    EXPECT_TRUE(recorder.events.empty());
    scene.removeEntity(craft);
}

TEST(TurretBases, StreamFormCarriesIndicesTransformsAndDesigns)
{
    Bases source(nullptr);
    DataStream update;
    update << uint32_t(1) << int32_t(4);
    designOfSize(1.5f).serialize(update);
    update << uint32_t(1) << int32_t(8);
    designOfSize(2.5f).serialize(update);
    source.readUpdate(update);
    source.readUpdate(update);
    source.setBaseTransform(8, placed(glm::vec3(1.0f, 2.0f, 3.0f)));

    DataStream stream;
    source.serialize(stream);
    Bases copy(nullptr);
    copy.deserialize(stream);
    ASSERT_EQ(copy.getBases().size(), 2u);
    EXPECT_EQ(copy.getDesign(4)->size, 1.5f);
    EXPECT_EQ(copy.getDesign(8)->numBlocks(), 1u);
    EXPECT_EQ(glm::vec3(copy.getBases().at(8).transform[3]), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy.getBases().at(4).transform, Matrix());

    // An index written twice keeps its first entry.
    DataStream twice;
    twice << uint32_t(2) << int32_t(3) << Matrix();
    designOfSize(1.0f).serialize(twice);
    twice << int32_t(3) << Matrix();
    designOfSize(6.0f).serialize(twice);
    copy.deserialize(twice);
    ASSERT_EQ(copy.getBases().size(), 1u);
    EXPECT_EQ(copy.getDesign(3)->size, 1.0f);
}

TEST(TurretBases, UpdatesCreateMissingBasesAndTellTheReceivers)
{
    Bases bases(nullptr);
    DesignLog log;
    bases.registerCallback(&log);

    DataStream empty;
    bases.writeUpdate(empty);
    EXPECT_EQ(empty.size(), 4u);
    bases.readUpdate(empty);
    EXPECT_TRUE(bases.getBases().empty());

    DataStream update;
    update << uint32_t(1) << int32_t(12);
    designOfSize(4.0f).serialize(update);
    bases.readUpdate(update);
    ASSERT_NE(bases.getDesign(12), nullptr);
    EXPECT_EQ(bases.getDesign(12)->size, 4.0f);
    EXPECT_EQ(bases.getBases().at(12).transform, Matrix());
    EXPECT_EQ(log.changes, std::vector<int>{12});
}

TEST(TurretBases, DatabaseFormRoundTripsUnderTheEntityIndex)
{
    Bases saved(nullptr);
    DataStream update;
    update << uint32_t(1) << int32_t(6);
    designOfSize(2.0f).serialize(update);
    saved.readUpdate(update);
    saved.setBaseTransform(6, placed(glm::vec3(0.0f, 1.0f, 0.0f)));

    DataBase database;
    DataTable& entities = *database.createTable("entities");
    const ut::uuid id(5, 6);
    saved.toDataTable(entities, DataRow(), id);
    const std::string prefix = "226_" + id.toString();
    ASSERT_NE(database.findTable(prefix + "_TurretBases"), nullptr);
    EXPECT_NE(database.findTable(prefix + "_base_6_turret_design_meta"), nullptr);
    EXPECT_THROW(saved.toDataTable(entities, DataRow(), id), std::runtime_error);

    Bases loaded(nullptr);
    loaded.fromDataTable(entities, DataRow(), id);
    ASSERT_EQ(loaded.getBases().size(), 1u);
    EXPECT_EQ(loaded.getDesign(6)->size, 2.0f);
    EXPECT_EQ(loaded.getDesign(6)->muzzlePositions, saved.getDesign(6)->muzzlePositions);
    EXPECT_EQ(glm::vec3(loaded.getBases().at(6).transform[3]), glm::vec3(0.0f, 1.0f, 0.0f));

    // Without the table every base goes.
    loaded.fromDataBase("nothing", database);
    EXPECT_TRUE(loaded.getBases().empty());
}

TEST(TurretBases, CloneHasIndependentDesignsAndNoReceivers)
{
    Bases original(nullptr);
    DesignLog log;
    original.registerCallback(&log);
    DataStream update;
    update << uint32_t(1) << int32_t(2);
    designOfSize(2.0f).serialize(update);
    original.readUpdate(update);

    std::unique_ptr<Bases> clone(original.clone());
    clone->setDesign(2, designOfSize(5.0f));
    EXPECT_EQ(original.getDesign(2)->size, 2.0f);
    EXPECT_EQ(clone->getDesign(2)->size, 5.0f);
    EXPECT_EQ(log.changes.size(), 1u);
}

} // namespace
