#include "common/util/diagnostics/debuginfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Ring = ut::dbgi::RingStream;
constexpr std::size_t capacity = Ring::capacity;

// A text of the given length whose characters show their position.
std::string numbered(std::size_t length)
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

} // namespace

TEST(RingStream, EmptyRingReadsEmpty)
{
    Ring::Buffer buffer;
    Ring stream(buffer);
    EXPECT_EQ(buffer.head(), "");
    EXPECT_EQ(buffer.tail(), "");
    EXPECT_EQ(stream.lastLine(), "");
    stream << "  \n \n\t" << std::flush;
    EXPECT_EQ(buffer.head(), "");
    EXPECT_EQ(buffer.tail(), "");
}

TEST(RingStream, ShortTextIsHeadTailAndLastLine)
{
    Ring::Buffer buffer;
    Ring stream(buffer);
    stream << "abc" << std::endl;
    EXPECT_EQ(buffer.head(), "abc");
    EXPECT_EQ(buffer.tail(), "abc");
    EXPECT_EQ(stream.lastLine(), "abc");
    stream << "line " << 2 << "\nlast" << std::endl;
    EXPECT_EQ(stream.lastLine(), "last");
    EXPECT_EQ(buffer.count(), 16u);
}

TEST(RingStream, HeadKeepsTheFirstAndTailTheLatestCharacters)
{
    struct Case
    {
        std::size_t length;
    };
    const Case cases[] = {{capacity}, {capacity + 1}, {3 * capacity + 17}};
    for (const auto& c : cases)
    {
        Ring::Buffer buffer;
        Ring stream(buffer);
        const std::string text = "x" + numbered(c.length - 2) + "y";
        stream << text << std::flush;
        EXPECT_EQ(buffer.head(), text.substr(0, capacity)) << c.length;
        EXPECT_EQ(buffer.tail(), text.substr(c.length - capacity)) << c.length;
        stream << "more" << std::flush;
        EXPECT_EQ(buffer.head(), text.substr(0, capacity)) << "the head never changes once full";
    }
}

TEST(RingStream, ConcurrentWritersLoseNoCharacter)
{
    Ring::Buffer buffer;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
    {
        writers.emplace_back([&buffer] {
            Ring stream(buffer);
            for (int i = 0; i < 1000; ++i)
                stream << "ab\n";
        });
    }
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(buffer.count(), 12000u);
}

TEST(RingStream, ProcessRingCollectsEveryThreadsWrites)
{
    const std::string marker = "ring marker " + ut::dbgi::threadKey("test");
    std::thread([&] { ut::dbgi::ringStream << marker << std::endl; }).join();
    EXPECT_EQ(ut::dbgi::ringStream.lastLine(), marker);
    EXPECT_NE(ut::dbgi::ringTail().find(marker), std::string::npos);
}

TEST(ThreadKey, NameBlankAndThreadIdInBrackets)
{
    std::ostringstream id;
    id << std::this_thread::get_id();
    EXPECT_EQ(ut::dbgi::threadKey("X"), "X [" + id.str() + "]");
    EXPECT_EQ(ut::dbgi::threadKey("X", std::thread::id()), "X [thread::id of a non-executing thread]");
}

namespace
{
// Registry keys unique to this process, so parallel runs never meet.
std::string uniqueKey(const std::string& name)
{
    return ut::dbgi::threadKey("test " + name);
}
} // namespace

TEST(CrashInfoRegistry, EmptyTextRemovesTheKey)
{
    const std::string key = uniqueKey("removed");
    ut::dbgi::registerInfo(key, "value");
    EXPECT_EQ(ut::dbgi::getInfo(key), "value");
    ut::dbgi::registerInfo(key, "");
    EXPECT_EQ(ut::dbgi::getInfo(key), "");
    EXPECT_EQ(ut::dbgi::collectInfo().count(key), 0u);
    ut::dbgi::unregisterInfo(key); // absent: nothing happens
}

TEST(CrashInfoRegistry, RegisteredSlotHoldsExactlyItsText)
{
    const std::string key = uniqueKey("exact");
    ut::dbgi::registerInfo(key, "abc");
    auto slot = ut::dbgi::getInfoSlot(key);
    slot->set("0123456789");
    EXPECT_EQ(ut::dbgi::getInfo(key), "012");
    // Replacing the entry leaves the old holder's slot alone.
    ut::dbgi::registerInfo(key, "new");
    slot->set("xyz");
    EXPECT_EQ(ut::dbgi::getInfo(key), "new");
    ut::dbgi::unregisterInfo(key);
}

TEST(CrashInfoRegistry, NewSlotIsEmptyAndHolds255Characters)
{
    const std::string key = uniqueKey("fresh");
    auto slot = ut::dbgi::getInfoSlot(key);
    EXPECT_EQ(ut::dbgi::getInfo(key), "");
    EXPECT_EQ(ut::dbgi::getInfoSlot(key), slot);
    slot->set(std::string(300, 'x'));
    EXPECT_EQ(ut::dbgi::getInfo(key), std::string(255, 'x'));
    ut::dbgi::unregisterInfo(key);
}

TEST(CrashInfoRegistry, ThreadEntriesUseTheThreadsKey)
{
    const std::string name = "test thread entry";
    ut::dbgi::registerThreadInfo(name, "working");
    EXPECT_EQ(ut::dbgi::getInfo(ut::dbgi::threadKey(name)), "working");
    EXPECT_EQ(ut::dbgi::getThreadInfoSlot(name)->str(), "working");
    std::ostringstream written;
    ut::dbgi::writeInfo(written);
    EXPECT_NE(written.str().find(ut::dbgi::threadKey(name) + ": working\n"), std::string::npos);
    ut::dbgi::unregisterThreadInfo(name);
    EXPECT_EQ(ut::dbgi::getInfo(ut::dbgi::threadKey(name)), "");
}

TEST(CrashInfoRegistry, NestedScopesRestoreEachOthersTexts)
{
    auto slot = ut::dbgi::getCurrentFunctionSlot();
    slot->set("idle");
    {
        ut::dbgi::ScopedInfo outer(slot, "update");
        {
            ut::dbgi::ScopedInfo inner(slot, "callback");
            EXPECT_EQ(ut::dbgi::getInfo(ut::dbgi::threadKey("CurrentFunction")), "callback");
        }
        EXPECT_EQ(slot->str(), "update");
    }
    EXPECT_EQ(slot->str(), "idle");
    ut::dbgi::unregisterThreadInfo("CurrentFunction");
}

TEST(CrashInfoRegistry, DebugInfoNamesTheCallInProgress)
{
    EXPECT_EQ(ut::dbgi::getDebugInfo(), "");
    ut::dbgi::setDebugInfo("glPolygonOffset(-1, -2)");
    EXPECT_EQ(ut::dbgi::getDebugInfo(), "glPolygonOffset(-1, -2)");
    ut::dbgi::setDebugInfo(nullptr);
    EXPECT_EQ(ut::dbgi::getDebugInfo(), "");
}

TEST(CrashInfoRegistry, MemoryEntriesShowBytesWithPrefixes)
{
    ut::dbgi::refreshMemoryInfo();
    for (const char* key : {"Total memory in use (whole system)", "Total memory in use by process"})
    {
        const std::string text = ut::dbgi::getInfo(key);
        ASSERT_GE(text.size(), 2u) << key;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text.front()))) << text;
        EXPECT_EQ(text.back(), 'B') << text;
        // A running process occupies more than 1000 bytes: a prefix is there.
        EXPECT_NE(text.find_first_of("kMG"), std::string::npos) << text;
    }
}
