// The programs' global allocation functions. Linked into every executable as an
// object of its own; the array and non-throwing forms of the standard library
// forward to these.
#include "common/util/diagnostics/allocation.h"

#include <cstdlib>
#include <new>

// Sanitizer builds keep the sanitizer's operators (the build leaves this file out
// of them; the guard keeps a stray inclusion harmless).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

void* operator new(std::size_t size)
{
    return ut::allocate(size);
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

#endif
