#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Facts about the machine, read from the Linux kernel and C library. Every call
// asks afresh; none throws: a fact that cannot be read gives 0 or an empty text.
// The parsers take the files' texts, so they work on any copy of them.
namespace platform
{

struct CpuidResult
{
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// Runs the CPUID instruction for a leaf; false when the processor lacks the leaf.
using Cpuid = std::function<bool(std::uint32_t leaf, CpuidResult& result)>;

// The brand text of leaves 0x80000002-4 (up to its first zero byte, leading
// blanks kept) when the processor has them, else the 12-character vendor text of
// leaf 0; empty when CPUID answers neither.
std::string cpuNameFromCpuid(const Cpuid& cpuid);
// The first "model name" value of /proc/cpuinfo text; empty when there is none.
std::string cpuModelName(const std::string& cpuinfo);
// CPUID where the processor has it, else /proc/cpuinfo.
std::string cpuName();

// The PRETTY_NAME value of os-release text, unquoted; empty when missing or empty.
std::string osPrettyName(const std::string& osRelease);
// PRETTY_NAME of /etc/os-release; empty when there is none.
std::string osName();

// Bytes in the online blocks of a memory folder laid out like
// /sys/devices/system/memory; 0 when it cannot be read.
std::uint64_t onlineMemoryBytes(const boost::filesystem::path& memoryFolder);
// Installed memory in bytes: the online memory blocks, else the physical pages
// the kernel manages (a little less than installed).
std::uint64_t installedMemoryBytes();
// MemTotal minus MemAvailable of /proc/meminfo text, in bytes; 0 when either is missing.
std::uint64_t usedMemoryBytes(const std::string& meminfo);
std::uint64_t usedMemoryBytes();
// Resident pages (second field) of /proc/<pid>/statm text times the page size; 0 when unreadable.
std::uint64_t residentBytes(const std::string& statm, std::uint64_t pageSize);
// The calling process's resident set in bytes.
std::uint64_t processResidentBytes();
// The name of the effective user from the user database, else $USER; empty when neither has one.
std::string userName();

struct NetworkAdapter
{
    std::string name;
    // ARPHRD_* type of the link layer.
    unsigned short hardwareType = 0;
    std::vector<unsigned char> address;
};

// The link-layer adapters in the order the system lists them.
std::vector<NetworkAdapter> networkAdapters();
// The first Ethernet adapter that is a wired physical device according to a
// folder laid out like /sys/class/net (it has "device", and neither "wireless"
// nor "phy80211"); null when there is none.
const NetworkAdapter* firstWiredAdapter(const std::vector<NetworkAdapter>& adapters,
                                        const boost::filesystem::path& netFolder);
// The hardware address of this machine's first wired Ethernet adapter; empty when there is none.
std::vector<unsigned char> wiredAdapterAddress();

} // namespace platform
