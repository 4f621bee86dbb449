#include "common/util/thread.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/work/threadlocal.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <sstream>
#include <string>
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

// A name no earlier test (or repetition) has used, so the ring's old lines
// cannot match.
std::string uniqueName(const std::string& base)
{
    static int counter = 0;
    return base + " " + std::to_string(++counter);
}

std::string idText(std::thread::id id)
{
    std::ostringstream text;
    text << id;
    return text.str();
}

std::string crashInfoName(std::thread::id id)
{
    return ut::dbgi::getInfo(ut::dbgi::threadKey("Thread Name", id));
}

bool ringHas(const std::string& text)
{
    return ut::dbgi::ringTail().find(text) != std::string::npos;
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
    ut::Thread thread("Values",
                      [&]
                      {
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
    ut::Thread busy("Busy",
                    [&]
                    {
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
    std::thread system(
        [&]
        {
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

TEST(Thread, LogsItsStartBeforeTheConstructorReturnsAndItsEndWhenJoined)
{
    const std::string name = uniqueName("Logged");
    test::LogCapture console(test::LogCapture::info);
    std::latch release(1);
    std::thread::id ranOn;
    {
        ut::Thread thread(name,
                          [&]
                          {
                              ranOn = std::this_thread::get_id();
                              release.wait();
                          });
        // Written by the constructor, while the thread still waits.
        EXPECT_TRUE(ringHas("Starting thread [" + name + "]...\nStarted thread [" + name + "] with id "));
        EXPECT_FALSE(ringHas("Thread [" + name + "]"));
        release.count_down();
        thread.join();
        EXPECT_EQ(crashInfoName(ranOn), name);
    }
    EXPECT_EQ(crashInfoName(ranOn), "");
    const std::string id = idText(ranOn);
    EXPECT_TRUE(ringHas("Started thread [" + name + "] with id " + id + "\n"));
    EXPECT_TRUE(ringHas("Thread [" + name + "] with id " + id + " exiting...\nThread [" + name + "] with id " + id +
                        " exited"));
    EXPECT_EQ(console.text().find(name), std::string::npos);
}

TEST(Thread, DetachedOrMovedFromRecordsLogNoEnd)
{
    const std::string detachedName = uniqueName("Detached");
    std::thread::id detachedId;
    {
        std::latch started(1);
        ut::Thread thread(detachedName,
                          [&]
                          {
                              detachedId = std::this_thread::get_id();
                              started.count_down();
                          });
        started.wait();
        thread.detach();
    }
    // A detached thread keeps its crash-report entry.
    EXPECT_EQ(crashInfoName(detachedId), detachedName);
    EXPECT_TRUE(ringHas("Started thread [" + detachedName + "] with id "));
    EXPECT_FALSE(ringHas("Thread [" + detachedName + "]"));

    const std::string movedName = uniqueName("Moved");
    std::thread::id ranOn;
    {
        ut::Thread first(movedName, [&] { ranOn = std::this_thread::get_id(); });
        ut::Thread second(std::move(first));
        second.join();
    }
    // The moved-from record ends last and must add nothing.
    EXPECT_EQ(ut::dbgi::ringStream.lastLine(), "Thread [" + movedName + "] with id " + idText(ranOn) + " exited");
}

TEST(Thread, EmptyNameAndAdoptedThreadsAreAnnounced)
{
    {
        std::thread::id unnamedId;
        ut::Thread unnamed("", [&] { unnamedId = std::this_thread::get_id(); });
        EXPECT_EQ(ut::dbgi::ringStream.lastLine().rfind("Started thread [] with id ", 0), 0u);
        unnamed.join();
        EXPECT_TRUE(ut::dbgi::collectInfo().count(ut::dbgi::threadKey("Thread Name", unnamedId)) == 0);
    }
    const std::string name = uniqueName("Adopted");
    std::latch release(1);
    std::thread system([&] { release.wait(); });
    const std::string id = idText(system.get_id());
    ut::Thread adopted(name, std::move(system));
    EXPECT_TRUE(ringHas("Starting thread wrapper from system thread [" + name + "] with id " + id +
                        "...\nStarted thread [" + name + "] with id " + id));
    release.count_down();
    adopted.join();
}
