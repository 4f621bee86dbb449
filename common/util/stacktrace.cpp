#include "common/util/stacktrace.h"

#include "common/util/json.h"
#include "common/util/log.h"
#include "common/util/split.h"
#include "common/util/strings.h"

#include <boost/regex.hpp>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <iostream>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <mutex>
#include <ostream>
#include <sstream>

namespace ut
{

namespace
{

constexpr int maxFrames = 256;

struct CodeRange
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// The main program's executable segment stands for its code section.
CodeRange findProgramCode()
{
    CodeRange range;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // The first object listed is the main program.
            auto* found = static_cast<CodeRange*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD && (header.p_flags & PF_X))
                {
                    found->start = info->dlpi_addr + header.p_vaddr;
                    found->end = found->start + header.p_memsz - 1;
                }
            }
            return 1;
        },
        &range);
    return range;
}

const CodeRange& programCode()
{
    static const CodeRange range = findProgramCode();
    return range;
}

// Symbol lookups allocate; one at a time.
std::mutex& lookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string functionName(void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_sname)
        return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    return name;
}

// Loads the unwinder and finds the code range now, so a capture on an error path
// (or in a signal handler) does neither for the first time.
[[maybe_unused]] const bool prepared = [] {
    void* frames[1];
    backtrace(frames, 1);
    programCode();
    return true;
}();

__attribute__((noinline)) std::vector<StackTrace::Frame> captureFrames()
{
    void* addresses[maxFrames];
    const int count = backtrace(addresses, maxFrames);
    const CodeRange& code = programCode();
    std::vector<StackTrace::Frame> frames;
    frames.reserve(count);
    std::lock_guard lock(lookupMutex());
    for (int i = 0; i < count; ++i)
    {
        StackTrace::Frame frame;
        frame.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
        frame.ext = frame.address < code.start || (code.end != 0 && frame.address > code.end);
        frame.function = functionName(addresses[i]);
        frames.push_back(std::move(frame));
    }
    return frames;
}

void defaultSender(const StackTrace&, const StackTrace::ThreadTraces&)
{
    ut::out << "Crash report sending is disabled." << std::endl;
}

std::atomic<StackTrace::Sender> currentSender{&defaultSender};

} // namespace

StackTrace::StackTrace()
    : frames(captureFrames()), referenceAddress(reinterpret_cast<std::uintptr_t>(&captureFrames))
{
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
    return currentSender.exchange(sender ? sender : &defaultSender);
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
