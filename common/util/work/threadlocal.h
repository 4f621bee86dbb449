#pragma once

#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/thread.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ut
{

template <typename T>
class ThreadLocalInitializer;

// What ThreadLocalInitializer::getOrInitialize answers: the holder and the
// calling thread's instance.
template <typename T>
class ThreadLocalResult
{
public:
    ThreadLocalResult(ThreadLocalInitializer<T>& initializer, T* instance)
        : initializer(&initializer), instance(instance)
    {
    }

    ThreadLocalInitializer<T>& getInitializer() const { return *initializer; }
    // The calling thread's instance; owned by the holder.
    T* get() const { return instance; }

private:
    ThreadLocalInitializer<T>* initializer;
    T* instance;
};

// One instance of T per thread, created on the thread's first use and owned by
// this holder, so that code outside the threads can reach every instance.
// Used through an accessor that keeps the holder as a function-local static
// and caches the calling thread's instance in a thread_local pointer:
//
//     Random* ut::random()
//     {
//         static ThreadLocalInitializer<Random> storage;
//         thread_local Random* cached = nullptr;
//         return storage.getOrInitialize(cached).get();
//     }
template <typename T>
class ThreadLocalInitializer : public ThreadLocalStorage
{
public:
    using Factory = std::function<std::shared_ptr<T>()>;

    // Instances are default-constructed.
    ThreadLocalInitializer() { getRegistry(); }
    // Instances come from the factory (an empty one means default-constructed).
    explicit ThreadLocalInitializer(Factory factory) : factory(std::move(factory)) { getRegistry(); }

    // The calling thread's instance, created on its first call. With `cached`
    // set this takes no lock. When the factory throws, nothing is kept and the
    // next call tries again.
    ThreadLocalResult<T> getOrInitialize(T*& cached);

    // Drops the instance of the thread id, if any.
    void erase(const std::thread::id& id) override;

    // Guards instances; owners lock it (through the timed lock guard) to walk
    // every thread's instance.
    std::mutex mutex;
    Factory factory;
    std::map<std::thread::id, std::shared_ptr<T>> instances;
};

template <typename T>
ThreadLocalResult<T> ThreadLocalInitializer<T>::getOrInitialize(T*& cached)
{
    if (cached)
        return ThreadLocalResult<T>(*this, cached);
    add(this);
    UT_TIMED_LOCK(guard, mutex);
    std::shared_ptr<T>& instance = instances[std::this_thread::get_id()];
    if (!instance)
        instance = factory ? factory() : std::make_shared<T>();
    cached = instance.get();
    return ThreadLocalResult<T>(*this, cached);
}

template <typename T>
void ThreadLocalInitializer<T>::erase(const std::thread::id& id)
{
    std::shared_ptr<T> dropped;
    {
        UT_TIMED_LOCK(guard, mutex);
        auto found = instances.find(id);
        if (found == instances.end())
            return;
        dropped = std::move(found->second);
        instances.erase(found);
    }
}

} // namespace ut
