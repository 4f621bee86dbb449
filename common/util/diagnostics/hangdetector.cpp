#include "common/util/diagnostics/hangdetector.h"

#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/diagnostics/system.h"
#include "common/util/thread.h"
#include "common/util/work/format.h"

namespace ut
{

HangDetector::HangDetector(float threshold) : threshold(threshold)
{
}

HangDetector::~HangDetector()
{
    stopRequested = true;
    if (thread)
    {
        thread->join();
        thread.reset();
    }
}

void HangDetector::reset()
{
    if (!thread)
        initializeThread();
    elapsed = 0;
    reported = false;
}

void HangDetector::initializeThread()
{
    thread = std::make_shared<Thread>("HangDetector", &HangDetector::watch, this);
}

void HangDetector::watch()
{
    while (!stopRequested)
    {
        ut::sleep(1);
        elapsed = elapsed + 0.001;
        if (elapsed > threshold && !reported)
            report();
    }
}

void HangDetector::report()
{
    ut::err << "Hang of at least " << static_cast<double>(threshold) << " seconds detected";
    StackTrace trace;
    trace.message = ut::format("Hang of at least %i seconds detected!", static_cast<int>(threshold));
    trace.subtype = "Hang";
    ut::err << ", sending stack trace\n" << std::flush;
    trace.send({});
    elapsed = 0;
    reported = true;
}

} // namespace ut
