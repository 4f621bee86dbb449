#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace ut
{

// The allocation behind the programs' global operator new: malloc of exactly
// `size` bytes (0 is passed on). Never returns null: when malloc fails it writes
// the failure report once, then calls the installed new-handler and retries for
// as long as one is installed, and throws std::bad_alloc when none is. A failure
// while this thread writes the report throws std::bad_alloc at once.
void* allocate(std::size_t size);

// Writes "bad_alloc thrown for a size of <size>" and the calling thread's stack
// trace to the debug ring stream and the error channel. When that fails (no
// memory left for it), writes the first line to standard error by itself.
void reportAllocationFailure(std::size_t size) noexcept;

namespace detail
{
// The C library's allocation, or a stand-in that tests hand in.
using RawAllocator = void* (*)(std::size_t);
void* allocate(std::size_t size, RawAllocator raw);
} // namespace detail

// Counts and byte totals of allocations that code records explicitly (the
// global operator new records nothing). Lock-free; any thread.
class AllocationStatistics
{
public:
    // Counts one allocation of `size` bytes and raises `max` to `current` if
    // that is higher (not atomic with other recorders: a peak may be missed).
    void recordAllocation(std::size_t size);
    // Counts one deallocation; `current` may go negative, `max` is left alone.
    void recordDeallocation(std::size_t size);
    // Five lines: allocations, deallocations, then max, allocated and current in SI bytes.
    void print(std::ostream& stream) const;

    std::atomic<std::uint64_t> allocations{0};
    std::atomic<std::uint64_t> deallocations{0};
    // Sum of all recorded allocation sizes; never decreases.
    std::atomic<std::uint64_t> allocated{0};
    // Recorded allocated bytes minus recorded freed bytes.
    std::atomic<std::int64_t> current{0};
    // Highest `current` seen at the end of a recorded allocation.
    std::atomic<std::int64_t> max{0};
};

// The process-wide record: zero from static initialisation on, never reset.
AllocationStatistics& globalAllocationStatistics();
void recordAllocation(std::size_t size);
void recordDeallocation(std::size_t size);
void printAllocationStatistics(std::ostream& stream);

} // namespace ut
