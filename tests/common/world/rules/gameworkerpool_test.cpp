#include "common/world/rules/gameworkerpool.h"

#include <gtest/gtest.h>

#include <future>

namespace
{

TEST(GameWorkerPool, IsMadeReplacedAndStopped)
{
    EXPECT_EQ(getWorkerPool(), nullptr);
    createWorkerPool(2);
    GameWorkerPool* first = getWorkerPool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "Game");
    EXPECT_EQ(first->getNumThreads(), 2);

    // Work in flight keeps a replaced pool alive through its shared owner.
    std::shared_ptr<GameWorkerPool> held = getWorkerPoolShared();
    createWorkerPool(1);
    EXPECT_NE(getWorkerPool(), first);
    std::promise<void> ran;
    held->push(ut::make_work([&ran] { ran.set_value(); }));
    ran.get_future().wait();
    held.reset();

    stopWorkerPool();
    EXPECT_EQ(getWorkerPool(), nullptr);
    EXPECT_EQ(getWorkerPoolShared(), nullptr);
    stopWorkerPool();
}

} // namespace
