#include "platform/sysinfo/sysinfo.h"

#include <boost/filesystem/operations.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

namespace platform
{

namespace
{

std::string readText(const boost::filesystem::path& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    if (!file)
        return {};
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string trimmed(const std::string& text)
{
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The number after "<key>:" in /proc/meminfo text (kB); false when absent.
bool meminfoValue(const std::string& meminfo, const std::string& key, std::uint64_t& value)
{
    std::istringstream lines(meminfo);
    lines.imbue(std::locale::classic());
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, key.size() + 1, key + ":") != 0)
            continue;
        std::istringstream number(line.substr(key.size() + 1));
        number.imbue(std::locale::classic());
        return bool(number >> value);
    }
    return false;
}

// One shell-style value of os-release: quoted with " or ', backslash escapes.
std::string unquoted(const std::string& value)
{
    if (value.empty() || (value[0] != '"' && value[0] != '\''))
        return value;
    char quote = value[0];
    std::string result;
    for (std::size_t i = 1; i < value.size(); ++i)
    {
        char c = value[i];
        if (c == quote)
            break;
        if (c == '\\' && quote == '"' && i + 1 < value.size())
            c = value[++i];
        result += c;
    }
    return result;
}

#if defined(__x86_64__) || defined(__i386__)
bool hardwareCpuid(std::uint32_t leaf, CpuidResult& result)
{
    return __get_cpuid(leaf, &result.eax, &result.ebx, &result.ecx, &result.edx) != 0;
}
#endif

} // namespace

std::string cpuNameFromCpuid(const Cpuid& cpuid)
{
    CpuidResult result;
    if (cpuid(0x80000000u, result) && result.eax >= 0x80000002u)
    {
        char brand[64] = {};
        std::uint32_t last = std::min(result.eax, 0x80000004u);
        for (std::uint32_t leaf = 0x80000002u; leaf <= last; ++leaf)
        {
            CpuidResult part;
            if (!cpuid(leaf, part))
                break;
            std::uint32_t words[4] = {part.eax, part.ebx, part.ecx, part.edx};
            std::memcpy(brand + (leaf - 0x80000002u) * 16, words, 16);
        }
        return std::string(brand);
    }
    if (!cpuid(0, result))
        return {};
    char vendor[12];
    std::memcpy(vendor, &result.ebx, 4);
    std::memcpy(vendor + 4, &result.edx, 4);
    std::memcpy(vendor + 8, &result.ecx, 4);
    return std::string(vendor, 12);
}

std::string cpuModelName(const std::string& cpuinfo)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line))
    {
        auto colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "model name")
            continue;
        return trimmed(line.substr(colon + 1));
    }
    return {};
}

std::string cpuName()
{
#if defined(__x86_64__) || defined(__i386__)
    std::string name = cpuNameFromCpuid(&hardwareCpuid);
    if (!name.empty())
        return name;
#endif
    return cpuModelName(readText("/proc/cpuinfo"));
}

std::string osPrettyName(const std::string& osRelease)
{
    std::istringstream lines(osRelease);
    std::string line;
    while (std::getline(lines, line))
    {
        line = trimmed(line);
        const std::string key = "PRETTY_NAME=";
        if (line.compare(0, key.size(), key) == 0)
            return unquoted(line.substr(key.size()));
    }
    return {};
}

std::string osName()
{
    return osPrettyName(readText("/etc/os-release"));
}

std::uint64_t onlineMemoryBytes(const boost::filesystem::path& memoryFolder)
{
    std::uint64_t blockSize = 0;
    {
        std::istringstream text(readText(memoryFolder / "block_size_bytes"));
        text.imbue(std::locale::classic());
        if (!(text >> std::hex >> blockSize))
            return 0;
    }
    std::uint64_t blocks = 0;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator it(memoryFolder, error), end; !error && it != end; it.increment(error))
    {
        std::string name = it->path().filename().string();
        if (name.size() <= 6 || name.compare(0, 6, "memory") != 0 ||
            !std::all_of(name.begin() + 6, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        if (trimmed(readText(it->path() / "online")) == "1")
            ++blocks;
    }
    if (error)
        return 0;
    return blocks * blockSize;
}

std::uint64_t installedMemoryBytes()
{
    if (std::uint64_t bytes = onlineMemoryBytes("/sys/devices/system/memory"))
        return bytes;
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

std::uint64_t usedMemoryBytes(const std::string& meminfo)
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    if (!meminfoValue(meminfo, "MemTotal", total) || !meminfoValue(meminfo, "MemAvailable", available) ||
        available > total)
        return 0;
    return (total - available) * 1024;
}

std::uint64_t usedMemoryBytes()
{
    return usedMemoryBytes(readText("/proc/meminfo"));
}

std::uint64_t residentBytes(const std::string& statm, std::uint64_t pageSize)
{
    std::istringstream fields(statm);
    fields.imbue(std::locale::classic());
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(fields >> size >> resident))
        return 0;
    return resident * pageSize;
}

std::uint64_t processResidentBytes()
{
    long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? residentBytes(readText("/proc/self/statm"), std::uint64_t(pageSize)) : 0;
}

std::string userName()
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0])
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::vector<NetworkAdapter> networkAdapters()
{
    std::vector<NetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetworkAdapter adapter;
        adapter.name = entry->ifa_name;
        adapter.hardwareType = link->sll_hatype;
        std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof(link->sll_addr));
        adapter.address.assign(link->sll_addr, link->sll_addr + length);
        adapters.push_back(std::move(adapter));
    }
    ::freeifaddrs(list);
    return adapters;
}

const NetworkAdapter* firstWiredAdapter(const std::vector<NetworkAdapter>& adapters,
                                        const boost::filesystem::path& netFolder)
{
    for (const auto& adapter : adapters)
    {
        if (adapter.hardwareType != ARPHRD_ETHER || adapter.address.empty() || adapter.name.empty() ||
            adapter.name.find('/') != std::string::npos || adapter.name == "." || adapter.name == "..")
            continue;
        boost::filesystem::path folder = netFolder / adapter.name;
        boost::system::error_code error;
        // Virtual adapters (bridges, tunnels, veth pairs) have no device behind them.
        if (!boost::filesystem::exists(folder / "device", error) ||
            boost::filesystem::exists(folder / "wireless", error) ||
            boost::filesystem::exists(folder / "phy80211", error))
            continue;
        return &adapter;
    }
    return nullptr;
}

std::vector<unsigned char> wiredAdapterAddress()
{
    auto adapters = networkAdapters();
    const NetworkAdapter* adapter = firstWiredAdapter(adapters, "/sys/class/net");
    return adapter ? adapter->address : std::vector<unsigned char>{};
}

} // namespace platform
