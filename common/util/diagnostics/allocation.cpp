#include "common/util/diagnostics/allocation.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/stacktrace.h"
#include "common/util/math/numbertext.h"
#include "platform/console/console.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

namespace ut
{

namespace
{

constexpr char failureText[] = "bad_alloc thrown for a size of ";

// Set while this thread writes a failure report; an allocation that fails
// meanwhile throws at once instead of reporting again.
thread_local bool reportingFailure = false;

void* cAllocate(std::size_t size)
{
    return std::malloc(size);
}

constinit AllocationStatistics globalStatistics;

} // namespace

void reportAllocationFailure(std::size_t size) noexcept
{
    try
    {
        dbgi::ringStream << failureText << size << std::endl;
        err << failureText << size << std::endl;
        StackTrace trace;
        std::string text = trace.toString();
        // The trace's text has no final line end; the next line must not join it.
        dbgi::ringStream << text << std::endl;
        err << text << std::endl;
    }
    catch (...)
    {
        // Formatted on the stack: there may be no memory for anything else.
        char line[sizeof(failureText) + 24];
        std::memcpy(line, failureText, sizeof(failureText) - 1);
        char* end = line + sizeof(failureText) - 1;
        end = std::to_chars(end, line + sizeof(line) - 1, size).ptr;
        *end++ = '\n';
        platform::writeToStandardError(std::string_view(line, std::size_t(end - line)));
    }
}

namespace detail
{

void* allocate(std::size_t size, RawAllocator raw)
{
    if (void* block = raw(size))
        return block;
    if (reportingFailure)
        throw std::bad_alloc();
    reportingFailure = true;
    reportAllocationFailure(size);
    reportingFailure = false;
    // The standard loop: a handler frees memory, gives up by throwing, or ends
    // the program; without one the request fails.
    for (;;)
    {
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
        if (void* block = raw(size))
            return block;
    }
}

} // namespace detail

void* allocate(std::size_t size)
{
    return detail::allocate(size, &cAllocate);
}

void AllocationStatistics::recordAllocation(std::size_t size)
{
    allocations.fetch_add(1);
    allocated.fetch_add(size);
    current.fetch_add(std::int64_t(size));
    std::int64_t now = current.load();
    std::int64_t highest = max.load();
    max.store(now > highest ? now : highest);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void AllocationStatistics::recordDeallocation(std::size_t size)
{
    deallocations.fetch_add(1);
    current.fetch_sub(std::int64_t(size));
}

void AllocationStatistics::print(std::ostream& stream) const
{
    stream << "allocations: " << allocations.load() << std::endl;
    stream << "deallocations: " << deallocations.load() << std::endl;
    stream << "max: " << toSIString(double(std::uint64_t(max.load())), "B", "") << std::endl;
    stream << "allocated: " << toSIString(double(allocated.load()), "B", "") << std::endl;
    stream << "current: " << toSIString(double(current.load()), "B", "") << std::endl;
}

AllocationStatistics& globalAllocationStatistics()
{
    return globalStatistics;
}

void recordAllocation(std::size_t size)
{
    globalStatistics.recordAllocation(size);
}

void recordDeallocation(std::size_t size)
{
    globalStatistics.recordDeallocation(size);
}

void printAllocationStatistics(std::ostream& stream)
{
    globalStatistics.print(stream);
}

} // namespace ut
