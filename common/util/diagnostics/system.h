#pragma once

#include <cstdint>

namespace ut
{

// Suspends the calling thread for the given milliseconds; 0 (or less) only
// gives up the rest of its time slice.
void sleep(std::int32_t milliseconds);

} // namespace ut
