#include "common/util/debuginfo.h"

#include <gtest/gtest.h>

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
