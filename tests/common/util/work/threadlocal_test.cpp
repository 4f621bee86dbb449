#include "common/util/work/threadlocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

namespace
{

struct Counted
{
    Counted() { ++constructed; }
    static inline std::atomic<int> constructed = 0;
    int value = 7;
};

// Holders stay in the process-wide registry for good, so every holder of a
// test is static like the real ones.
ut::ThreadLocalInitializer<Counted>& countedStorage()
{
    static ut::ThreadLocalInitializer<Counted> storage;
    return storage;
}

size_t entriesOf(ut::ThreadLocalInitializer<Counted>& storage)
{
    std::lock_guard<std::mutex> lock(storage.mutex);
    return storage.instances.size();
}

bool registered(ut::ThreadLocalStorage* storage)
{
    auto& registry = ut::ThreadLocalStorage::getRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.storages.count(storage) == 1;
}

} // namespace

TEST(ThreadLocalInitializer, FirstCallCreatesOneInstanceAndLaterCallsReuseIt)
{
    auto& storage = countedStorage();
    ut::Thread("First",
               [&]
               {
                   const int before = Counted::constructed;
                   Counted* cached = nullptr;
                   ut::ThreadLocalResult<Counted> first = storage.getOrInitialize(cached);
                   ASSERT_NE(first.get(), nullptr);
                   EXPECT_EQ(cached, first.get());
                   EXPECT_EQ(&first.getInitializer(), &storage);
                   EXPECT_EQ(first.get()->value, 7);

                   // A fresh cache on the same thread finds the same instance in the map.
                   Counted* otherCache = nullptr;
                   EXPECT_EQ(storage.getOrInitialize(otherCache).get(), first.get());
                   ut::ThreadLocalResult<Counted> again = storage.getOrInitialize(cached);
                   EXPECT_EQ(again.get(), first.get());
                   EXPECT_EQ(&again.getInitializer(), &storage);
                   EXPECT_EQ(Counted::constructed - before, 1);
                   EXPECT_TRUE(registered(&storage));
               })
        .join();
}

TEST(ThreadLocalInitializer, CachedPathTakesNoLock)
{
    auto& storage = countedStorage();
    Counted* cached = nullptr;
    Counted* instance = nullptr;
    std::latch cachedReady(1), lockHeld(1), done(1);
    ut::Thread worker("Cached",
                      [&]
                      {
                          instance = storage.getOrInitialize(cached).get();
                          cachedReady.count_down();
                          lockHeld.wait();
                          // Would wait for ever if the cached path locked the mutex.
                          EXPECT_EQ(storage.getOrInitialize(cached).get(), instance);
                          done.count_down();
                      });
    cachedReady.wait();
    {
        std::lock_guard<std::mutex> lock(storage.mutex);
        lockHeld.count_down();
        done.wait();
    }
    worker.join();
}

TEST(ThreadLocalInitializer, EachThreadGetsItsOwnInstance)
{
    static ut::ThreadLocalInitializer<Counted> storage;
    Counted* a = nullptr;
    Counted* b = nullptr;
    std::latch bothCreated(3), checked(1);
    auto use = [&](Counted*& out)
    {
        Counted* cached = nullptr;
        out = storage.getOrInitialize(cached).get();
        bothCreated.arrive_and_wait();
        checked.wait();
    };
    ut::Thread first("A", [&] { use(a); }), second("B", [&] { use(b); });
    bothCreated.arrive_and_wait();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(entriesOf(storage), 2u);
    checked.count_down();
    first.join();
    second.join();
}

TEST(ThreadLocalInitializer, FactoryMakesEveryThreadsInstance)
{
    static std::atomic<int> calls = 0;
    static ut::ThreadLocalInitializer<int> storage(
        []
        {
            ++calls;
            return std::make_shared<int>(42);
        });
    calls = 0;
    // Both threads live at once, so their ids differ.
    std::latch bothCreated(2);
    auto use = [&]
    {
        int* cached = nullptr;
        EXPECT_EQ(*storage.getOrInitialize(cached).get(), 42);
        bothCreated.arrive_and_wait();
    };
    ut::Thread first("A", use), second("B", use);
    first.join();
    second.join();
    EXPECT_EQ(calls, 2);
}

TEST(ThreadLocalInitializer, ThrowingFactoryLeavesNothingAndTheNextCallRetries)
{
    static bool fail;
    static ut::ThreadLocalInitializer<int> storage(
        []
        {
            if (fail)
                throw std::runtime_error("factory fails");
            return std::make_shared<int>(2);
        });
    fail = true;
    ut::Thread("Retry",
               []
               {
                   int* cached = nullptr;
                   EXPECT_THROW(storage.getOrInitialize(cached), std::runtime_error);
                   EXPECT_EQ(cached, nullptr);
                   fail = false;
                   EXPECT_EQ(*storage.getOrInitialize(cached).get(), 2);
                   EXPECT_NE(cached, nullptr);
               })
        .join();
}

TEST(ThreadLocalInitializer, EraseDropsOnlyThatThreadsInstance)
{
    static ut::ThreadLocalInitializer<Counted> storage;
    Counted* cached = nullptr;
    Counted* mine = storage.getOrInitialize(cached).get();

    std::weak_ptr<Counted> dropped;
    std::thread::id other;
    std::latch created(1), erased(1);
    ut::Thread thread("Other",
                      [&]
                      {
                          Counted* otherCache = nullptr;
                          storage.getOrInitialize(otherCache);
                          other = std::this_thread::get_id();
                          {
                              std::lock_guard<std::mutex> lock(storage.mutex);
                              dropped = storage.instances.at(other);
                          }
                          created.count_down();
                          // Stays away from the holder until its instance is gone.
                          erased.wait();
                      });
    created.wait();
    storage.erase(std::thread::id());
    EXPECT_EQ(entriesOf(storage), 2u);
    storage.erase(other);
    EXPECT_EQ(entriesOf(storage), 1u);
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(storage.getOrInitialize(cached).get(), mine);
    erased.count_down();
    thread.join();
}

TEST(ThreadLocalStorage, AddingAHolderTwiceKeepsOneEntry)
{
    static ut::ThreadLocalInitializer<int> storage;
    ut::ThreadLocalStorage::add(&storage);
    ut::ThreadLocalStorage::add(&storage);
    auto& registry = ut::ThreadLocalStorage::getRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    EXPECT_EQ(registry.storages.count(&storage), 1u);
}
