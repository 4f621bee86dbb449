#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace ut
{

namespace detail
{
template <typename F>
concept ThreadFunction = std::invocable<std::add_lvalue_reference_t<std::decay_t<F>>>;
template <typename M>
concept MemberFunction = std::is_member_function_pointer_v<M>;
} // namespace detail

// A holder of one value per thread. Every holder is entered once in a
// process-wide registry, so that the values of one thread id can be dropped in
// all holders at once. Holders are static objects and never deleted through
// this base.
class ThreadLocalStorage
{
public:
    // The process-wide list of holders; only grows.
    struct Registry
    {
        std::mutex mutex;
        std::set<ThreadLocalStorage*> storages;
    };

    // Drops whatever the holder keeps for the thread. Only called for a thread
    // that is not running its function (its cached pointers would dangle).
    virtual void erase(const std::thread::id& id) = 0;

    static Registry& getRegistry();
    // Enters a holder; a second entry of the same holder changes nothing.
    static void add(ThreadLocalStorage* storage);
    // Calls erase(id) on every entered holder, outside the registry's lock.
    static void eraseAll(const std::thread::id& id);

protected:
    ThreadLocalStorage() = default;
    ~ThreadLocalStorage() = default;
};

// A named thread. Every thread of both programs starts here: the start and end
// go into the log file and the debug ring stream, and the name is entered in
// the crash-report information while the thread lives. The owner joins or
// detaches the thread before the record ends (a joinable thread ends the
// process when its record is destroyed, as with std::thread).
class Thread
{
public:
    // Starts a new thread that runs the callable.
    template <detail::ThreadFunction F>
    Thread(const std::string& name, F&& function);

    // Starts a new thread that runs a member function of the object; the
    // object must outlive the thread.
    template <detail::MemberFunction Method, typename Object>
    Thread(const std::string& name, Method method, Object* object)
        : Thread(name, [method, object] { std::invoke(method, object); })
    {
    }

    // Adopts a system thread that is already running.
    Thread(const std::string& name, std::thread&& running);

    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    // Joins the thread; std::system_error when it is not joinable.
    void join();
    void detach();
    bool joinable() const;

private:
    void logStarting();
    void onStarted();
    void start(std::function<void()> function);
    static void threadMain(std::string name, std::function<void()> function);

    std::unique_ptr<std::thread> thread;
    std::thread::id id;
    std::string name;
    bool started = false;
    bool detached = false;
};

template <detail::ThreadFunction F>
Thread::Thread(const std::string& name, F&& function) : name(name)
{
    logStarting();
    start(std::function<void()>(std::forward<F>(function)));
}

} // namespace ut
