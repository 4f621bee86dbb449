#include "client/app/consolelog.h"

#include "common/util/diagnostics/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

const Color white(255, 255, 255, 255);
const Color lightRed(255, 255, 85, 85);
const Color grey(0.6f, 0.6f, 0.6f);

std::vector<ConsoleLog::Line> linesOf(const ConsoleLog& log)
{
    return {log.getLines().begin(), log.getLines().end()};
}

size_t infoSinkCount()
{
    auto& sinks = ut::LogSinks::instance();
    std::lock_guard lock(sinks.infoMutex);
    return sinks.infoSinks.size();
}

size_t errorSinkCount()
{
    auto& sinks = ut::LogSinks::instance();
    std::lock_guard lock(sinks.errorMutex);
    return sinks.errorSinks.size();
}

using Lines = std::vector<ConsoleLog::Line>;

TEST(ConsoleLog, StartsWithOneEmptyWhiteLine)
{
    ConsoleLog log;
    EXPECT_EQ(linesOf(log), (Lines{{"", white}}));
}

TEST(ConsoleLog, TextContinuesTheNewestLineUntilALineBreak)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, Color>> additions;
        Lines expected; // newest first
    };
    const Case cases[] = {
        {"line break ends the line", {{"abc\n", grey}}, {{"", grey}, {"abc", grey}}},
        {"same colour continues", {{"abc", grey}, {"def", grey}}, {{"abcdef", grey}}},
        {"other colour with visible text starts a line",
         {{"abc", white}, {"err\n", lightRed}},
         {{"", lightRed}, {"err", lightRed}, {"abc", white}}},
        {"a blank line takes the new colour", {{"  ", white}, {"x", grey}}, {{"  x", grey}}},
        {"empty pieces are kept", {{"a\n\nb", grey}}, {{"b", grey}, {"", grey}, {"a", grey}}},
        {"tab becomes eight spaces", {{"a\tb", grey}}, {{"a        b", grey}}},
    };
    for (const auto& c : cases)
    {
        ConsoleLog log;
        for (const auto& [text, color] : c.additions)
            log.addText(text, color);
        EXPECT_EQ(linesOf(log), c.expected) << c.name;
    }
}

TEST(ConsoleLog, KeepsTheNewestFiveHundredLines)
{
    ConsoleLog log;
    for (int i = 0; i < 600; ++i)
        log.addText(std::to_string(i), i % 2 ? white : lightRed);
    const auto& lines = log.getLines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), (ConsoleLog::Line{"599", white}));
    EXPECT_EQ(lines.back(), (ConsoleLog::Line{"100", lightRed}));
}

TEST(ConsoleLog, UpdateMovesChannelAndSinkTextIntoLines)
{
    ConsoleLog log;
    log.initialize();
    auto scriptSink = log.addSink(grey);

    ut::out << "hello\n";
    ut::err << "bad\n";
    {
        UT_TIMED_LOCK(lock, log.sinksMutex);
        *scriptSink << "print";
    }
    log.update();
    // Each blank newest line is taken over by the next sink's text.
    EXPECT_EQ(linesOf(log), (Lines{{"print", grey}, {"bad", lightRed}, {"hello", white}}));

    // Emptied sinks add nothing on the next update.
    log.update();
    EXPECT_EQ(log.getLines().size(), 3u);
}

TEST(ConsoleLog, DestructionUnregistersTheChannelSinksThenCallsListeners)
{
    const size_t infoBefore = infoSinkCount();
    const size_t errorBefore = errorSinkCount();
    std::vector<std::string> calls;
    {
        ConsoleLog log;
        log.initialize();
        log.initialize();
        EXPECT_EQ(infoSinkCount(), infoBefore + 1);
        EXPECT_EQ(errorSinkCount(), errorBefore + 1);
        log.addDestructionListener([&](ConsoleLog& dying) {
            EXPECT_EQ(&dying, &log);
            calls.push_back(infoSinkCount() == infoBefore && errorSinkCount() == errorBefore ? "unregistered"
                                                                                             : "registered");
        });
        log.addDestructionListener([&](ConsoleLog&) { calls.push_back("second"); });
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"unregistered", "second"}));
}

TEST(ConsoleLog, NoTextIsLostWhileOtherThreadsLog)
{
    ConsoleLog log;
    log.initialize();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            ut::out << "w\n";
        done = true;
    });
    while (!done)
        log.update();
    writer.join();
    log.update();
    int written = 0;
    for (const auto& line : log.getLines())
    {
        if (!line.first.empty())
        {
            EXPECT_EQ(line.first, "w");
        }
        written += line.first == "w";
    }
    EXPECT_EQ(written, 300);
}

} // namespace
