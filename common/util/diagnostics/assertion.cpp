#include "common/util/diagnostics/assertion.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <mutex>
#include <set>

namespace
{

// The texts reported so far; never cleared. Created on first use and never
// destroyed, so assertions in static destructors still work.
struct ReportedTexts
{
    std::mutex mutex;
    std::set<std::string> texts;
};

ReportedTexts& reportedTexts()
{
    static ReportedTexts* instance = new ReportedTexts();
    return *instance;
}

// True for the first caller with the text: the test and the insertion are one
// step, so two threads never both send the same new text.
bool firstTime(const std::string& text)
{
    ReportedTexts& reported = reportedTexts();
    UT_TIMED_LOCK(lock, reported.mutex);
    return reported.texts.insert(text).second;
}

} // namespace

void reportAssertion(const std::string& text)
{
    ut::err << text << std::endl;
    ut::dbgi::ringStream << text << std::endl;
    if (!firstTime(text))
        return;
    ut::StackTrace trace;
    trace.message = text;
    trace.subtype = "Assertion";
    ut::err << trace << std::endl;
    trace.send({});
}
