#include "common/util/work/weakref.h"

#include <gtest/gtest.h>

namespace
{
struct Element
{
    int id = 0;
};
} // namespace

TEST(WeakReference, ReferencesToOneObjectExpireTogether)
{
    ut::reference_distributor<Element> distributor;
    Element a, b;
    ut::reference<Element> first = distributor.getReference(&a);
    ut::reference<Element> second = distributor.getReference(&a);
    ut::reference<Element> other = distributor.getReference(&b);
    EXPECT_TRUE(first.valid());
    EXPECT_TRUE(second.valid());
    EXPECT_EQ(first.get(), &a);

    distributor.invalidate(&a);
    EXPECT_FALSE(first.valid());
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(first.get(), &a);
    EXPECT_TRUE(other.valid());
}

TEST(WeakReference, InvalidatingAnObjectWithoutReferencesChangesNothing)
{
    ut::reference_distributor<Element> distributor;
    Element a, b;
    ut::reference<Element> ref = distributor.getReference(&a);
    distributor.invalidate(&b);
    EXPECT_TRUE(ref.valid());
}

TEST(WeakReference, ANewReferenceAfterInvalidationLeavesTheOldOneInvalid)
{
    ut::reference_distributor<Element> distributor;
    Element a;
    ut::reference<Element> old = distributor.getReference(&a);
    distributor.invalidate(&a);
    ut::reference<Element> fresh = distributor.getReference(&a);
    EXPECT_TRUE(fresh.valid());
    EXPECT_FALSE(old.valid());
}

TEST(WeakReference, DestroyingTheDistributorInvalidatesEveryReference)
{
    Element a, b;
    ut::reference<Element> first, second;
    {
        ut::reference_distributor<Element> distributor;
        first = distributor.getReference(&a);
        second = distributor.getReference(&b);
        EXPECT_TRUE(first.valid());
    }
    EXPECT_FALSE(first.valid());
    EXPECT_FALSE(second.valid());
}

TEST(WeakReference, CopiesExpireTogetherButResetIndependently)
{
    ut::reference_distributor<Element> distributor;
    Element a;
    ut::reference<Element> original = distributor.getReference(&a);
    ut::reference<Element> copy = original;
    EXPECT_TRUE(copy.valid());

    copy.reset();
    EXPECT_FALSE(copy.valid());
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(original.valid());

    ut::reference<Element> another = original;
    distributor.invalidate(&a);
    EXPECT_FALSE(original.valid());
    EXPECT_FALSE(another.valid());
    EXPECT_FALSE(ut::reference<Element>().valid());
}
