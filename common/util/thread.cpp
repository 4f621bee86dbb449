#include "common/util/thread.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "platform/crash/crash.h"

#include <sstream>
#include <vector>

namespace ut
{

namespace
{

// Registry of the holders. Created on first use and held by each holder's
// constructor, so it outlives every holder.
ThreadLocalStorage::Registry& registry()
{
    static ThreadLocalStorage::Registry instance;
    return instance;
}

// Makes sure the registry exists during static initialisation of this file.
const bool registryCreated = (registry(), true);

std::string idText(const std::thread::id& id)
{
    std::ostringstream text;
    text << id;
    return text.str();
}

// Thread start and end lines go to the log file and the ring stream, never
// to the console channels.
void writeThreadLine(const std::string& line)
{
    Log::instance().fileStream() << line << std::endl;
    dbgi::ringStream << line << '\n' << std::flush;
}

} // namespace

ThreadLocalStorage::Registry& ThreadLocalStorage::getRegistry()
{
    return registry();
}

void ThreadLocalStorage::add(ThreadLocalStorage* storage)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.storages.insert(storage);
}

void ThreadLocalStorage::eraseAll(const std::thread::id& id)
{
    std::vector<ThreadLocalStorage*> storages;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        storages.assign(r.storages.begin(), r.storages.end());
    }
    // Outside the registry's lock: a holder takes its own lock in erase.
    for (ThreadLocalStorage* storage : storages)
        storage->erase(id);
}

Thread::Thread(const std::string& name, std::thread&& running) : name(name)
{
    thread = std::make_unique<std::thread>(std::move(running));
    id = thread->get_id();
    writeThreadLine("Starting thread wrapper from system thread [" + name + "] with id " + idText(id) + "...");
    onStarted();
}

Thread::Thread(Thread&& other) noexcept
    : thread(std::move(other.thread)), id(other.id), name(std::move(other.name)), started(other.started)
{
    other.name.clear();
    other.started = false;
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    thread = std::move(other.thread);
    id = other.id;
    name = std::move(other.name);
    started = other.started;
    other.name.clear();
    other.started = false;
    return *this;
}

Thread::~Thread()
{
    if (!started)
        return;
    const std::string text = "Thread [" + name + "] with id " + idText(id);
    if (!detached)
        writeThreadLine(text + " exiting...");
    thread.reset();
    if (!detached)
    {
        writeThreadLine(text + " exited");
        dbgi::unregisterInfo(dbgi::threadKey("Thread Name", id));
    }
}

void Thread::join()
{
    thread->join();
}

void Thread::detach()
{
    thread->detach();
    detached = true;
}

bool Thread::joinable() const
{
    return thread && thread->joinable();
}

void Thread::logStarting()
{
    writeThreadLine("Starting thread [" + name + "]...");
}

void Thread::start(std::function<void()> function)
{
    thread = std::make_unique<std::thread>(&Thread::threadMain, name, std::move(function));
    id = thread->get_id();
    onStarted();
}

void Thread::onStarted()
{
    started = true;
    writeThreadLine("Started thread [" + name + "] with id " + idText(id));
    // An empty name removes the key instead of storing it.
    dbgi::registerInfo(dbgi::threadKey("Thread Name", id), name);
}

void Thread::threadMain(std::string name, std::function<void()> function)
{
    static_cast<void>(name);
    // A stack overflow on this thread must still reach the crash handler.
    platform::crash::prepareThread();
    // Values left by an earlier thread with the same id go before the function
    // caches its own; this thread's values go when it returns. Only the thread
    // itself erases them, so no live thread loses a value it caches.
    const std::thread::id self = std::this_thread::get_id();
    ThreadLocalStorage::eraseAll(self);
    function();
    ThreadLocalStorage::eraseAll(self);
}

} // namespace ut
