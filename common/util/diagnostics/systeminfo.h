#pragma once

#include <cstdint>
#include <string>

namespace boost::filesystem
{
class path;
}

// Facts about the machine and small requests to the system, for both programs'
// start-up lines, crash and usage reports and the client's links and folder
// buttons. Any thread; every call asks the system afresh, and none throws for a
// failed system call: it gives 0, an empty text or the fallback text named.
namespace ut
{

// The processor's brand text (leading blanks kept), else its vendor text.
std::string getCpuName();
// getCpuName, a blank, the number of hardware threads and " Cores".
std::string getCpuDescription();
// The operating system's name ("PRETTY_NAME" of os-release), else "Unknown Linux Version".
std::string getWindowsVersion();
// Installed physical memory in KiB.
std::uint64_t getInstalledMemory();
// Installed memory in whole GiB (truncated), as digits without a unit.
std::string getInstalledMemoryText();
// Bytes of physical memory in use on the machine (total minus available).
std::uint64_t getUsedPhysicalMemory();
// Bytes of physical memory the calling process occupies (its resident set).
std::uint64_t getProcessMemoryUsage();
// The name of the user running the process.
std::string getUserName();
// A 64-bit hash of the first wired Ethernet adapter's hardware address, the
// same in both programs and across runs; 0 when the machine has none.
std::uint64_t getMachineId();

// Opens a file, folder or address with the desktop's default application.
// Returns 0, or the error number when the opener could not be started; an empty
// text or one starting with "-" is refused with EINVAL.
int openInShell(const std::string& target);
void openInShell(const boost::filesystem::path& path);
// Runs the command line through /bin/sh and returns everything it writes to
// standard output; "ERROR" when it cannot be started. Trusted texts only: never
// pass text from players, scripts or the network.
std::string executeCommand(const std::string& commandLine);
// Sets a variable of the process environment; 0 or the error number. Only
// during start-up, before other threads read the environment.
int setEnvironmentVariable(const std::string& name, const std::string& value);
// The clipboard's text; empty when there is none or no display.
std::string getClipboardText();
// Sleeps the whole milliseconds in the given microseconds (below 1000 it only
// gives up the rest of the time slice).
void sleepMicroseconds(std::uint32_t microseconds);

} // namespace ut
