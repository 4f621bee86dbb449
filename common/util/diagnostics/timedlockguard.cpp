#include "common/util/diagnostics/timedlockguard.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/timer.h"

#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ut::detail
{

namespace
{

// The precise clock is monotonic: a wall-clock step during a wait must not look
// like a deadlock.
double waitClock()
{
    return ut::preciseTime();
}

std::string secondsText(double seconds)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << seconds;
    return text.str();
}

} // namespace

std::string locationText(const LockSite& site, const char* name)
{
    std::string text = site.function;
    text += ": ";
    text += std::to_string(site.line);
    text += ", ";
    text += name;
    return text;
}

LockWait::LockWait(const LockTiming& timing, LockReports reports)
    : giveUpAfter(timing.giveUpAfter), reportInterval(timing.reportInterval), reports(reports), start(waitClock()),
      lastReport(start)
{
}

bool LockWait::reportDue()
{
    return waitClock() - lastReport > reportInterval;
}

void LockWait::report(const std::string& location, const std::string& holder)
{
    const double elapsed = waitClock() - start;
    StackTrace trace;
    trace.subtype = "Deadlock";

    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::this_thread::get_id() << " failed to acquire " << location << " [locked at " << holder << "] after "
         << elapsed << " seconds\n"
         << trace;
    const std::string report = text.str();

    std::optional<ConsoleOnlyScope> consoleOnly;
    if (reports == LockReports::consoleOnly)
        consoleOnly.emplace();

    ut::err << report << std::endl;
    ut::dbgi::ringStream << report << std::endl;

    if (elapsed > giveUpAfter)
    {
        ut::err << "Deadlock of at least " << secondsText(elapsed) << " seconds detected, sending stack trace"
                << std::endl;
        trace.message = "Deadlock of at least " + std::to_string(static_cast<int>(elapsed)) + " seconds detected!";
        trace.send({});
        throw std::runtime_error(report);
    }
    lastReport = waitClock();
}

} // namespace ut::detail
