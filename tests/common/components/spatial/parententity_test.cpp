#include "common/components/spatial/parententity.h"

#include "common/components/spatial/children.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "tests/support/logcapture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Records every notification of both interfaces as a short line.
class Recorder : public cp::ParentEntity::CallbackReceiver, public cp::Children::ChildRegistrationReceiver
{
public:
    void onParentChanged(cp::ParentEntity&, Entity* parent) override
    {
        calls.push_back(parent ? "parent " + parent->getIndex().toString() : std::string("parent none"));
    }
    void onParentRejected(cp::ParentEntity&, Entity*, const ut::uuid& id) override
    {
        calls.push_back("rejected " + id.toString());
    }
    void onChildRegistered(cp::Children&, Entity& child) override
    {
        calls.push_back("registered " + child.getIndex().toString());
    }
    void onChildUnregistered(cp::Children&, Entity& child) override
    {
        calls.push_back("unregistered " + child.getIndex().toString());
    }

    std::vector<std::string> calls;
};

class Hierarchy : public testing::Test
{
protected:
    // An initialised entity outside the scene: a craft (with Children), a
    // turret (with ParentEntity) or both (something mounted on a turret).
    Entity& make(bool children, bool parentLink)
    {
        auto entity = std::make_unique<Entity>();
        entity->setIndex(ut::uuid::random());
        if (children)
            entity->addComponent(cp::Children::Type);
        if (parentLink)
            entity->addComponent(cp::ParentEntity::Type);
        entity->initialize();
        if (parentLink)
            link(*entity)->receivers.add(&recorder, 0);
        if (children)
            registry(*entity)->receivers.add(&recorder, 0);
        entities.push_back(std::move(entity));
        return *entities.back();
    }
    Entity& craft() { return enter(make(true, false)); }
    Entity& turret() { return make(false, true); }

    Entity& enter(Entity& entity)
    {
        scene.addEntity(entity);
        entity.onAddedToScene();
        return entity;
    }
    // What the scene's deletion does: tell the components, take the entity out, destroy it.
    void destroy(Entity& entity)
    {
        entity.onRemoveFromScene();
        scene.removeEntity(entity);
        forget(entity);
    }
    void forget(Entity& entity)
    {
        for (auto it = entities.begin(); it != entities.end(); ++it)
            if (it->get() == &entity)
            {
                entities.erase(it);
                return;
            }
    }

    static cp::ParentEntity* link(Entity& entity) { return entity.findComponent<cp::ParentEntity>(); }
    static cp::Children* registry(Entity& entity) { return entity.findComponent<cp::Children>(); }
    static std::string id(const Entity& entity) { return entity.getIndex().toString(); }

    Recorder recorder;
    test::FakeScene scene;
    std::vector<std::unique_ptr<Entity>> entities;
};

using Calls = std::vector<std::string>;

TEST_F(Hierarchy, ChildAttachesWhicheverEntersTheSceneFirst)
{
    // The child first: it attaches when its parent is added.
    Entity& parent = make(true, false);
    Entity& child = turret();
    link(child)->setParentId(parent.getIndex());
    enter(child);
    EXPECT_EQ(link(child)->getDepth(), 0);
    enter(parent);
    EXPECT_EQ(link(child)->getParent(), &parent);
    EXPECT_EQ(registry(parent)->getChildren(), std::vector<Entity*>{&child});
    EXPECT_EQ(recorder.calls, (Calls{"registered " + id(child), "parent " + id(parent)}));

    // The parent first: the child attaches when it enters.
    Entity& second = turret();
    link(second)->setParentId(parent.getIndex());
    enter(second);
    EXPECT_EQ(link(second)->getParent(), &parent);
    EXPECT_EQ(registry(parent)->getChildren().size(), 2u);
    EXPECT_EQ(parent.findComponent<cp::Children>()->getPendingChildIds().size(), 0u);
}

TEST_F(Hierarchy, SameParentSendsNothingAndDetachingLeavesTheRegistry)
{
    Entity& parent = craft();
    Entity& child = enter(turret());
    link(child)->setParentEntity(&parent);
    recorder.calls.clear();

    link(child)->setParentEntity(&parent);
    EXPECT_EQ(recorder.calls, Calls{});

    link(child)->setParentEntity(nullptr);
    EXPECT_EQ(recorder.calls, (Calls{"unregistered " + id(child), "parent none"}));
    EXPECT_EQ(link(child)->getParentId(), parent.getIndex());
    EXPECT_TRUE(registry(parent)->getChildren().empty());

    // Resolving the kept id attaches again.
    link(child)->resolveParent();
    EXPECT_EQ(link(child)->getParent(), &parent);

    // An id that is not in the scene detaches as well.
    recorder.calls.clear();
    link(child)->setParentId(ut::uuid::random());
    EXPECT_EQ(recorder.calls, (Calls{"unregistered " + id(child), "parent none"}));
    EXPECT_EQ(link(child)->getParent(), nullptr);

    link(child)->setParentEntity(&parent);
    recorder.calls.clear();
    link(child)->clearParent();
    EXPECT_EQ(recorder.calls, (Calls{"unregistered " + id(child), "parent none"}));
    EXPECT_TRUE(link(child)->getParentId().isNil());
}

TEST_F(Hierarchy, RefusedParentsAreLoggedAndReported)
{
    Entity& parent = craft();
    Entity& other = craft();
    Entity& bare = enter(make(false, false));
    Entity& child = enter(turret());
    test::LogCapture errors(test::LogCapture::error);

    link(child)->setParentEntity(&bare);
    EXPECT_NE(errors.text().find("Entity " + id(child) + " (Unknown) tried to register at parent " + id(bare) +
                                 " (Unknown), but parent has no cp::Children."),
              std::string::npos)
        << errors.text();
    EXPECT_EQ(recorder.calls, Calls{"rejected " + id(bare)});
    // With entity types the report names them, and never fails on a number outside the table.
    child.addComponent(cp::EntityType(cp::EntityType::Turret, nullptr));
    bare.addComponent(cp::EntityType(55, nullptr));
    link(child)->setParentEntity(&bare);
    EXPECT_NE(errors.text().find("(Turret) tried to register at parent " + id(bare) + " (Unknown 55)"),
              std::string::npos)
        << errors.text();
    recorder.calls.clear();
    EXPECT_TRUE(link(child)->getParentId().isNil());
    EXPECT_EQ(link(child)->getParent(), nullptr);

    link(child)->setParentEntity(&parent);
    recorder.calls.clear();
    link(child)->setParentEntity(&other);
    EXPECT_EQ(test::countOf(errors.text(), "Component already has a different parent entity assigned"), 1);
    EXPECT_EQ(recorder.calls, Calls{"rejected " + id(other)});
    EXPECT_EQ(link(child)->getParent(), &parent);
    EXPECT_EQ(link(child)->getParentId(), parent.getIndex());

    // A changed id that names another entity is refused the same way.
    link(child)->setParentId(other.getIndex());
    EXPECT_EQ(link(child)->getParentId(), parent.getIndex());
    EXPECT_TRUE(registry(other)->getChildren().empty());
}

TEST_F(Hierarchy, AnEntityNeverBecomesItsOwnAncestor)
{
    Entity& ship = craft();
    Entity& mount = enter(make(true, true));
    Entity& gun = enter(make(true, true));
    link(mount)->setParentEntity(&ship);
    link(gun)->setParentEntity(&mount);
    EXPECT_EQ(link(gun)->getDepth(), 2);
    EXPECT_EQ(link(mount)->getDepth(), 1);

    test::LogCapture errors(test::LogCapture::error);
    recorder.calls.clear();
    link(mount)->clearParent();
    recorder.calls.clear();
    for (Entity* refused : {&mount, &gun})
    {
        link(mount)->setParentEntity(refused);
        EXPECT_EQ(link(mount)->getParent(), nullptr);
        EXPECT_EQ(link(mount)->getDepth(), 0);
    }
    EXPECT_EQ(recorder.calls, (Calls{"rejected " + id(mount), "rejected " + id(gun)}));
    EXPECT_EQ(test::countOf(errors.text(), "is the entity itself or one of its descendants"), 2);
    EXPECT_EQ(link(gun)->getDepth(), 1);
}

TEST_F(Hierarchy, ParentsOfAnotherSceneAreRefused)
{
    test::FakeScene elsewhere;
    Entity& foreign = make(true, false);
    elsewhere.addEntity(foreign);
    Entity& child = enter(turret());
    test::LogCapture errors(test::LogCapture::error);
    link(child)->setParentEntity(&foreign);
    EXPECT_EQ(link(child)->getParent(), nullptr);
    EXPECT_TRUE(registry(foreign)->getChildren().empty());
    EXPECT_EQ(recorder.calls, Calls{"rejected " + id(foreign)});
    EXPECT_EQ(test::countOf(errors.text(), "but parent is in another scene."), 1);
    elsewhere.removeEntity(foreign);
}

TEST_F(Hierarchy, RegistryNotifiesEveryAddButOnlyRealRemovals)
{
    Entity& parent = craft();
    Entity& child = enter(turret());
    registry(parent)->addChild(child);
    registry(parent)->addChild(child);
    registry(parent)->removeChild(parent);
    EXPECT_EQ(recorder.calls, (Calls{"registered " + id(child), "registered " + id(child)}));

    // Ids of entities that are not there yet stay pending.
    const ut::uuid later = ut::uuid::random();
    registry(parent)->addChild(later);
    EXPECT_EQ(registry(parent)->getPendingChildIds().count(later), 1u);
    registry(parent)->removeChild(later);
    EXPECT_TRUE(registry(parent)->getPendingChildIds().empty());
}

TEST_F(Hierarchy, DeletingACraftDetachesAndDeletesItsTurrets)
{
    Entity& ship = craft();
    std::vector<Entity*> turrets;
    for (int i = 0; i < 3; ++i)
    {
        turrets.push_back(&enter(turret()));
        link(*turrets.back())->setParentEntity(&ship);
    }
    recorder.calls.clear();
    destroy(ship);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "parent none"), 3);
    ASSERT_EQ(scene.deletions.size(), 3u);
    for (const auto& [entity, value] : scene.deletions)
    {
        EXPECT_NE(std::find(turrets.begin(), turrets.end(), entity), turrets.end());
        EXPECT_EQ(value, 0);
        EXPECT_EQ(link(*entity)->getParent(), nullptr);
    }
}

TEST_F(Hierarchy, FormerChildrenAreNeverTouchedAgain)
{
    Entity& ship = craft();
    Entity& detached = enter(turret());
    Entity& deleted = enter(turret());
    Entity& vanished = enter(turret());
    for (Entity* child : {&detached, &deleted, &vanished})
        link(*child)->setParentEntity(&ship);

    link(detached)->setParentEntity(nullptr);
    destroy(deleted);
    // Taken out of the scene and destroyed without its components being told.
    scene.removeEntity(vanished);
    forget(vanished);

    destroy(ship);
    EXPECT_TRUE(scene.deletions.empty());
    EXPECT_FALSE(link(detached)->getParentId().isNil());
}

TEST_F(Hierarchy, ChildNeverReachesAParentThatVanished)
{
    Entity& ship = craft();
    Entity& child = enter(turret());
    link(child)->setParentEntity(&ship);
    const ut::uuid shipId = ship.getIndex();
    // Taken out of the scene and destroyed without its components being told.
    scene.removeEntity(ship);
    forget(ship);

    EXPECT_EQ(link(child)->getDepth(), 0);
    EXPECT_EQ(link(child)->getParent(), nullptr);
    EXPECT_EQ(link(child)->getParentId(), shipId);
    destroy(child);
}

TEST_F(Hierarchy, ACopiedChildKnowsOnlyItsParentsId)
{
    Entity& parent = craft();
    Entity& child = enter(turret());
    link(child)->setParentEntity(&parent);

    std::unique_ptr<cp::BaseComponent> copy(link(child)->clone());
    auto& clone = static_cast<cp::ParentEntity&>(*copy);
    EXPECT_EQ(clone.getParentId(), parent.getIndex());
    EXPECT_EQ(clone.getDepth(), 0);
    Entity& other = craft();
    clone.setParentEntity(&other);
    EXPECT_EQ(clone.getParentId(), other.getIndex());
    EXPECT_TRUE(registry(other)->getChildren().empty());
}

TEST_F(Hierarchy, ACopiedRegistryHoldsItsResolvedChildrenAsIds)
{
    Entity& parent = craft();
    Entity& first = enter(turret());
    Entity& second = enter(turret());
    link(first)->setParentEntity(&parent);
    link(second)->setParentEntity(&parent);
    registry(parent)->addChild(ut::uuid::random());

    std::unique_ptr<cp::BaseComponent> copy(registry(parent)->clone());
    const auto& pending = static_cast<cp::Children&>(*copy).getPendingChildIds();
    EXPECT_EQ(pending, (std::set<ut::uuid>{first.getIndex(), second.getIndex()}));
}

TEST_F(Hierarchy, EntityReportsItsParent)
{
    Entity& parent = craft();
    Entity& child = enter(turret());
    EXPECT_EQ(child.getParent(), nullptr);
    EXPECT_TRUE(child.getParentIndex().isNil());
    link(child)->setParentEntity(&parent);
    EXPECT_EQ(child.getParent(), &parent);
    EXPECT_EQ(child.getParentIndex(), parent.getIndex());
    EXPECT_EQ(parent.getParent(), nullptr);
}

TEST(ParentEntity, BinaryFormIsTheParentId)
{
    cp::ParentEntity original(nullptr);
    const ut::uuid parentId = ut::uuid::random();
    original.setParentId(parentId);
    DataStream stream;
    original.serialize(stream);
    EXPECT_EQ(stream.size(), 16u);
    cp::ParentEntity read(nullptr);
    read.deserialize(stream);
    EXPECT_EQ(read.getParentId(), parentId);
}

TEST(ParentEntity, TableCellsOfEveryKindReadWithoutFailing)
{
    const ut::uuid parentId("01234567-89ab-cdef-0123-456789abcdef");
    struct Case
    {
        const char* what;
        void (*fill)(const DataRow&);
        bool found;
        const char* warning;
    };
    const Case cases[] = {
        {"uuid", [](const DataRow& r) { r.set("parent", ut::uuid("01234567-89ab-cdef-0123-456789abcdef")); }, true,
         nullptr},
        {"uuid text", [](const DataRow& r) { r.set("parent", std::string("01234567-89ab-cdef-0123-456789abcdef")); },
         true, nullptr},
        {"missing", [](const DataRow&) {}, false, nullptr},
        {"integer", [](const DataRow& r) { r.set("parent", 7); }, false,
         "Warning: Exception while reading parent from data column: Cannot convert column type Int32 to uuid, "
         "returning default"},
    };
    for (const Case& c : cases)
    {
        DataTable table(nullptr);
        DataRow row = table.newRow();
        c.fill(row);
        cp::ParentEntity read(nullptr);
        read.setParentId(ut::uuid::random());
        test::LogCapture errors(test::LogCapture::error);
        read.fromDataTable(table, row, {});
        EXPECT_EQ(read.getParentId(), c.found ? parentId : ut::uuid()) << c.what;
        if (c.warning)
        {
            EXPECT_NE(errors.text().find(c.warning), std::string::npos) << c.what << ": " << errors.text();
        }
    }

    DataTable table(nullptr);
    DataRow row = table.newRow();
    cp::ParentEntity original(nullptr);
    original.setParentId(parentId);
    original.toDataTable(table, row, {});
    cp::ParentEntity read(nullptr);
    read.fromDataTable(table, row, {});
    EXPECT_EQ(read.getParentId(), parentId);
}

} // namespace
