#pragma once

#include <cstdint>

struct ucontext_t;

// The fatal signals of a crashing thread: a handler of our own for each, run on
// the thread's alternate stack so that even a stack overflow is handled.
namespace platform::crash
{

// What the system reports about a fault on the calling thread.
struct Fault
{
    int signal = 0;
    // The signal's si_code (how it arose).
    int code = 0;
    // The memory address that faulted (si_addr).
    std::uintptr_t address = 0;
    // The interrupted thread's context; null when the fault has none.
    const ucontext_t* context = nullptr;
};

// Runs on the faulting thread. Returning from it ends the process with the
// fault's signal.
using Filter = void (*)(const Fault& fault);

// Makes the filter the handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGABRT (an uncaught exception ends in abort) and prepares the calling
// thread. A fault inside the filter enters it again. Returns the address of the
// handler SIGSEGV had before (0 for the default action).
std::uintptr_t install(Filter filter);

// Gives the calling thread an alternate signal stack (freed when the thread
// ends) and records where its stack ends, so a stack overflow is handled and
// recognised. Every thread calls it once at its start; later calls do nothing.
void prepareThread();

// The name of the fault in the structured-exception terms of crash reports
// ("EXCEPTION_ACCESS_VIOLATION", "EXCEPTION_STACK_OVERFLOW", ...); null when
// none fits. Reads the calling thread's stack bounds for SIGSEGV.
const char* exceptionName(const Fault& fault);
// True when the address lies in the guard zone below the calling thread's
// stack, where a stack overflow faults.
bool inStackGuard(std::uintptr_t address);

// Ends the process with the signal: restores its default action, unblocks it
// and raises it again; _exit(1) should the process survive that.
[[noreturn]] void endWithSignal(int signal);

} // namespace platform::crash
