#include "common/entity/componentholder.h"

#include "common/entity/entity.h"
#include "common/entity/entitydescriptor.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using test::Probe;

class ComponentHolderTest : public testing::Test
{
protected:
    test::ProbeRegistry probes;
    EntityDescriptor holder;
};

TEST_F(ComponentHolderTest, AddingTheSameNumberTwiceGivesTheSameComponent)
{
    cp::BaseComponent* first = holder.addComponent(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder.addComponent(3), first);
    EXPECT_EQ(holder.numSlots(), 3u);
    EXPECT_EQ(holder.getComponentAtSlot(2), first);
    EXPECT_EQ(holder.getComponentAtSlot(0), nullptr);
}

TEST_F(ComponentHolderTest, AddingACopyKeepsTheComponentAlreadyInTheSlot)
{
    auto* held = static_cast<Probe<201>*>(holder.addComponent(201));
    held->value = 1;
    Probe<201> other(nullptr);
    other.value = 2;
    EXPECT_EQ(holder.addComponent(other), held);
    EXPECT_EQ(held->value, 1);
    EXPECT_EQ(other.value, 2);
}

TEST_F(ComponentHolderTest, AddingByANumberThatIsNotMadeOrNotKnown)
{
    EXPECT_EQ(holder.addComponent(452), nullptr);
    EXPECT_EQ(holder.addComponent(20000), nullptr);
    EXPECT_THROW(holder.addComponent(18), std::runtime_error);
    EXPECT_EQ(holder.numSlots(), 0u);
}

TEST_F(ComponentHolderTest, RemovingWhatIsNotThereChangesNothing)
{
    holder.addComponent(3);
    const int live = test::liveProbes();
    holder.removeComponent(201);
    holder.removeComponentAtSlot(-1);
    holder.removeComponentAtSlot(3);
    holder.removeComponentAtSlot(100);
    EXPECT_EQ(test::liveProbes(), live);
    holder.removeComponent(3);
    EXPECT_EQ(test::liveProbes(), live - 1);
    EXPECT_EQ(holder.numSlots(), 3u);
}

TEST_F(ComponentHolderTest, TypedLookupOfAMissingComponentReportsAndThrows)
{
    testing::internal::CaptureStdout();
    try
    {
        holder.getComponent<Probe<3>>();
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Component Plan not found");
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("STACKTRACE"), std::string::npos);
    EXPECT_EQ(holder.findComponent<Probe<3>>(), nullptr);
    EXPECT_EQ(holder.findComponent(3), nullptr);
}

TEST_F(ComponentHolderTest, ASlotHoldingTheOtherProgramsClassIsNotFound)
{
    // Slot 81 holds the client's turret mesh; the server's wreckage creator
    // shares that slot.
    {
        test::ClientLikeHooks client;
        holder.addComponent(10001);
    }
    ASSERT_NE(holder.getComponentAtSlot(81), nullptr);
    EXPECT_EQ(holder.findComponent<Probe<20001>>(), nullptr);
    EXPECT_EQ(holder.findComponent(20001), nullptr);
    EXPECT_NE(holder.findComponent<Probe<10001>>(), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_THROW(holder.getComponent<Probe<20001>>(), std::runtime_error);
    testing::internal::GetCapturedStdout();
}

TEST_F(ComponentHolderTest, ClearingEmptiesTheVectorAndAddingGrowsItAgain)
{
    holder.addComponent(201);
    holder.clearComponents();
    EXPECT_EQ(holder.numSlots(), 0u);
    holder.addComponent(1);
    EXPECT_EQ(holder.numSlots(), 1u);
}

TEST_F(ComponentHolderTest, ListsComponentsInSlotOrder)
{
    holder.addComponent(207);
    holder.addComponent(1);
    holder.addComponent(2);
    const std::vector<cp::BaseComponent*> components = holder.getComponents();
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components[0]->getSlot(), 0);
    EXPECT_EQ(components[1]->getSlot(), 1);
    EXPECT_EQ(components[2]->getSlot(), 24);
}

TEST_F(ComponentHolderTest, ReplacingWithTheHeldComponentItselfKeepsItsValues)
{
    auto* held = static_cast<Probe<201>*>(holder.addComponent(201));
    held->value = 77;
    const int live = test::liveProbes();
    auto* replaced = static_cast<Probe<201>*>(holder.replaceComponent(*held));
    EXPECT_EQ(replaced->value, 77);
    EXPECT_EQ(holder.getComponentAtSlot(18), replaced);
    EXPECT_EQ(test::liveProbes(), live);
}

TEST_F(ComponentHolderTest, ReplacingInAnInitialisedEntityFailsWithoutLeaking)
{
    Entity entity;
    entity.addComponent(201);
    entity.initialize();
    Probe<201> replacement(nullptr);
    const int live = test::liveProbes();
    EXPECT_THROW(entity.replaceComponent(replacement), std::runtime_error);
    EXPECT_EQ(test::liveProbes(), live);
    EXPECT_NE(entity.findComponent(201), nullptr);
}

TEST_F(ComponentHolderTest, CopiesHoldUnattachedClones)
{
    Entity entity;
    entity.addComponent(3);
    entity.addComponent(201);
    EntityDescriptor copy;
    entity.copyToDescriptor(copy);
    EntityDescriptor second(copy);
    for (cp::BaseComponent* component : second.getComponents())
        EXPECT_EQ(component->getEntity(), nullptr);
    EXPECT_EQ(second.getComponents().size(), 2u);
    EXPECT_NE(second.findComponent(3), copy.findComponent(3));
}

// Makes the name component as one that cannot be cloned.
class UncloneableNameHooks : public test::InstalledHooks
{
public:
    cp::BaseComponent* createProgramComponent(int type) override
    {
        return type == 201 ? new test::UncloneableProbe(nullptr) : nullptr;
    }
};

TEST_F(ComponentHolderTest, ACopyWhoseCloneThrowsLeavesNothingBehind)
{
    {
        UncloneableNameHooks hooks;
        holder.addComponent(3);
        holder.addComponent(201);
    }
    const int live = test::liveProbes();
    EXPECT_THROW(EntityDescriptor copy(holder), std::runtime_error);
    EXPECT_EQ(test::liveProbes(), live);
}

} // namespace
