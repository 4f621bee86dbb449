#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ucontext_t;

// The machine stack of the calling thread and the names of the program's
// functions, from the C library's unwinder and the dynamic symbol table (the
// programs link with -rdynamic and keep frame pointers).
namespace platform::stacktrace
{

// Return addresses of the calling thread's stack, innermost first: the first
// lies in the caller of this function.
std::vector<std::uintptr_t> capture();

// The demangled name of the function that holds the address; empty when the
// symbol table does not know it. Not for signal handlers that may have
// interrupted the dynamic loader (it takes the loader's lock).
std::string functionName(std::uintptr_t address);

// The first and last byte of the main program's executable segment (both 0
// when it has none).
struct CodeRange
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};
const CodeRange& programCode();

// The instruction address at which a signal interrupted the thread.
std::uintptr_t instructionAddress(const ucontext_t& context);

} // namespace platform::stacktrace
