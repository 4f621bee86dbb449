#include "common/entity/references.h"

#include <gtest/gtest.h>

namespace
{

// Whether two observers watch the same object.
bool sameSentinel(const std::weak_ptr<ReferenceSentinel>& a, const std::weak_ptr<ReferenceSentinel>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// Stand-ins for addresses only; never dereferenced.
Entity* const someEntity = reinterpret_cast<Entity*>(0x1000);
cp::BaseComponent* const someComponent = reinterpret_cast<cp::BaseComponent*>(0x2000);
lua::State* const someState = reinterpret_cast<lua::State*>(0x3000);

} // namespace

TEST(References, EntityReferenceExpiresWithItsSentinelAndKeepsTheIndex)
{
    const ut::uuid index(7, 9);
    auto sentinel = std::make_shared<ReferenceSentinel>();

    EntityReference first(sentinel, someEntity, index);
    EntityReference second = first;
    EXPECT_EQ(first.entity, someEntity);
    EXPECT_TRUE(sameSentinel(first.sentinel, second.sentinel));
    EXPECT_EQ(sentinel.use_count(), 1) << "references observe, they do not own";

    sentinel.reset();
    EXPECT_TRUE(first.sentinel.expired());
    EXPECT_TRUE(second.sentinel.expired());
    EXPECT_EQ(first.index, index);
}

TEST(References, ScriptReferencesExpireWhenTheStateLeavesTheScene)
{
    auto entitySentinel = std::make_shared<ReferenceSentinel>();
    auto stateSentinel = std::make_shared<ReferenceSentinel>();

    ScriptComponentReference reference(entitySentinel, stateSentinel, someState, someEntity, ut::uuid(1, 2),
                                       someComponent, 201);
    EXPECT_EQ(reference.component, someComponent);
    EXPECT_EQ(reference.type, 201);
    EXPECT_EQ(reference.state, someState);
    EXPECT_EQ(reference.index, ut::uuid(1, 2));

    stateSentinel.reset();
    EXPECT_TRUE(reference.stateSentinel.expired());
    EXPECT_FALSE(reference.sentinel.expired()) << "the entity is still in the scene";
}

TEST(References, EmptyReferenceHasNothing)
{
    ScriptComponentReference empty;
    EXPECT_TRUE(empty.sentinel.expired());
    EXPECT_TRUE(empty.stateSentinel.expired());
    EXPECT_EQ(empty.entity, nullptr);
    EXPECT_EQ(empty.component, nullptr);
    EXPECT_EQ(empty.state, nullptr);
    EXPECT_TRUE(empty.index.isNil());
    EXPECT_EQ(empty.type, 0);
}
