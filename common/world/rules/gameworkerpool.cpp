#include "common/world/rules/gameworkerpool.h"

#include "common/util/diagnostics/timedlockguard.h"

#include <mutex>
#include <utility>

namespace
{

struct PoolHolder
{
    std::mutex mutex;
    std::shared_ptr<GameWorkerPool> pool;
};

PoolHolder& holder()
{
    static PoolHolder instance;
    return instance;
}

} // namespace

void createWorkerPool(int threads)
{
    auto pool = std::make_shared<GameWorkerPool>("Game", threads);
    std::shared_ptr<GameWorkerPool> previous;
    {
        ut::TimedLockGuard<std::mutex> guard(holder().mutex, UT_LOCK_SITE, "mutex");
        previous = std::exchange(holder().pool, std::move(pool));
    }
    // Released outside the lock: the last release joins the old pool's threads.
}

GameWorkerPool* getWorkerPool()
{
    ut::TimedLockGuard<std::mutex> guard(holder().mutex, UT_LOCK_SITE, "mutex");
    return holder().pool.get();
}

std::shared_ptr<GameWorkerPool> getWorkerPoolShared()
{
    ut::TimedLockGuard<std::mutex> guard(holder().mutex, UT_LOCK_SITE, "mutex");
    return holder().pool;
}

void stopWorkerPool()
{
    std::shared_ptr<GameWorkerPool> pool;
    {
        ut::TimedLockGuard<std::mutex> guard(holder().mutex, UT_LOCK_SITE, "mutex");
        pool = std::move(holder().pool);
    }
    if (pool)
        pool->stop();
}
