#include "common/entity/componentlist.h"

#include "common/entity/componentlistregistry.h"
#include "common/entity/entity.h"
#include "tests/support/model/fakescene.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using test::Probe;

class ComponentListTest : public testing::Test
{
protected:
    test::ProbeRegistry probes;
};

TEST_F(ComponentListTest, HoldsEachComponentOnceInAddressOrder)
{
    ComponentList<Probe<500>> list;
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.empty());

    std::vector<std::unique_ptr<Probe<500>>> turrets;
    for (int i = 0; i < 5; ++i)
        turrets.push_back(std::make_unique<Probe<500>>(nullptr));
    for (int i : {3, 1, 4, 0, 2, 3})
        EXPECT_TRUE(list.add(turrets[i].get()));
    EXPECT_EQ(list.size(), 5u);
    EXPECT_TRUE(std::is_sorted(list.components.begin(), list.components.end()));

    Probe<500> stranger(nullptr);
    EXPECT_TRUE(list.remove(&stranger));
    EXPECT_EQ(list.size(), 5u);
    for (auto& turret : turrets)
        EXPECT_TRUE(list.remove(turret.get()));
    EXPECT_TRUE(list.empty());
}

TEST_F(ComponentListTest, RefusesComponentsItDoesNotHold)
{
    ComponentList<Probe<500>> list;
    Probe<501> other(nullptr);
    EXPECT_FALSE(list.add(&other));
    EXPECT_FALSE(list.remove(&other));
    test::TurretMeshProbe clientOnly(nullptr);
    EXPECT_FALSE(list.add(&clientOnly));
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_TRUE(list.empty());
}

TEST_F(ComponentListTest, ProgramTypesGoThroughTheProgramsStep)
{
    test::TurretMeshProbe mesh(nullptr);
    std::shared_ptr<IComponentList> list;
    {
        test::ServerLikeHooks server;
        EXPECT_EQ(CreateComponentList(10001), nullptr);
        EXPECT_NE(CreateComponentList(20001), nullptr);
    }
    test::ClientLikeHooks client;
    list = CreateComponentList(10001);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<ComponentList<Probe<10001>>*>(list.get()), nullptr);
    EXPECT_EQ(CreateComponentList(20001), nullptr);
    EXPECT_TRUE(list->add(&mesh));
    EXPECT_EQ(list->size(), 1u);
    EXPECT_TRUE(list->remove(&mesh));
    EXPECT_TRUE(list->empty());
}

TEST_F(ComponentListTest, SharedAndObsoleteTypes)
{
    EXPECT_NE(dynamic_cast<ComponentList<Probe<3>>*>(CreateComponentList(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<ComponentList<Probe<10>>*>(CreateComponentList(10).get()), nullptr);
    EXPECT_NE(dynamic_cast<ComponentList<Probe<30002>>*>(CreateComponentList(30002).get()), nullptr);
    for (const int type : {15, 452, 20502, 18})
        EXPECT_EQ(CreateComponentList(type), nullptr) << type;
}

TEST_F(ComponentListTest, TheSceneMakesListsWhenEntitiesArrive)
{
    test::FakeScene scene;
    EXPECT_TRUE(scene.getComponents<Probe<500>>().empty());
    EXPECT_EQ(scene.getComponentLists().numEntries(), 0u);

    Entity entity;
    for (const int type : {1, 2, 3})
        entity.addComponent(type);
    scene.addEntity(entity);
    EXPECT_EQ(scene.getComponentLists().numEntries(), 3u);
    EXPECT_EQ(scene.getComponents<Probe<3>>().size(), 1u);
    EXPECT_EQ(*scene.getComponents<Probe<3>>().begin(), entity.findComponent<Probe<3>>());

    scene.removeEntity(entity);
    EXPECT_EQ(scene.getComponentLists().numEntries(), 3u);
    for (const int type : {1, 2, 3})
    {
        ASSERT_NE(scene.getComponentLists().findComponentList(type), nullptr);
        EXPECT_TRUE(scene.getComponentLists().findComponentList(type)->empty());
    }
}

TEST_F(ComponentListTest, TheProgramsSubclassIsListedAsTheSharedClass)
{
    test::ClientLikeHooks client;
    test::FakeScene scene;
    Entity entity;
    entity.addComponent(10);
    entity.addComponent(10001);
    scene.addEntity(entity);
    ASSERT_EQ(scene.getComponents<Probe<10>>().size(), 1u);
    EXPECT_NE(dynamic_cast<test::ClientScripts*>(*scene.getComponents<Probe<10>>().begin()), nullptr);
    EXPECT_EQ(scene.getComponents<Probe<10001>>().size(), 1u);
}

TEST_F(ComponentListTest, ATypeWithoutListIsSkipped)
{
    ComponentListRegistry lists;
    test::WreckageCreatorProbe serverOnly(nullptr);
    lists.add(&serverOnly);
    lists.remove(&serverOnly);
    EXPECT_EQ(lists.findComponentList(20001), nullptr);
    EXPECT_TRUE(lists.getComponents<Probe<20001>>().empty());
    // Asked again: a list made once the program provides one.
    test::ServerLikeHooks server;
    lists.add(&serverOnly);
    EXPECT_EQ(lists.getComponents<Probe<20001>>().size(), 1u);
}

} // namespace
