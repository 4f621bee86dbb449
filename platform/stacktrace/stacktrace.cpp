#include "platform/stacktrace/stacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <ucontext.h>

#include <cstdlib>

namespace platform::stacktrace
{

namespace
{

constexpr int maxFrames = 256;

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

// Loads the unwinder and finds the code range now, so that a capture on an
// error path (or in a signal handler) does neither for the first time.
[[maybe_unused]] const bool prepared = [] {
    void* frames[1];
    backtrace(frames, 1);
    programCode();
    return true;
}();

} // namespace

__attribute__((noinline)) std::vector<std::uintptr_t> capture()
{
    void* addresses[maxFrames + 1];
    const int count = backtrace(addresses, maxFrames + 1);
    // The first address lies in this function.
    std::vector<std::uintptr_t> frames;
    for (int i = 1; i < count; ++i)
        frames.push_back(reinterpret_cast<std::uintptr_t>(addresses[i]));
    return frames;
}

std::string functionName(std::uintptr_t address)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname)
        return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    return name;
}

const CodeRange& programCode()
{
    static const CodeRange range = findProgramCode();
    return range;
}

std::uintptr_t instructionAddress(const ucontext_t& context)
{
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
#else
#error "instructionAddress: unsupported processor"
#endif
}

} // namespace platform::stacktrace
