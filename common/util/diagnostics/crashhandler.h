#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::crash
{
struct Fault;
}

namespace ut
{

// Makes crashFilter the process's last-chance handler of fatal signals and
// gives the calling (main) thread its crash stack; writes the handler's and the
// previous handler's addresses to standard output. The very first action of
// each program's main function.
void installCrashHandler();

// Handles a fault on the crashing thread: logs what happened, the crash-info
// registry and the stack, sends a crash report, warns about crashes inside a
// graphics call, flushes the log and ends the process with the fault's signal.
// A second fault (here or on another thread) ends the process at once with
// exit status 1.
[[noreturn]] void crashFilter(const platform::crash::Fault& fault);

// "Error: " and the fault's exception name ("Error: Unrecognized exception"
// when it has none), with a line end.
std::string crashText(const platform::crash::Fault& fault);

// Names for addresses of the program file: one empty text per address (the
// program carries no separate symbol files to read).
std::vector<std::string> resolveAddresses(const std::string& program, const std::vector<std::uint64_t>& addresses);

} // namespace ut
