#include "common/util/diagnostics/log.h"

#include "common/util/diagnostics/timedlockguard.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

struct Cell
{
    int x;
    int y;
};

std::ostream& operator<<(std::ostream& stream, const Cell& cell)
{
    return stream << "(" << cell.x << ":" << cell.y << ")";
}

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

template <class T>
std::string text(const T& value)
{
    using ut::operator<<;
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

const char* const stampPattern = "\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\| ";

} // namespace

TEST(LogChannel, WritesEachValueToItsOwnChannelsSinks)
{
    test::LogCapture info(test::LogCapture::info);
    test::LogCapture error(test::LogCapture::error);
    ut::out << "count " << 5 << ' ' << 2.5 << std::endl;
    ut::err << std::string("bad") << 7u << ' ' << boost::filesystem::path("a\"b&c") << std::endl;
    EXPECT_EQ(info.text(), "count 5 2.5\n");
    // Paths appear quoted, with '&' before every quote and ampersand inside.
    EXPECT_EQ(error.text(), "bad7 \"a&\"b&&c\"\n");
}

TEST(LogChannel, RemovedSinkReceivesNothingAndSinksAreKeptOnce)
{
    std::ostringstream stream;
    ut::LogSinks::instance().addInfoSink(&stream);
    ut::LogSinks::instance().addInfoSink(&stream);
    ut::out << "once";
    ut::LogSinks::instance().removeInfoSink(&stream);
    ut::LogSinks::instance().removeInfoSink(&stream);
    ut::out << "gone" << std::endl;
    EXPECT_EQ(stream.str(), "once");
}

TEST(LogChannel, NullTextWritesNothingAndLeavesStreamsUsable)
{
    test::LogCapture error(test::LogCapture::error);
    const char* missing = nullptr;
    ut::err << missing << "after" << std::endl;
    EXPECT_EQ(error.text(), "after\n");
    EXPECT_TRUE(error.stream.good());
    EXPECT_TRUE(std::cerr.good());
}

TEST(LogChannel, ThrowingSinkReleasesTheChannel)
{
    struct FailingBuffer : std::streambuf
    {
        int_type overflow(int_type) override { throw std::runtime_error("sink broke"); }
    } failing;
    std::ostream failingStream(&failing);
    failingStream.exceptions(std::ios::badbit);
    ut::LogSinks::instance().addInfoSink(&failingStream);
    EXPECT_THROW(ut::out << "x", std::runtime_error);
    ut::LogSinks::instance().removeInfoSink(&failingStream);
    test::LogCapture info(test::LogCapture::info);
    ut::out << "still works";
    EXPECT_EQ(info.text(), "still works");
}

TEST(TraceType, NamesAndNumbersConvertBothWays)
{
    const std::vector<std::string> names = Log::traceTypeNames();
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "network");
    EXPECT_EQ(names[3], "io");
    EXPECT_EQ(names.back(), "gl");
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(Log::traceTypeName(static_cast<TraceType>(i)), names[i]);
        EXPECT_EQ(static_cast<int>(Log::traceTypeFromName(names[i])), i);
    }
    EXPECT_EQ(Log::traceTypeFromName(" io\t"), TraceType::io);
}

TEST(TraceType, UnknownNamesAndNumbersThrowWithTheirText)
{
    struct Case
    {
        std::string name;
        std::string message;
    };
    const Case cases[] = {{"Network", "unknown trace type: Network"},
                          {" all", "unknown trace type: all"},
                          {"", "unknown trace type: "}};
    for (const auto& c : cases)
    {
        try
        {
            Log::traceTypeFromName(c.name);
            ADD_FAILURE() << c.name;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    try
    {
        Log::traceTypeName(static_cast<TraceType>(15));
        ADD_FAILURE();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "unknown trace type: 15");
    }
}

// Trace switches are process-wide and only ever turned on, so these tests
// change them in child processes and report through the exit code.
TEST(TraceTypeDeathTest, EnablingListedTypesAndTheirListing)
{
    struct Case
    {
        std::vector<std::string> values;
        const char* listing; // null: the call throws and changes nothing
    };
    const Case cases[] = {
        {{}, "Enabled Traces: \n"},
        {{"network", " io "}, "Enabled Traces: network io \n"},
        {{"all", "bogus"},
         "Enabled Traces: network scripting threading io database input error warning exception user game system "
         "debug sound gl \n"},
        {{"io", "bogus", "all"}, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EXIT(
            {
                Log& log = Log::instance();
                bool threw = false;
                try
                {
                    log.enableTraces(c.values);
                }
                catch (const std::runtime_error&)
                {
                    threw = true;
                }
                std::ostringstream listing;
                log.printEnabledTraces(listing);
                const bool ok = c.listing ? !threw && listing.str() == c.listing
                                          : threw && listing.str() == "Enabled Traces: \n" &&
                                                !log.isTraceEnabled(TraceType::io);
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.listing ? c.listing : "throws");
    }
}

TEST(Log, SwitchedOffTraceDiscardsWithoutFailing)
{
    std::ostream& gl = Log::instance().trace(TraceType::gl);
    ASSERT_FALSE(Log::instance().isTraceEnabled(TraceType::gl));
    EXPECT_NE(&gl, &Log::instance().fileStream());
    EXPECT_NO_THROW(gl << "nothing " << 42 << std::endl);
}

TEST(LogStep, NestedStepsCloseTheOpenLineAndRepeatTheOuterText)
{
    test::LogCapture info(test::LogCapture::info);
    {
        ut::LogStep outer("Init A", " ok");
        {
            ut::LogStep inner("Init B", " done");
        }
    }
    {
        ut::LogStep single("Init C", " ok");
    }
    EXPECT_EQ(info.text(), "Init A...Init B... done\nInit A ok\nInit C... ok\n");
}

TEST(BracketNotation, SequencesAndPairs)
{
    EXPECT_EQ(text(std::vector<Cell>{}), "[]");
    EXPECT_EQ(text(std::vector<Cell>{{1, 2}, {3, 4}}), "[(1:2), (3:4)]");
    EXPECT_EQ(text(std::make_pair(5, std::string("x"))), "<5, x>");
    EXPECT_EQ(text(std::map<int, std::string>{{1, "a"}, {2, "b"}}), "[<1, a>, <2, b>]");
    EXPECT_EQ(text(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]");
}

TEST(BracketNotation, ReachesTheChannels)
{
    test::LogCapture info(test::LogCapture::info);
    ut::out << std::vector<std::pair<int, int>>{{1, 2}} << std::endl;
    EXPECT_EQ(info.text(), "[<1, 2>]\n");
}

// Log::initialize is once per process: each scenario runs in a child.
TEST(LogFileDeathTest, FileStartsWithMainThreadLineAndStampsEveryLineOnce)
{
    test::TempFolder folder;
    const std::string path = folder.file("serverlog test.txt");
    EXPECT_EXIT(
        {
            Log& log = Log::instance();
            ut::out << "before" << std::endl;
            log.initialize(boost::filesystem::path(path));
            ut::out << "one " << 1 << std::endl;
            ut::err << "two\nthree" << std::endl;
            log.fileStream() << "file only" << std::endl;
            log.finalize();
            ut::out << "after" << std::endl;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string content = readAll(path);
    const std::string stamp = stampPattern;
    const std::regex expected("^" + stamp + "Main Thread ID: \\d+\n" + stamp + "one 1\n" + stamp + "two\n" + stamp +
                              "three\n" + stamp + "file only$");
    EXPECT_TRUE(std::regex_match(content, expected)) << content;
}

TEST(LogFileDeathTest, RedirectedStandardOutputReachesTheFileOnce)
{
    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    EXPECT_EXIT(
        {
            Log& log = Log::instance();
            log.initialize(boost::filesystem::path(path));
            log.redirectStdoutToLog();
            ut::out << "hello" << std::endl;
            std::cout << "plain" << std::endl;
            log.finalize();
            std::exit(log.infoToFileDisabled() && !log.errorToFileDisabled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const std::string content = readAll(path);
    EXPECT_EQ(test::countOf(content, "hello"), 1) << content;
    EXPECT_TRUE(std::regex_search(content, std::regex(std::string(stampPattern) + "plain$"))) << content;
}

TEST(LogFileDeathTest, UnopenableFileEndsTheProgramWithCodeOne)
{
    test::TempFolder folder;
    const std::string path = folder.file("missing/log.txt");
    EXPECT_EXIT(Log::instance().initialize(boost::filesystem::path(path)), testing::ExitedWithCode(1),
                "Failed to init logging in file: \".*missing/log.txt\"");
}

TEST(LogFileDeathTest, ReportsAboutTheLogsOwnLocksStayOutOfTheFile)
{
    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    EXPECT_EXIT(
        {
            Log::instance().initialize(boost::filesystem::path(path));
            std::mutex mutex;
            std::lock_guard held(mutex);
            try
            {
                ut::TimedLockGuard guard(mutex, std::string("inner"), std::string("fileMutex"),
                                         ut::LockTiming{100, 0.01f, 0.02f}, ut::LockReports::consoleOnly);
            }
            catch (const std::runtime_error&)
            {
            }
            ut::err << "afterwards" << std::endl;
            Log::instance().finalize();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "failed to acquire inner, fileMutex");
    const std::string content = readAll(path);
    EXPECT_EQ(content.find("failed to acquire"), std::string::npos) << content;
    EXPECT_EQ(content.find("Crash report"), std::string::npos) << content;
    EXPECT_NE(content.find("afterwards"), std::string::npos) << content;
}

TEST(LogChannel, ValuesOfConcurrentWritersArriveWhole)
{
    test::LogCapture info(test::LogCapture::info);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
    {
        writers.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                ut::out << "<" + std::to_string(t) + ":" + std::to_string(i) + ">";
        });
    }
    for (auto& writer : writers)
        writer.join();
    const std::string text = info.text();
    EXPECT_EQ(text.size(), 4u * 10 * 5 + 4u * 90 * 6);
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(text.find("<" + std::to_string(t) + ":99>"), std::string::npos);
}

TEST(LogFileDeathTest, ALineWrittenRightBeforeAKillIsInTheFile)
{
    test::TempFolder folder;
    const std::string path = folder.file("log.txt");
    EXPECT_EXIT(
        {
            Log::instance().initialize(boost::filesystem::path(path));
            ut::out << "last words" << std::endl;
            std::raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(std::regex_search(readAll(path), std::regex(std::string(stampPattern) + "last words$")));
}
