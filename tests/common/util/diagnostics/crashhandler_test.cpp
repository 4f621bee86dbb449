#include "common/util/diagnostics/crashhandler.h"

#include "common/util/process.h"
#include "platform/crash/crash.h"
#include "tests/common/util/reportstub.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace
{

struct Crash
{
    int exitCode = -1;
    std::string output;
    std::string log;
};

// Runs the crasher in the mode and collects its output (standard output and
// error together) and its log file.
Crash runCrasher(const std::string& mode, const std::vector<std::string>& more = {})
{
    test::TempFolder folder;
    const std::string logPath = folder.file("crashlog.txt");
    std::vector<std::string> arguments{mode, logPath};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ut::Process process(true);
    Crash crash;
    if (process.start(test::testProgram("crasher"), arguments, true) != 0)
    {
        ADD_FAILURE() << "crasher did not start";
        return crash;
    }
    std::string line;
    while (process.readLine(line))
        crash.output += line + "\n";
    EXPECT_TRUE(process.waitFor(60));
    crash.exitCode = process.exitCode();
    std::ifstream file(logPath);
    std::stringstream content;
    content << file.rdbuf();
    crash.log = content.str();
    return crash;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The text of the first frame line of the trace ("#1: ...").
std::string firstFrame(const std::string& text)
{
    const auto start = text.find("#1: ");
    return start == std::string::npos ? std::string() : text.substr(start, text.find('\n', start) - start);
}

} // namespace

TEST(CrashHandler, FaultsAreLoggedWithTheirTextsAndTheFaultingFunctionFirst)
{
    struct Case
    {
        const char* mode;
        int signal;
        const char* text;
        const char* function;
    };
    const Case cases[] = {
        {"null-write", SIGSEGV, "Error: EXCEPTION_ACCESS_VIOLATION", "writeThroughNull"},
        {"divide", SIGFPE, "Error: EXCEPTION_INT_DIVIDE_BY_ZERO", "divideByZero"},
        {"illegal", SIGILL, "Error: EXCEPTION_ILLEGAL_INSTRUCTION", nullptr},
        {"abort", SIGABRT, "Error: Unrecognized exception", nullptr},
        {"thread", SIGSEGV, "Error: EXCEPTION_ACCESS_VIOLATION", "writeThroughNull"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const Crash crash = runCrasher(c.mode);
        EXPECT_EQ(crash.exitCode, 128 + c.signal);
        for (const std::string& part :
             {std::string("Installed exception handler: "), std::string("\nPrevious: 0\n"),
              std::string("Entered exception handler\n"), std::string(c.text) + "\n", std::string("\nThread "),
              std::string("Crasher Mode: ") + c.mode + "\n", std::string("=== STACKTRACE ==="),
              std::string("Crash report sending is disabled.\n")})
            EXPECT_TRUE(has(crash.output, part)) << part << "\n" << crash.output;
        for (const std::string& part :
             {std::string("\nEntered exception handler\n"), std::string(" ") + c.text + "\n",
              std::string("| Crasher Mode: ") + c.mode + "\n", std::string("| === STACKTRACE ===")})
            EXPECT_TRUE(has(crash.log, part)) << part << "\n" << crash.log;
        EXPECT_FALSE(has(crash.output, "second time"));
        if (c.function)
        {
            EXPECT_TRUE(has(firstFrame(crash.log), c.function)) << crash.log;
        }
    }
}

TEST(CrashHandler, StackOverflowIsNamedWithoutWalkOrReport)
{
    const Crash crash = runCrasher("stack-overflow");
    EXPECT_EQ(crash.exitCode, 128 + SIGSEGV);
    EXPECT_TRUE(has(crash.output, "Entered exception handler\n")) << crash.output;
    EXPECT_TRUE(has(crash.output, "Error: EXCEPTION_STACK_OVERFLOW\n")) << crash.output;
    EXPECT_TRUE(has(crash.log, "| []")) << crash.log;
    EXPECT_FALSE(has(crash.log, "STACKTRACE"));
    EXPECT_FALSE(has(crash.output, "Crash report"));
}

TEST(CrashHandler, CrashDuringAGraphicsCallNamesTheCallAndWarnsAboutTheDriver)
{
    const Crash crash = runCrasher("gl");
    EXPECT_EQ(crash.exitCode, 128 + SIGSEGV);
    EXPECT_TRUE(has(crash.output, "Current GL Function: glPolygonOffset(-1, -2)\n")) << crash.output;
    EXPECT_TRUE(has(crash.log, "| Current GL Function: glPolygonOffset(-1, -2)\n")) << crash.log;
    const std::string first = "Crash in Video Driver detected. Try updating your video driver.";
    const std::string second = "If this problem persists, contact your video driver or GPU manufacturer.";
    EXPECT_TRUE(has(crash.output, "Error: " + first + "\n" + second + "\n")) << crash.output;
    EXPECT_TRUE(has(crash.log, "| " + first + "\n")) << crash.log;
    EXPECT_TRUE(has(crash.log, "| " + second)) << crash.log;
}

TEST(CrashHandler, FaultInsideTheHandlerEndsTheProcessWithStatusOne)
{
    const Crash crash = runCrasher("twice");
    EXPECT_EQ(crash.exitCode, 1);
    EXPECT_EQ(test::countOf(crash.output, "Entered exception handler\n"), 2) << crash.output;
    EXPECT_TRUE(has(crash.output, "Entered exception handler\nEntered exception handler a second time!\n"))
        << crash.output;
    EXPECT_TRUE(has(crash.log, "\nEntered exception handler a second time!")) << crash.log;
}

TEST(CrashHandler, CrashIsReportedToTheReportService)
{
    test::ReportStub stub;
    const Crash crash = runCrasher("null-write", {std::to_string(stub.port)});
    EXPECT_EQ(crash.exitCode, 128 + SIGSEGV);
    ASSERT_TRUE(stub.waitForRequests(1));
    const std::string request = stub.received()[0];
    EXPECT_TRUE(has(request, "&message=Error%3A%20EXCEPTION%5FACCESS%5FVIOLATION&type=Crash&")) << request;
    EXPECT_TRUE(has(request, "writeThroughNull")) << request;
    EXPECT_TRUE(has(request, "&subtype=&")) << request;
    EXPECT_TRUE(has(crash.output, "Sending crash report ... \nCrash report sent successfully!\n")) << crash.output;
    EXPECT_TRUE(has(crash.log, "| Crash report sent successfully!")) << crash.log;
}

TEST(CrashHandler, ResolvingAddressesGivesOneEmptyNameEach)
{
    EXPECT_EQ(ut::resolveAddresses("program", {1, 2}), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(ut::resolveAddresses("program", {}).empty());
}

TEST(CrashHandler, CrashTextNamesTheFault)
{
    platform::crash::Fault fault;
    fault.signal = SIGFPE;
    fault.code = FPE_FLTDIV;
    EXPECT_EQ(ut::crashText(fault), "Error: EXCEPTION_FLT_DIVIDE_BY_ZERO\n");
    fault.signal = SIGUSR1;
    EXPECT_EQ(ut::crashText(fault), "Error: Unrecognized exception\n");
}
