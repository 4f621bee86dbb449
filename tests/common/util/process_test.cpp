#include "common/util/process.h"

#include "common/util/thread.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const std::string childProgram = test::testProgram("childprocess");

std::vector<std::string> readAll(ut::Process& process)
{
    std::vector<std::string> lines;
    std::string line;
    while (process.readLine(line))
        lines.push_back(line);
    return lines;
}

pid_t readPid(ut::Process& process)
{
    std::string line;
    EXPECT_TRUE(process.readLine(line));
    return static_cast<pid_t>(std::stol(line));
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the
// process is gone.
char processState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    const size_t close = text.rfind(')');
    return close + 2 < text.size() ? text[close + 2] : 0;
}

bool goneWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (processState(pid) != 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(ProcessCommandLine, QuotesArgumentsWithSpacesAndEndsWithASpace)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{"a", "b c", "d"}, "\"/games/server\" a \"b c\" d "},
        {{"x\"y"}, "\"/games/server\" x\"y "},
        {{}, "\"/games/server\" "},
        {{"--password=secret", "-serverPassword", "two words", "--port", "27000"},
         "\"/games/server\" --password=*** -serverPassword *** --port 27000 "},
        {{"--admin-PASSWORD", "x", "password"}, "\"/games/server\" --admin-PASSWORD *** password "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ut::Process::commandLine("/games/server", c.arguments), c.expected);
    EXPECT_EQ(ut::Process::commandLine("/a&b\"c", {}), "\"/a&&b&\"c\" ");
}

TEST(Process, ArgumentsReachTheChildWithoutAShell)
{
    const std::vector<std::string> arguments = {"a b", "x\"y", "$HOME", "; exit 5", "", "&", "*"};
    std::vector<std::string> all = {"--args"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ut::Process process(true);
    ASSERT_EQ(process.start(childProgram, all, true), 0);
    EXPECT_EQ(readAll(process), arguments);
    EXPECT_TRUE(process.waitFor(30));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(Process, ReadsLinesAndDropsAnUnterminatedLastOne)
{
    ut::Process process(true);
    ASSERT_EQ(process.start(childProgram, {"--print", "x\r\n\ny"}, true), 0);
    std::string line;
    ASSERT_TRUE(process.readLine(line));
    EXPECT_EQ(line, "x");
    ASSERT_TRUE(process.readLine(line));
    EXPECT_EQ(line, "");
    line = "kept";
    EXPECT_FALSE(process.readLine(line));
    EXPECT_EQ(line, "kept");
}

TEST(Process, ReportsTheExitCodeOnceTheChildHasEnded)
{
    ut::Process process(true);
    ASSERT_EQ(process.start(childProgram, {"--echo", "--exit", "3"}, true), 0);
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.exitCode(), -1);
    EXPECT_FALSE(process.waitFor(0));
    EXPECT_FALSE(process.waitFor(0.0015));

    ASSERT_TRUE(process.closeInput());
    EXPECT_FALSE(process.closeInput());
    EXPECT_TRUE(process.waitFor(30));
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.waitFor(0));
    EXPECT_FALSE(process.terminate());
    EXPECT_FALSE(process.kill());
}

TEST(Process, SignalsGiveTheirExitCodes)
{
    struct Case
    {
        const char* what;
        std::function<bool(ut::Process&, pid_t)> end;
        int expected;
    };
    const Case cases[] = {
        {"terminate", [](ut::Process& p, pid_t) { return p.terminate(); }, 0},
        {"kill", [](ut::Process& p, pid_t) { return p.kill(); }, 1},
        {"SIGUSR1 from elsewhere", [](ut::Process&, pid_t pid) { return ::kill(pid, SIGUSR1) == 0; }, 128 + SIGUSR1},
        {"SIGKILL from elsewhere", [](ut::Process&, pid_t pid) { return ::kill(pid, SIGKILL) == 0; }, 128 + SIGKILL},
    };
    for (const Case& c : cases)
    {
        ut::Process process(true);
        ASSERT_EQ(process.start(childProgram, {"--print-pid", "--echo"}, true), 0) << c.what;
        const pid_t pid = readPid(process);
        ASSERT_TRUE(c.end(process, pid)) << c.what;
        EXPECT_TRUE(process.waitFor(30)) << c.what;
        EXPECT_EQ(process.exitCode(), c.expected) << c.what;
    }
}

TEST(Process, WritesEverythingToTheChildsInput)
{
    ut::Process echo(true);
    ASSERT_EQ(echo.start(childProgram, {"--echo"}, true), 0);
    ASSERT_TRUE(echo.write("hello\nworld\n"));
    echo.closeInput();
    EXPECT_EQ(readAll(echo), (std::vector<std::string>{"hello", "world"}));
    EXPECT_FALSE(echo.write("late"));

    // Far more than a pipe holds: the write has to go on after partial writes.
    ut::Process counter(true);
    ASSERT_EQ(counter.start(childProgram, {"--count"}, true), 0);
    ASSERT_TRUE(counter.write(std::string(1 << 20, 'z')));
    counter.closeInput();
    EXPECT_EQ(readAll(counter), std::vector<std::string>{std::to_string(1 << 20)});
}

TEST(Process, StartsInTheWorkingDirectoryAndFindsRelativeProgramsThere)
{
    test::TempFolder folder;
    ut::Process inFolder(true);
    inFolder.workingDirectory = folder.path();
    ASSERT_EQ(inFolder.start(childProgram, {"--cwd"}, true), 0);
    EXPECT_EQ(readAll(inFolder), std::vector<std::string>{std::filesystem::canonical(folder.path()).string()});

    const std::filesystem::path program(childProgram);
    ut::Process relative(true);
    relative.workingDirectory = program.parent_path().string();
    ASSERT_EQ(relative.start(program.filename().string(), {"--cwd"}, true), 0);
    EXPECT_EQ(readAll(relative), std::vector<std::string>{std::filesystem::canonical(program.parent_path()).string()});
}

TEST(Process, ChildGetsOnlyTheStandardStreamsAndDefaultSignals)
{
    // A descriptor the test leaves inheritable on purpose.
    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 3);
    ut::Process process(true);
    ASSERT_EQ(process.start(childProgram, {"--fds", "--sigpipe"}, true), 0);
    std::vector<std::string> lines = readAll(process);
    ::close(open);
    ASSERT_FALSE(lines.empty());
    // Test programs ignore SIGPIPE; the child must not inherit that.
    EXPECT_EQ(lines.back(), "default");
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(Process, FailedStartReportsOneAndLeavesNoChild)
{
    test::LogCapture info(test::LogCapture::info);
    ut::Process process(true);
    EXPECT_EQ(process.start("/nonexistent/program", {"a"}, true), 1);
    EXPECT_EQ(info.text(), "error creating process \"/nonexistent/program\" args: '\"/nonexistent/program\" a ': "
                           "No such file or directory\n");
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.exitCode(), -1);
    EXPECT_FALSE(process.waitFor(0));
    EXPECT_FALSE(process.terminate());
    EXPECT_FALSE(process.write("x"));
    std::string line;
    EXPECT_FALSE(process.readLine(line));

    ut::Process never(true);
    EXPECT_FALSE(never.isRunning());
    EXPECT_EQ(never.exitCode(), -1);
}

TEST(ProcessDeathTest, PipeThatCannotBeCreatedStartsNoChild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Leave room for exactly one pipe: the second cannot be made.
            std::vector<int> filler;
            for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
                filler.push_back(fd);
            ::close(filler.back());
            filler.pop_back();
            ::close(filler.back());
            filler.pop_back();
            ut::Process process(true);
            const int result = process.start(childProgram, {}, true);
            for (int fd : filler)
                ::close(fd);
            const bool noChild = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
            std::_Exit(result == 1 && noChild && !process.isRunning() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Unable to create pipe\\.");
}

TEST(Process, WaitingOnTwoThreadsCollectsTheStatusOnce)
{
    ut::Process process(true);
    ASSERT_EQ(process.start(childProgram, {"--echo", "--exit", "4"}, true), 0);
    bool ended = false;
    ut::Thread waiter("Process Waiter", [&] { ended = process.waitFor(30); });
    EXPECT_TRUE(process.isRunning());
    process.closeInput();
    while (process.isRunning())
        std::this_thread::yield();
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(process.exitCode(), 4);
}

TEST(Process, DroppedRecordEndsItsChildWhenAsked)
{
    pid_t pid;
    {
        ut::Process process(true);
        ASSERT_EQ(process.start(childProgram, {"--print-pid", "--echo"}, true), 0);
        pid = readPid(process);
    }
    EXPECT_EQ(processState(pid), 0);
}

TEST(Process, DroppedRecordKillsAChildThatIgnoresTermination)
{
    pid_t pid;
    const auto before = std::chrono::steady_clock::now();
    {
        ut::Process process(true);
        ASSERT_EQ(process.start(childProgram, {"--ignore-term", "--print-pid", "--sleep", "600000"}, true), 0);
        pid = readPid(process);
    }
    EXPECT_EQ(processState(pid), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
}

TEST(Process, DroppedRecordLeavesItsChildRunningAndReapsItLater)
{
    pid_t pid;
    {
        ut::Process process(false);
        ASSERT_EQ(process.start(childProgram, {"--print-pid", "--sleep", "600000"}, true), 0);
        pid = readPid(process);
    }
    const char state = processState(pid);
    EXPECT_NE(state, 0);
    EXPECT_NE(state, 'Z');
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Without a reaper it would stay a zombie for good.
    EXPECT_TRUE(goneWithin(pid, std::chrono::seconds(30)));
}
