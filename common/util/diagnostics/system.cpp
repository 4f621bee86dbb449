#include "common/util/diagnostics/system.h"

#include <chrono>
#include <thread>

namespace ut
{

void sleep(std::int32_t milliseconds)
{
    if (milliseconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace ut
