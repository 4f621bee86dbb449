#include "common/util/diagnostics/stacktrace.h"

#include "platform/stacktrace/stacktrace.h"
#include "common/util/diagnostics/crashreport.h"
#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/json.h"
#include "common/util/split.h"
#include "common/util/strings.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <ostream>
#include <sstream>

namespace ut
{

namespace
{

// Symbol lookups take the loader's lock and allocate: one at a time. The crash
// path only tries this lock and leaves the frames unnamed without it.
std::mutex lookupMutex;

std::vector<StackTrace::Frame> toFrames(const std::vector<std::uintptr_t>& addresses)
{
    const auto& code = platform::stacktrace::programCode();
    std::vector<StackTrace::Frame> frames;
    frames.reserve(addresses.size());
    const auto lock = dbgi::lockOrSkip(lookupMutex);
    for (const std::uintptr_t address : addresses)
    {
        StackTrace::Frame frame;
        frame.address = address;
        frame.ext = address < code.start || (code.end != 0 && address > code.end);
        if (lock.owns_lock())
            frame.function = platform::stacktrace::functionName(address);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The capture function of every native trace: its address is the traces'
// reference address, and the innermost frame of a capture lies in it.
__attribute__((noinline)) std::vector<StackTrace::Frame> captureFrames()
{
    return toFrames(platform::stacktrace::capture());
}

std::uint64_t captureAddress()
{
    return reinterpret_cast<std::uintptr_t>(&captureFrames);
}

std::atomic<StackTrace::Sender> currentSender{&detail::sendCrashReport};

} // namespace

StackTrace::StackTrace() : frames(captureFrames()), referenceAddress(captureAddress())
{
}

StackTrace::StackTrace(const ucontext_t& context) : referenceAddress(captureAddress())
{
    // The unwinder passes through the signal frame: what lies above the
    // interrupted instruction is the crash handling itself.
    std::vector<std::uintptr_t> addresses = platform::stacktrace::capture();
    const std::uintptr_t faulting = platform::stacktrace::instructionAddress(context);
    const auto found = std::find(addresses.begin(), addresses.end(), faulting);
    if (found != addresses.end())
        addresses.erase(addresses.begin(), found);
    else
        addresses = {faulting};
    frames = toFrames(addresses);
}

namespace
{
// Whole-text match, '.' matching line ends too; a regex failure counts as no match.
bool matchWhole(const std::string& text, const char* pattern, boost::smatch& groups)
{
    try
    {
        const boost::regex expression(pattern, boost::regex::perl | boost::regex::mod_s);
        return boost::regex_match(text, groups, expression);
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}
} // namespace

StackTrace StackTrace::fromScriptError(const std::string& text)
{
    StackTrace trace{NoCapture{}};
    trace.kind = 1;
    boost::smatch groups;
    if (!matchWhole(text, "\\s*(.*?)stack traceback:(.*?)", groups))
    {
        trace.message = text;
        return trace;
    }
    trace.message = ut::trim(groups[1].str());
    for (const std::string& piece : ut::split(ut::trim(groups[2].str()), "\n"))
    {
        const std::string line = ut::trim(piece);
        if (line.empty())
            continue;
        Frame frame;
        boost::smatch parts;
        if (matchWhole(line, "\\s*(.*?): in function (.*?)", parts))
        {
            frame.file = ut::trim(parts[1].str());
            frame.function = ut::trim(parts[2].str());
        }
        else
        {
            frame.file = line;
        }
        trace.frames.push_back(std::move(frame));
    }
    return trace;
}

Json StackTrace::toJson() const
{
    Json::Array list;
    for (const Frame& frame : frames)
    {
        if (list.size() == 30)
            break;
        Json::Object entry;
        if (frame.address != 0)
            entry["address"] = Json(frame.address);
        if (!frame.function.empty())
            entry["function"] = Json(frame.function);
        if (!frame.file.empty())
            entry["file"] = Json(frame.file);
        entry["ext"] = Json(frame.ext);
        list.push_back(Json(entry));
    }
    Json::Object result;
    result["stacktrace"] = Json(list);
    result["referenceAddress"] = Json(referenceAddress);
    return Json(result);
}

std::string StackTrace::toString() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << *this;
    return text.str();
}

bool StackTrace::empty() const
{
    return message.empty() && frames.empty() && referenceAddress == 0;
}

void StackTrace::send(const ThreadTraces& threadTraces) const
{
    currentSender.load()(*this, threadTraces);
}

StackTrace::Sender StackTrace::setSender(Sender sender)
{
    return currentSender.exchange(sender ? sender : &detail::sendCrashReport);
}

std::ostream& operator<<(std::ostream& stream, const StackTrace& trace)
{
    // One string, one write: the stream may be shared.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    if (trace.kind == 1)
    {
        text << trace.message << std::endl;
        if (!trace.frames.empty())
        {
            text << "stack traceback:" << std::endl;
            for (const auto& frame : trace.frames)
            {
                text << "    " << frame.file;
                if (!frame.file.empty() && !frame.function.empty())
                    text << ": in function ";
                text << frame.function << std::endl;
            }
        }
        return stream << text.str();
    }

    text << "=== STACKTRACE =====================================" << std::endl;
    if (!trace.message.empty())
        text << trace.message << std::endl << std::endl;
    bool anyFile = false;
    for (size_t i = 0; i < trace.frames.size(); ++i)
    {
        const auto& frame = trace.frames[i];
        text << "#" << i + 1 << ": ";
        if (frame.ext)
            text << "[ext] ";
        text << (frame.function.empty() ? "??" : frame.function);
        if (frame.address != 0)
            text << " [" << reinterpret_cast<const void*>(frame.address) << "]";
        text << std::endl;
        anyFile = anyFile || !frame.file.empty();
    }
    if (anyFile)
    {
        text << std::endl << "Files:" << std::endl;
        for (const auto& frame : trace.frames)
        {
            if (!frame.file.empty())
                text << " - " << frame.file << std::endl;
        }
    }
    text << "===================================================";
    return stream << text.str();
}

std::string toString(const StackTrace& trace)
{
    return trace.toString();
}

void printStackTrace()
{
    const std::string text = "\n" + StackTrace().toString() + "\n\n";
    std::cout << text;
    std::ostream& file = Log::instance().fileStream();
    file << text;
    std::cout.flush();
    file.flush();
}

} // namespace ut
