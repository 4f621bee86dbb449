#include "common/util/work/workerpool.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/fixedstring.h"
#include "common/util/timer.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>
#include <typeinfo>

namespace ut
{

namespace
{

std::string className(const WorkPacket& work)
{
    const char* mangled = typeid(work).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

WorkEvent makeEvent(int32_t kind, const WorkPacket& work, int32_t workerIndex)
{
    return WorkEvent{kind, work.nameHash, workerIndex, preciseTime(), work.name};
}

} // namespace

void reportWorkerException(const std::string& text)
{
    // Whole lines in one write each, so other threads' lines cannot land inside.
    ut::err << text + "\n" << std::flush;
    dbgi::ringStream << text + "\n" << std::flush;

    static std::mutex reportedMutex;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(reportedMutex);
        if (!reported.insert(text).second)
            return;
    }
    StackTrace trace;
    trace.message = text;
    trace.subtype = "WorkerException";
    ut::err << toString(trace) + "\n" << std::flush;
    trace.send();
}

template <class Queue>
void Worker<Queue>::run()
{
    currentWork = dbgi::getThreadInfoSlot("Workpacket");
    for (;;)
    {
        try
        {
            if (workSinglePacket())
                break;
        }
        catch (const std::exception& e)
        {
            ut::err << "Exception in " + poolName + " WorkPool worker thread " + std::to_string(index) + ": " +
                           e.what() + "\n"
                    << std::flush;
            dbgi::writeInfo(std::cerr);
            dbgi::writeInfo(Log::instance().fileStream());
        }
    }
    dbgi::unregisterThreadInfo("Workpacket");
}

template <class Queue>
bool Worker<Queue>::workSinglePacket()
{
    std::shared_ptr<WorkPacket> work = queue->take();
    if (work->isPoisonPill())
        return true;
    if (work->isCancelled())
        return false;

    const WorkEvent started = makeEvent(WorkEvent::begin, *work, index);
    currentWork->set(work->name);
    try
    {
        work->run();
    }
    catch (const std::exception& e)
    {
        reportWorkerException(poolName + "[" + std::to_string(index) + "]: Exception executing packet " +
                              className(*work) + " " + work->name + ": " + e.what());
    }
    catch (...)
    {
        reportWorkerException(poolName + "[" + std::to_string(index) + "]: Unknown Exception executing packet " +
                              className(*work) + " " + work->name);
    }
    currentWork->set("");
    const WorkEvent ended = makeEvent(WorkEvent::end, *work, index);
    {
        std::lock_guard<std::mutex> lock(*eventsMutex);
        events->push_back(started);
        events->push_back(ended);
    }

    {
        // The packet's mutex before the queue's, never the reverse.
        TimedLockGuard<std::mutex> guard(work->mutex, UT_LOCK_SITE, "work->mutex");
        if (work->completeRun())
            queue->pushAll(work->successors);
    }

    if (finishedPackets)
    {
        std::lock_guard<std::mutex> lock(*finishedMutex);
        finishedPackets->push_back(std::move(work));
    }
    return false;
}

template <class Queue, bool KeepFinished>
BaseWorkerPool<Queue, KeepFinished>::BaseWorkerPool(const std::string& name, int numThreads,
                                                    std::size_t eventCapacity)
    : events(eventCapacity), name(name)
{
    setNumThreads(numThreads);
}

template <class Queue, bool KeepFinished>
BaseWorkerPool<Queue, KeepFinished>::~BaseWorkerPool()
{
    stop();
}

template <class Queue, bool KeepFinished>
void BaseWorkerPool<Queue, KeepFinished>::push(std::shared_ptr<WorkPacket> work)
{
    queue.push(std::move(work));
}

template <class Queue, bool KeepFinished>
void BaseWorkerPool<Queue, KeepFinished>::setNumThreads(int count)
{
    if (count < 0)
        throw std::invalid_argument("worker pool '" + name + "': negative thread count " + std::to_string(count));
    if (count == numThreads)
        return;
    if (count < numThreads)
    {
        for (int i = count; i < numThreads; ++i)
            queue.push(std::make_shared<PoisonPill>());
    }
    else
    {
        threads.reserve(threads.size() + std::size_t(count - numThreads));
        for (int i = numThreads; i < count; ++i)
        {
            Worker<Queue> worker;
            worker.poolName = name;
            worker.index = threadsStarted;
            worker.queue = &queue;
            worker.eventsMutex = &eventsMutex;
            worker.events = &events;
            if constexpr (KeepFinished)
            {
                worker.finishedMutex = &finishedMutex;
                worker.finishedPackets = &finishedPackets;
            }
            const std::string threadName = name + " WorkerPool Thread " + std::to_string(uint32_t(threadsStarted));
            threads.emplace_back(threadName, [worker]() mutable { worker.run(); });
            ++threadsStarted;
        }
    }
    numThreads = count;
}

template <class Queue, bool KeepFinished>
void BaseWorkerPool<Queue, KeepFinished>::stop()
{
    // One stop packet for each worker still meant to run: the workers that a
    // lower count ended already took theirs, and a surplus packet would end a
    // worker of a later restart.
    for (int i = 0; i < numThreads; ++i)
        queue.push(std::make_shared<PoisonPill>());
    for (Thread& thread : threads)
        thread.join();
    threads.clear();
    numThreads = 0;
}

template class Worker<WorkPacketQueue>;
template class Worker<WorkPacketPriorityQueue>;
template class BaseWorkerPool<WorkPacketPriorityQueue, false>;
template class BaseWorkerPool<WorkPacketQueue, false>;
template class BaseWorkerPool<WorkPacketQueue, true>;

} // namespace ut
