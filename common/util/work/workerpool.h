#pragma once

#include "common/util/thread.h"
#include "common/util/work/workpacket.h"

#include <boost/circular_buffer.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The start or the end of one run of a packet in a pool's timeline.
struct WorkEvent
{
    static constexpr int32_t begin = 0;
    static constexpr int32_t end = 1;

    int32_t kind = begin;
    int32_t nameHash = 0;
    int32_t workerIndex = 0;
    // Seconds since program start on the precise clock.
    double time = 0.0;
    std::string name;
};

namespace ut
{

class FixedString;

namespace detail
{
// Takes a queue's mutex, retrying briefly before blocking: it is held for a
// few instructions at a time, and a blocked thread costs two system calls.
void lockBriefly(std::mutex& mutex);

// Holds a queue's mutex, taken through lockBriefly, for its scope.
class BriefLock
{
public:
    explicit BriefLock(std::mutex& mutex) : mutex(mutex) { lockBriefly(mutex); }
    ~BriefLock() { mutex.unlock(); }
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

private:
    std::mutex& mutex;
};

// How a pool's queue keeps its takers: a taker that finds the queue empty
// first spins briefly without the lock (bursts of pushes then reach it without
// a system call), then sleeps on the condition variable. Pushes wake sleeping
// takers only, and no more of them than there are new items. Guarded by the
// queue's mutex, apart from the item count that spinning takers watch. The
// count is only a hint: code that fills the items itself under the mutex and
// notifies the condition is still taken up, after the spin.
class QueueWaiters
{
public:
    // After a push of count items, under the lock: how many takers to wake.
    std::size_t claimWakes(std::size_t count)
    {
        const std::size_t unwoken = sleeping - waking;
        const std::size_t wakes = count < unwoken ? count : unwoken;
        waking += wakes;
        return wakes;
    }
    // Waits, with the lock held by lock, until empty() is false.
    template <class Empty>
    void waitWhile(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Empty empty)
    {
        if (!empty())
            return;
        lock.unlock();
        spin();
        std::mutex* mutex = lock.release();
        lockBriefly(*mutex);
        lock = std::unique_lock<std::mutex>(*mutex, std::adopt_lock);
        while (empty())
        {
            ++sleeping;
            condition.wait(lock);
            --sleeping;
            if (waking > 0)
                --waking;
        }
    }
    // The queue's item count after a change, under the lock.
    void setQueued(std::size_t count) { queued.store(count, std::memory_order_relaxed); }

private:
    // Returns when an item may be queued or after a few microseconds.
    void spin() const;

    std::atomic<std::size_t> queued{0};
    std::size_t sleeping = 0;
    // Sleeping takers already woken that have not yet left their wait.
    std::size_t waking = 0;
};

// Notifies count takers. Called with the queue's mutex held: a woken taker
// then waits for the pusher's unlock instead of making the pusher (often the
// busier thread) wait for its own.
inline void wake(std::condition_variable& condition, std::size_t count)
{
    for (; count > 0; --count)
        condition.notify_one();
}

} // namespace detail

// A first-in first-out queue of a worker pool: pushed at the front, taken from
// the back, under its mutex; a push wakes a sleeping taker if there is one.
template <class T>
class queue
{
public:
    void push(T item)
    {
        detail::BriefLock lock(mutex);
        items.push_front(std::move(item));
        waiters.setQueued(items.size());
        detail::wake(condition, waiters.claimWakes(1));
    }

    // Pushes every item in order under one lock, waking a sleeping taker for
    // each; an empty list takes no lock.
    void pushAll(const std::vector<T>& list)
    {
        if (list.empty())
            return;
        detail::BriefLock lock(mutex);
        for (const T& item : list)
            items.push_front(item);
        waiters.setQueued(items.size());
        detail::wake(condition, waiters.claimWakes(list.size()));
    }

    // Waits for an item and takes the oldest.
    T take()
    {
        detail::lockBriefly(mutex);
        std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
        waiters.waitWhile(lock, condition, [this] { return items.empty(); });
        T item = std::move(items.back());
        items.pop_back();
        waiters.setQueued(items.size());
        return item;
    }

    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::deque<T> items;

private:
    detail::QueueWaiters waiters;
};

// A heap under Compare (the greatest item on top) guarded by its mutex. Items
// of equal rank leave in no particular order. Pushes wake sleeping takers only.
template <class T, class Compare>
class priority_queue
{
public:
    void push(T item)
    {
        detail::BriefLock lock(mutex);
        items.push_back(std::move(item));
        std::push_heap(items.begin(), items.end(), Compare());
        waiters.setQueued(items.size());
        detail::wake(condition, waiters.claimWakes(1));
    }

    // Pushes every item under one lock and wakes as many sleeping takers as
    // there are new items; an empty list takes no lock.
    void pushAll(const std::vector<T>& list)
    {
        if (list.empty())
            return;
        detail::BriefLock lock(mutex);
        for (const T& item : list)
        {
            items.push_back(item);
            std::push_heap(items.begin(), items.end(), Compare());
        }
        waiters.setQueued(items.size());
        detail::wake(condition, waiters.claimWakes(list.size()));
    }

    // Waits for an item and takes the greatest.
    T take()
    {
        detail::lockBriefly(mutex);
        std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
        waiters.waitWhile(lock, condition, [this] { return items.empty(); });
        std::pop_heap(items.begin(), items.end(), Compare());
        T item = std::move(items.back());
        items.pop_back();
        waiters.setQueued(items.size());
        return item;
    }

    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<T> items;

private:
    detail::QueueWaiters waiters;
};

namespace detail
{
// Heap order of a priority pool: the packet with the greatest priority on top.
// The priority is asked at every comparison.
struct HighPriorityWorkPacketFirst
{
    bool operator()(const std::shared_ptr<WorkPacket>& a, const std::shared_ptr<WorkPacket>& b) const
    {
        return a->getPriority() < b->getPriority();
    }
};
} // namespace detail

// What a worker thread owns: its pool's name, its index, and the pool's
// shared queue, events and (when kept) finished list.
template <class Queue>
class Worker
{
public:
    // The thread body: runs packets until it takes a stop packet. Errors that
    // escape a packet's completion are logged and the worker carries on.
    void run();
    // Takes, runs and completes one packet; true when the worker must end.
    bool workSinglePacket();

    std::string poolName;
    int32_t index = 0;
    Queue* queue = nullptr;
    std::mutex* eventsMutex = nullptr;
    boost::circular_buffer<WorkEvent>* events = nullptr;
    std::mutex* finishedMutex = nullptr;
    // Null when the pool keeps no finished packets.
    std::list<std::shared_ptr<WorkPacket>>* finishedPackets = nullptr;
    // The thread's crash-information text "Workpacket": the name of the packet it runs.
    std::shared_ptr<FixedString> currentWork;
};

// Named worker threads that take packets from one shared queue, run and
// complete them (which queues their successors into the same queue), report
// what a packet throws, record start and end events, and with KeepFinished
// keep the completed packets for the owner to collect.
//
// setNumThreads, stop and the destructor are called by the owner, never by two
// threads at once; push may be called from any thread. The owner reads events
// under eventsMutex and removes finished packets from the front under
// finishedMutex.
template <class Queue, bool KeepFinished>
class BaseWorkerPool
{
public:
    // eventCapacity: how many of the newest events are kept (0: none).
    BaseWorkerPool(const std::string& name, int numThreads, std::size_t eventCapacity = 0);
    // Stops the pool; packets still queued are released unrun.
    virtual ~BaseWorkerPool();
    BaseWorkerPool(const BaseWorkerPool&) = delete;
    BaseWorkerPool& operator=(const BaseWorkerPool&) = delete;

    void push(std::shared_ptr<WorkPacket> work);
    // Starts workers or ends some (through stop packets) to reach the count.
    // Throws std::invalid_argument for a negative count.
    void setNumThreads(int count);
    // Queues one stop packet for each running worker, joins every thread and
    // leaves the pool without threads; packets queued before still run. The
    // pool may be given threads again.
    void stop();

    int getNumThreads() const { return numThreads; }
    const std::string& getName() const { return name; }

    std::mutex eventsMutex;
    boost::circular_buffer<WorkEvent> events;
    std::mutex finishedMutex;
    // Completed packets, oldest first; filled only with KeepFinished.
    std::list<std::shared_ptr<WorkPacket>> finishedPackets;
    Queue queue;

private:
    std::string name;
    int32_t numThreads = 0;
    // The next worker's index; never reset.
    int32_t threadsStarted = 0;
    std::vector<Thread> threads;
};

using WorkPacketQueue = queue<std::shared_ptr<WorkPacket>>;
using WorkPacketPriorityQueue = priority_queue<std::shared_ptr<WorkPacket>, detail::HighPriorityWorkPacketFirst>;

extern template class Worker<WorkPacketQueue>;
extern template class Worker<WorkPacketPriorityQueue>;
extern template class BaseWorkerPool<WorkPacketPriorityQueue, false>;
extern template class BaseWorkerPool<WorkPacketQueue, false>;
extern template class BaseWorkerPool<WorkPacketQueue, true>;

// Logs a packet's error text every time, and the first time a text occurs in
// this run also sends it as a "WorkerException" report with a stack trace.
void reportWorkerException(const std::string& text);

} // namespace ut
