#include "common/components/spatial/localpositioner.h"

#include "common/components/spatial/children.h"
#include "common/components/spatial/parententity.h"
#include "common/components/spatial/position.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Counts the child's position announcements.
class Announcements : public cp::Position::CallbackReceiver
{
public:
    void onTranslationChanged(cp::Position&) override { log.push_back("T"); }
    void onOrientationChanged(cp::Position&) override { log.push_back("O"); }
    std::vector<std::string> log;
};

// A craft at (10, 0, 0) and a turret mounted 2 above it, both in one scene.
class LocalPositionerTest : public testing::Test
{
protected:
    LocalPositionerTest()
    {
        craft.setIndex(ut::uuid::random());
        craft.addComponent(cp::Position::Type);
        craft.addComponent(cp::Children::Type);
        craft.initialize();
        scene.addEntity(craft);
        craft.onAddedToScene();
        craftPosition()->setPosition(glm::dvec3(10, 0, 0));

        turret.setIndex(ut::uuid::random());
        turret.addComponent(cp::Position::Type);
        turret.addComponent(cp::ParentEntity::Type);
        positioner = static_cast<cp::LocalPositioner*>(turret.addComponent(cp::LocalPositioner::Type));
        positioner->localMatrix = translate(glm::vec3(0, 2, 0));
        turret.findComponent<cp::ParentEntity>()->setParentId(craft.getIndex());
        turret.initialize();
        scene.addEntity(turret);
        turret.onAddedToScene();
        turretPosition()->translationReceivers.add(&announcements, 0);
        turretPosition()->orientationReceivers.add(&announcements, 0);
    }

    ~LocalPositionerTest() override
    {
        scene.removeEntity(turret);
        scene.removeEntity(craft);
    }

    cp::Position* craftPosition() { return craft.findComponent<cp::Position>(); }
    cp::Position* turretPosition() { return turret.findComponent<cp::Position>(); }

    test::FakeScene scene;
    Entity craft;
    Entity turret;
    cp::LocalPositioner* positioner = nullptr;
    Announcements announcements;
};

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

} // namespace

TEST_F(LocalPositionerTest, FollowsTheParentOnlyWhenItMoved)
{
    EXPECT_TRUE(scene.updated.contains(positioner));
    EXPECT_FALSE(positioner->hasPlaced());

    positioner->update(0.05f);
    EXPECT_EQ(turretPosition()->getCurrent().getTranslation(), glm::dvec3(10, 2, 0));
    EXPECT_TRUE(positioner->hasPlaced());
    EXPECT_EQ(positioner->getLastParentChange(), craftPosition()->getChangeCounter());
    EXPECT_EQ(announcements.log, (std::vector<std::string>{"T", "O"}));

    // An unmoved parent: nothing happens; a new local matrix waits for the parent.
    const uint32_t counter = turretPosition()->getChangeCounter();
    positioner->localMatrix = translate(glm::vec3(0, 5, 0));
    positioner->update(0.05f);
    EXPECT_EQ(turretPosition()->getChangeCounter(), counter);
    EXPECT_EQ(turretPosition()->getCurrent().getTranslation(), glm::dvec3(10, 2, 0));

    // The parent turns a quarter about y and moves: the local offset turns along.
    craftPosition()->rotateTo(MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    craftPosition()->moveTo(glm::dvec3(20, 0, 0));
    positioner->localMatrix = translate(glm::vec3(0, 0, 3));
    positioner->updatePlacement();
    expectNear(turretPosition()->getCurrent().getTranslation(), glm::dvec3(23, 0, 0));
    expectNear(glm::dvec3(turretPosition()->getCurrent().getLook()), glm::dvec3(1, 0, 0));
    EXPECT_EQ(announcements.log.size(), 4u);
    // Placed, not moved: no movement of its own within the frame.
    EXPECT_EQ(turretPosition()->getPrevious().getTranslation(), turretPosition()->getCurrent().getTranslation());
}

TEST_F(LocalPositionerTest, AParentOutsideTheSceneLeavesTheChildAlone)
{
    turret.findComponent<cp::ParentEntity>()->setParentId(ut::uuid::random());
    positioner->update(0.05f);
    EXPECT_EQ(turretPosition()->getCurrent().getTranslation(), glm::dvec3(0));
    EXPECT_FALSE(positioner->hasPlaced());
}

TEST(LocalPositioner, MissingComponentsFailWithTheirNames)
{
    test::FakeScene scene;
    Entity parent;
    parent.setIndex(ut::uuid::random());
    parent.addComponent(cp::Children::Type);
    parent.initialize();
    scene.addEntity(parent);

    Entity child;
    child.setIndex(ut::uuid::random());
    auto* positioner = static_cast<cp::LocalPositioner*>(child.addComponent(cp::LocalPositioner::Type));
    try
    {
        positioner->updatePlacement();
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Component ParentEntity not found");
    }

    child.addComponent(cp::ParentEntity::Type);
    child.initialize();
    scene.addEntity(child);
    child.findComponent<cp::ParentEntity>()->setParentId(parent.getIndex());
    ASSERT_EQ(child.findComponent<cp::ParentEntity>()->getParent(), &parent);
    for (Entity* missing : {&parent, &child})
    {
        try
        {
            positioner->updatePlacement();
            ADD_FAILURE();
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Component Position not found");
        }
        missing->addComponent(cp::Position(nullptr));
    }
    positioner->updatePlacement();
    EXPECT_TRUE(positioner->hasPlaced());
    scene.removeEntity(child);
    scene.removeEntity(parent);
}

TEST(LocalPositioner, FormsKeepTheLocalMatrixWithoutScale)
{
    cp::LocalPositioner positioner(nullptr);
    positioner.localMatrix = scale(MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), glm::vec3(2));
    positioner.localMatrix.setPosition(glm::vec3(1, 2, 3));
    DataStream stream;
    positioner.serialize(stream);
    EXPECT_EQ(stream.size(), 28u);
    cp::LocalPositioner read(nullptr);
    read.deserialize(stream);
    const Matrix expected = []
    {
        Matrix m = MatrixLookUp(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
        m.setPosition(glm::vec3(1, 2, 3));
        return m;
    }();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(read.localMatrix[c][r], expected[c][r], 1e-6f) << c << ", " << r;

    DataTable table(nullptr);
    DataRow row = table.newRow();
    positioner.toDataTable(table, row, ut::uuid());
    read.fromDataTable(table, row, ut::uuid());
    EXPECT_EQ(read.localMatrix, positioner.localMatrix);

    DataTable wrong(nullptr);
    DataRow wrongRow = wrong.newRow();
    wrongRow.set("local_position", 1.0f);
    test::LogCapture errors(test::LogCapture::error);
    read.fromDataTable(wrong, wrongRow, ut::uuid());
    EXPECT_EQ(read.localMatrix, Matrix());
    EXPECT_NE(errors.text().find("Warning: Exception while reading local_position from data column: "),
              std::string::npos);

    std::unique_ptr<cp::LocalPositioner> copy(positioner.clone());
    EXPECT_EQ(copy->localMatrix, positioner.localMatrix);
    EXPECT_TRUE(copy->updatesInWeakUpdate());
}
