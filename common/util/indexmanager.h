#pragma once

#include "common/util/diagnostics/timedlockguard.h"

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

// Hands out small non-negative indices, takes them back and hands freed ones
// out again, lowest first, before it opens new ones. Thread-safe: every
// changing operation holds "accessMutex"; copies and comparisons take no lock,
// so the manager must not change meanwhile. The largest int is never handed out.
class IndexManager
{
public:
    // A half-open range [begin, end) of free indices below nextIndex.
    struct Range
    {
        uint64_t begin = 0;
        uint64_t end = 0;

        bool operator==(const Range& other) const = default;
    };

    IndexManager() = default;
    IndexManager(const IndexManager& other);
    IndexManager& operator=(const IndexManager& other);

    bool operator==(const IndexManager& other) const;
    bool operator!=(const IndexManager& other) const { return !(*this == other); }

    // Frees every index.
    void reset();
    // Whether the index is free; negative indices and the largest int never are.
    bool available(int index);
    // Takes the lowest free index. Throws std::runtime_error when none is left.
    int getIndex();
    // Takes the wanted index when it is free, else the lowest free one; throws
    // std::runtime_error only when no index is left.
    int getIndex(int wanted);
    // Takes a free index; throws std::runtime_error "index %i is already taken"
    // for a taken one (any negative index) and "index %i is too large" for the
    // largest int, state unchanged.
    void registerIndex(int index);
    // Frees a taken index; throws std::runtime_error "index %i is already free"
    // for a free one (any negative index), state unchanged.
    void unregisterIndex(int index);

    // Every index from here on has never been taken. No lock.
    int getNextIndex() const { return nextIndex; }

    // Writes the used and available indices and the freed ranges, one line
    // each, and an empty line; not one snapshot, as each index is asked alone.
    void print(std::ostream& out);

private:
    ut::TimedLockGuard<std::recursive_mutex> lockAccess(const char* signature, int line);
    void compactRanges();
    int takeIndex();

    int nextIndex = 0;
    std::vector<Range> freedRanges;
    std::recursive_mutex accessMutex;
};

// "[]" when empty, "[4]", "[4, 5]", "[4 .. 9]".
std::ostream& operator<<(std::ostream& out, const IndexManager::Range& range);

namespace ut
{

std::string toString(const IndexManager::Range& range);

} // namespace ut
