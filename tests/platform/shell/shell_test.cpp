#include "platform/shell/shell.h"

#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Puts a stand-in "xdg-open" that writes its argument count and arguments to a
// pipe into an otherwise empty PATH, runs the opener and reads what it got.
[[noreturn]] void openThroughStandIn(const std::string& target)
{
    test::TempFolder folder;
    std::string fifo = folder.file("arguments");
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        std::_Exit(10);
    std::string script = folder.file("xdg-open");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << fifo << "'\n";
    ::chmod(script.c_str(), 0700);
    ::setenv("PATH", folder.path().c_str(), 1);

    pid_t child = -1;
    int result = platform::openWithDesktop(target, child);
    if (result != 0)
        std::_Exit(11);
    std::ifstream pipe(fifo);
    std::string received((std::istreambuf_iterator<char>(pipe)), std::istreambuf_iterator<char>());
    platform::reapChild(child);
    if (received != "1\n" + target + "\n")
        std::_Exit(12);
    std::_Exit(0);
}

[[noreturn]] void openWithoutOpener()
{
    test::TempFolder folder;
    ::setenv("PATH", folder.path().c_str(), 1);
    pid_t child = -1;
    std::_Exit(platform::openWithDesktop("file:///tmp", child) == ENOENT ? 0 : 1);
}

std::string clipboardStandIn()
{
    return "copied text";
}

} // namespace

TEST(OpenWithDesktop, PassesTheTargetAsOneArgumentWithoutAShell)
{
    for (const char* target : {"https://example.org/a b?c=1&d=2", "file; touch pwned $(id) `id`", "/tmp/a folder"})
        EXPECT_EXIT(openThroughStandIn(target), testing::ExitedWithCode(0), "") << target;
}

TEST(OpenWithDesktop, RefusesEmptyTargetsAndOptions)
{
    pid_t child = 123;
    EXPECT_EQ(platform::openWithDesktop("", child), EINVAL);
    EXPECT_EQ(platform::openWithDesktop("-x", child), EINVAL);
    EXPECT_EQ(platform::openWithDesktop("--help", child), EINVAL);
    EXPECT_EQ(child, -1);
}

TEST(OpenWithDesktop, ReportsAMissingOpener)
{
    EXPECT_EXIT(openWithoutOpener(), testing::ExitedWithCode(0), "");
}

TEST(EnvironmentVariable, SetsTheVariableAndRefusesBadNames)
{
    EXPECT_EQ(platform::setEnvironmentVariable("QUELSAR_SHELL_TEST", "value one"), 0);
    EXPECT_STREQ(std::getenv("QUELSAR_SHELL_TEST"), "value one");
    EXPECT_EQ(platform::setEnvironmentVariable("A=B", "x"), EINVAL);
    EXPECT_EQ(platform::setEnvironmentVariable("", "x"), EINVAL);
    ::unsetenv("QUELSAR_SHELL_TEST");
}

TEST(Clipboard, IsEmptyUntilAReaderIsInstalled)
{
    auto previous = platform::setClipboardReader(nullptr);
    EXPECT_EQ(platform::clipboardText(), "");
    platform::setClipboardReader(&clipboardStandIn);
    EXPECT_EQ(platform::clipboardText(), "copied text");
    platform::setClipboardReader(previous);
}
