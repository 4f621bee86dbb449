#include "common/util/diagnostics/systeminfo.h"

#include "platform/sysinfo/sysinfo.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

[[noreturn]] void runCommandWithoutFreeDescriptors()
{
    rlimit limit{3, 3};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        std::_Exit(2);
    std::_Exit(ut::executeCommand("echo hello") == "ERROR" ? 0 : 1);
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

TEST(SystemInfo, DescribesTheProcessorWithItsHardwareThreads)
{
    std::string name = ut::getCpuName();
    EXPECT_FALSE(name.empty());
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(ut::getCpuDescription(), name + " " + std::to_string(threads) + " Cores");
}

TEST(SystemInfo, NamesTheOperatingSystem)
{
    std::string expected = platform::osName();
    EXPECT_EQ(ut::getWindowsVersion(), expected.empty() ? "Unknown Linux Version" : expected);
}

TEST(SystemInfo, ReportsMemoryFigures)
{
    EXPECT_GT(ut::getInstalledMemory(), 0u);
    EXPECT_TRUE(allDigits(ut::getInstalledMemoryText())) << ut::getInstalledMemoryText();
    EXPECT_GT(ut::getUsedPhysicalMemory(), 0u);
    EXPECT_LE(ut::getUsedPhysicalMemory(), ut::getInstalledMemory() * 1024 * 2);
    EXPECT_GT(ut::getProcessMemoryUsage(), 0u);
    EXPECT_FALSE(ut::getUserName().empty());
}

TEST(SystemInfo, MachineIdIsStableAndZeroWithoutAWiredAdapter)
{
    std::uint64_t id = ut::getMachineId();
    EXPECT_EQ(ut::getMachineId(), id);
    if (platform::wiredAdapterAddress().empty())
        EXPECT_EQ(id, 0u);
    else
        EXPECT_NE(id, 0u);
}

TEST(ExecuteCommand, ReturnsTheWholeOutputJoinedFromLongLines)
{
    std::string longLine(300, 'x');
    EXPECT_EQ(ut::executeCommand("printf '" + longLine + "\\nsecond\\n'"), longLine + "\nsecond\n");
    EXPECT_EQ(ut::executeCommand("true"), "");
    EXPECT_EQ(ut::executeCommand("echo to stderr >&2"), "");
}

TEST(ExecuteCommand, RunsCommandsOnSeveralThreadsAtOnce)
{
    std::string first;
    std::string second;
    std::thread other([&] { first = ut::executeCommand("echo first"); });
    second = ut::executeCommand("echo second");
    other.join();
    EXPECT_EQ(first, "first\n");
    EXPECT_EQ(second, "second\n");
}

TEST(ExecuteCommand, GivesErrorWhenTheCommandCannotBeStarted)
{
    EXPECT_EXIT(runCommandWithoutFreeDescriptors(), testing::ExitedWithCode(0), "");
}

TEST(OpenInShell, RefusesEmptyTextsAndOptions)
{
    EXPECT_EQ(ut::openInShell(std::string()), EINVAL);
    EXPECT_EQ(ut::openInShell(std::string("--version")), EINVAL);
}

TEST(SleepMicroseconds, SleepsOnlyTheWholeMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    ut::sleepMicroseconds(1500);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1));

    start = Clock::now();
    ut::sleepMicroseconds(50);
    ut::sleepMicroseconds(999);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Clipboard, IsEmptyWithoutADisplay)
{
    EXPECT_EQ(ut::getClipboardText(), "");
}
