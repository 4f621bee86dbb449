#include "platform/crash/crash.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace platform::crash
{

namespace
{

// Room for the whole crash handling: log lines, the registry, the stack walk
// and the report's network exchange.
constexpr std::size_t altStackSize = 512 * 1024;
// How far below a stack's end a fault still counts as its overflow: a frame
// larger than the guard pages can jump past them.
constexpr std::uintptr_t guardMargin = 256 * 1024;

const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

std::atomic<Filter> installedFilter{nullptr};

// The calling thread's lowest stack address and guard size; 0 until prepared.
thread_local std::uintptr_t stackLow = 0;
thread_local std::uintptr_t guardSize = 0;

// The thread's alternate signal stack, given back when the thread ends.
struct AltStack
{
    void* memory = nullptr;
    std::size_t size = 0;

    ~AltStack()
    {
        if (!memory)
            return;
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(memory, size);
    }
};
thread_local AltStack altStack;

void handleSignal(int signal, siginfo_t* info, void* context)
{
    Fault fault;
    fault.signal = signal;
    fault.code = info ? info->si_code : 0;
    fault.address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    fault.context = static_cast<const ucontext_t*>(context);
    if (Filter filter = installedFilter.load())
        filter(fault);
    endWithSignal(signal);
}

} // namespace

std::uintptr_t install(Filter filter)
{
    installedFilter = filter;
    prepareThread();
    struct sigaction action{};
    action.sa_sigaction = &handleSignal;
    // SA_NODEFER: a fault inside the handler enters it again instead of
    // killing the process silently.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    std::uintptr_t previous = 0;
    for (const int signal : fatalSignals)
    {
        struct sigaction old{};
        sigaction(signal, &action, &old);
        if (signal == SIGSEGV)
        {
            previous = (old.sa_flags & SA_SIGINFO) ? reinterpret_cast<std::uintptr_t>(old.sa_sigaction)
                                                   : reinterpret_cast<std::uintptr_t>(old.sa_handler);
            if (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)
                previous = 0;
        }
    }
    return previous;
}

void prepareThread()
{
    if (altStack.memory)
        return;
    const long minimum = sysconf(_SC_SIGSTKSZ);
    const std::size_t size = std::max(altStackSize, static_cast<std::size_t>(minimum > 0 ? minimum : 0));
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory != MAP_FAILED)
    {
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) == 0)
        {
            altStack.memory = memory;
            altStack.size = size;
        }
        else
        {
            munmap(memory, size);
        }
    }

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* low = nullptr;
        std::size_t stackSize = 0;
        std::size_t guard = 0;
        if (pthread_attr_getstack(&attributes, &low, &stackSize) == 0)
            stackLow = reinterpret_cast<std::uintptr_t>(low);
        if (pthread_attr_getguardsize(&attributes, &guard) == 0)
            guardSize = guard;
        pthread_attr_destroy(&attributes);
    }
}

bool inStackGuard(std::uintptr_t address)
{
    if (stackLow == 0)
        return false;
    const std::uintptr_t below = std::max(guardSize, guardMargin);
    const std::uintptr_t pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return address + below >= stackLow && address < stackLow + pageSize;
}

const char* exceptionName(const Fault& fault)
{
    switch (fault.signal)
    {
    case SIGSEGV:
        return inStackGuard(fault.address) ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        return fault.code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (fault.code)
        {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default: return nullptr;
        }
    case SIGILL:
        return fault.code == ILL_PRVOPC || fault.code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION"
                                                                     : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        // On x86 the kernel reports a breakpoint instruction as SI_KERNEL.
        if (fault.code == TRAP_BRKPT || fault.code == SI_KERNEL)
            return "EXCEPTION_BREAKPOINT";
        if (fault.code == TRAP_TRACE)
            return "EXCEPTION_SINGLE_STEP";
        return nullptr;
    default:
        return nullptr;
    }
}

void endWithSignal(int signal)
{
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(1);
}

} // namespace platform::crash
