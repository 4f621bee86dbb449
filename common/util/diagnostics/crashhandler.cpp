#include "common/util/diagnostics/crashhandler.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/messagebox.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/strings.h"
#include "platform/console/console.h"
#include "platform/crash/crash.h"
#include "platform/stacktrace/stacktrace.h"

#include <boost/filesystem/path.hpp>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

namespace ut
{

namespace
{

std::atomic<bool> entered{false};

// Long enough for a report's four network steps; a handler stuck on a lock or
// the network still ends.
constexpr unsigned crashHandlingSeconds = 60;

// A fixed line straight to standard output and the log file's descriptor: no
// lock, no allocation. In the log it starts on a line of its own (the log's
// last line end is still pending there).
void writeFixedLine(const char* line)
{
    platform::writeAll(STDOUT_FILENO, line);
    platform::writeAll(STDOUT_FILENO, "\n");
    const int log = Log::instance().fileDescriptor();
    if (log >= 0)
    {
        platform::writeAll(log, "\n");
        platform::writeAll(log, line);
    }
}

void flushLog()
{
    std::cout.flush();
    Log::instance().fileStream().flush();
}

} // namespace

void installCrashHandler()
{
    const std::uintptr_t previous = platform::crash::install(&crashFilter);
    std::cout << "Installed exception handler: " << static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&crashFilter))
              << std::endl
              << "Previous: " << static_cast<std::uint64_t>(previous) << std::endl;
}

std::string crashText(const platform::crash::Fault& fault)
{
    const char* name = platform::crash::exceptionName(fault);
    return std::string("Error: ") + (name ? name : "Unrecognized exception") + "\n";
}

std::vector<std::string> resolveAddresses(const std::string&, const std::vector<std::uint64_t>& addresses)
{
    return std::vector<std::string>(addresses.size());
}

void crashFilter(const platform::crash::Fault& fault)
{
    alarm(crashHandlingSeconds);
    writeFixedLine("Entered exception handler");
    if (entered.exchange(true))
    {
        writeFixedLine("Entered exception handler a second time!");
        _exit(1);
    }
    dbgi::enterCrashPath();

    const std::string text = crashText(fault);
    platform::writeToStandardError(text);

    std::ostringstream thread;
    thread << "Thread " << std::this_thread::get_id();
    std::cerr << thread.str() << std::endl;
    std::ostream& log = Log::instance().fileStream();
    log << thread.str() << " " << text << std::flush;

    if (!dbgi::getDebugInfo().empty())
        dbgi::registerInfo("Current GL Function", dbgi::getDebugInfo());
    dbgi::writeInfo(std::cout);
    dbgi::writeInfo(log);

    const char* name = platform::crash::exceptionName(fault);
    if (name && std::strcmp(name, "EXCEPTION_STACK_OVERFLOW") == 0)
    {
        // The stack is exhausted: no walk and no report, only the faulting address.
        std::vector<std::uint64_t> addresses;
        if (fault.context)
            addresses.push_back(platform::stacktrace::instructionAddress(*fault.context));
        log << resolveAddresses(getExecutablePath().string(), addresses) << std::endl;
    }
    else
    {
        StackTrace trace = fault.context ? StackTrace(*fault.context) : StackTrace();
        ut::err << trace << std::endl;
        trace.message = trim(text);
        trace.send({});
    }

    if (!dbgi::getDebugInfo().empty())
        showErrorBoxAndContinue("Crash in Video Driver detected. Try updating your video driver.\n"
                                "If this problem persists, contact your video driver or GPU manufacturer.");
    flushLog();
    platform::crash::endWithSignal(fault.signal);
}

} // namespace ut
