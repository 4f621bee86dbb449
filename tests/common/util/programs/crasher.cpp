// A program that installs the crash handler, opens a log file and crashes in
// the named way, for the crash handler's tests:
//   crasher MODE LOGFILE [PORT]
// MODE: null-write, divide, stack-overflow, illegal, abort, gl (a null write
// during a graphics call), thread (a null write on another thread), twice (a
// fault inside the handler). With PORT, reports go to 127.0.0.1:PORT.
#include "common/util/diagnostics/crashhandler.h"
#include "common/util/diagnostics/crashreport.h"
#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"

#include <boost/filesystem/path.hpp>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <thread>

volatile int zero = 0;
int* volatile nowhere = nullptr;

// Outside any unnamed namespace: the dynamic symbol table names them in traces.
__attribute__((noinline)) void writeThroughNull()
{
    *nowhere = 1;
}

__attribute__((noinline)) int divideByZero(int value)
{
    return value / zero;
}

__attribute__((noinline)) int recurseForever(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (zero != 0)
        return frame[0];
    return recurseForever(depth + 1) + frame[0];
}

int main(int argc, char** argv)
{
    ut::installCrashHandler();
    if (argc < 3)
        return 2;
    // No core files from the intended crashes.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    const std::string mode = argv[1];
    Log::instance().initialize(boost::filesystem::path(argv[2]));
    ut::dbgi::registerInfo("Crasher Mode", mode);
    if (argc > 3)
    {
        ut::CrashReportSettings settings;
        settings.host = "127.0.0.1";
        settings.port = static_cast<std::uint16_t>(std::atoi(argv[3]));
        settings.timeout = std::chrono::seconds(5);
        ut::setCrashReportSettings(settings);
    }

    if (mode == "null-write")
        writeThroughNull();
    else if (mode == "divide")
        return divideByZero(7);
    else if (mode == "stack-overflow")
        return recurseForever(0);
    else if (mode == "illegal")
        __builtin_trap();
    else if (mode == "abort")
        std::abort();
    else if (mode == "gl")
    {
        ut::dbgi::setDebugInfo("glPolygonOffset(-1, -2)");
        writeThroughNull();
    }
    else if (mode == "thread")
        std::thread(writeThroughNull).join();
    else if (mode == "twice")
    {
        // Reading this text faults again inside the handler.
        ut::dbgi::setDebugInfo(reinterpret_cast<const char*>(16));
        writeThroughNull();
    }
    return 3;
}
