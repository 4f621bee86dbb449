#include "common/util/thread.h"

#include "common/util/threadlocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <system_error>
#include <thread>

namespace
{

ut::ThreadLocalInitializer<int>& intStorage()
{
    static ut::ThreadLocalInitializer<int> storage;
    return storage;
}

int* useIntStorage()
{
    thread_local int* cached = nullptr;
    return intStorage().getOrInitialize(cached).get();
}

bool hasInstance(const std::thread::id& id)
{
    std::lock_guard<std::mutex> lock(intStorage().mutex);
    return intStorage().instances.count(id) == 1;
}

struct Receiver
{
    void run() { ranOn = std::this_thread::get_id(); }
    std::thread::id ranOn;
};

} // namespace

TEST(Thread, RunsTheCallableOnANewThread)
{
    std::thread::id ranOn;
    ut::Thread thread("Worker", [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_TRUE(thread.joinable());
    thread.join();
    EXPECT_FALSE(thread.joinable());
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(Thread, RunsAMemberFunctionOfAnObject)
{
    Receiver receiver;
    ut::Thread thread("Receive", &Receiver::run, &receiver);
    thread.join();
    EXPECT_NE(receiver.ranOn, std::thread::id());
    EXPECT_NE(receiver.ranOn, std::this_thread::get_id());
}

TEST(Thread, JoiningAThreadThatIsNotJoinableThrows)
{
    ut::Thread thread("Twice", [] {});
    thread.join();
    EXPECT_THROW(thread.join(), std::system_error);
}

TEST(Thread, MovedRecordKeepsTheThread)
{
    std::latch release(1);
    ut::Thread first("Moved", [&] { release.wait(); });
    ut::Thread second(std::move(first));
    EXPECT_FALSE(first.joinable());
    EXPECT_TRUE(second.joinable());

    ut::Thread third("Placeholder", [] {});
    third.join();
    third = std::move(second);
    EXPECT_TRUE(third.joinable());
    release.count_down();
    third.join();
}

TEST(Thread, PerThreadValuesOfAnEndedThreadAreDropped)
{
    std::thread::id ranOn;
    ut::Thread thread("Values", [&] {
        ranOn = std::this_thread::get_id();
        *useIntStorage() = 5;
        EXPECT_TRUE(hasInstance(ranOn));
    });
    thread.join();
    EXPECT_FALSE(hasInstance(ranOn));
}

TEST(Thread, StartingAThreadLeavesTheValuesOfRunningThreadsAlone)
{
    std::latch created(1), release(1);
    std::thread::id busyId;
    int* busyValue = nullptr;
    ut::Thread busy("Busy", [&] {
        busyId = std::this_thread::get_id();
        busyValue = useIntStorage();
        *busyValue = 11;
        created.count_down();
        release.wait();
        // The cached pointer must still be the instance the holder owns.
        EXPECT_EQ(useIntStorage(), busyValue);
        EXPECT_TRUE(hasInstance(busyId));
    });
    created.wait();

    ut::Thread other("Other", [] { *useIntStorage() = 1; });
    other.join();
    // Adopting a running system thread must not drop its values either.
    std::latch adoptedReady(1), adoptedRelease(1);
    std::thread::id adoptedId;
    std::thread system([&] {
        adoptedId = std::this_thread::get_id();
        useIntStorage();
        adoptedReady.count_down();
        adoptedRelease.wait();
    });
    adoptedReady.wait();
    ut::Thread adopted("Adopted", std::move(system));
    EXPECT_TRUE(hasInstance(adoptedId));
    EXPECT_TRUE(hasInstance(busyId));

    adoptedRelease.count_down();
    adopted.join();
    release.count_down();
    busy.join();
}
