#include "common/util/stacktrace.h"

#include "common/util/log.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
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

} // namespace ut
