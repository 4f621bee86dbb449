#include "common/util/diagnostics/systeminfo.h"

#include "common/util/diagnostics/system.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/hash.h"
#include "common/util/thread.h"
#include "platform/shell/shell.h"
#include "platform/sysinfo/sysinfo.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ut
{

namespace
{
// Held while a command pipe is opened or closed.
std::mutex commandPipeMutex;
} // namespace

std::string getCpuName()
{
    return platform::cpuName();
}

std::string getCpuDescription()
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return getCpuName() + " " + std::to_string(threads) + " Cores";
}

std::string getWindowsVersion()
{
    std::string name = platform::osName();
    return name.empty() ? "Unknown Linux Version" : name;
}

std::uint64_t getInstalledMemory()
{
    return platform::installedMemoryBytes() / 1024;
}

std::string getInstalledMemoryText()
{
    return std::to_string(getInstalledMemory() >> 20);
}

std::uint64_t getUsedPhysicalMemory()
{
    return platform::usedMemoryBytes();
}

std::uint64_t getProcessMemoryUsage()
{
    return platform::processResidentBytes();
}

std::string getUserName()
{
    return platform::userName();
}

std::uint64_t getMachineId()
{
    auto address = platform::wiredAdapterAddress();
    if (address.empty())
        return 0;
    return cityHash64WithSeed(reinterpret_cast<const char*>(address.data()), address.size(), 0);
}

int openInShell(const std::string& target)
{
    pid_t child = -1;
    int result = platform::openWithDesktop(target, child);
    if (result == 0)
        Thread("Shell Open", [child] { platform::reapChild(child); }).detach();
    return result;
}

void openInShell(const boost::filesystem::path& path)
{
    openInShell(path.string());
}

std::string executeCommand(const std::string& commandLine)
{
    std::FILE* pipe = nullptr;
    {
        UT_TIMED_LOCK(lock, commandPipeMutex);
        pipe = platform::openCommandPipe(commandLine);
    }
    if (!pipe)
        return "ERROR";
    // Read outside the lock, so two commands may be read at the same time.
    std::string output;
    char buffer[128];
    for (;;)
    {
        std::size_t count = std::fread(buffer, 1, sizeof(buffer), pipe);
        output.append(buffer, count);
        if (count < sizeof(buffer))
        {
            if (std::ferror(pipe) && errno == EINTR)
            {
                std::clearerr(pipe);
                continue;
            }
            break;
        }
    }
    {
        UT_TIMED_LOCK(lock, commandPipeMutex);
        platform::closeCommandPipe(pipe);
    }
    return output;
}

int setEnvironmentVariable(const std::string& name, const std::string& value)
{
    return platform::setEnvironmentVariable(name, value);
}

std::string getClipboardText()
{
    return platform::clipboardText();
}

void sleepMicroseconds(std::uint32_t microseconds)
{
    sleep(std::int32_t(microseconds / 1000));
}

} // namespace ut
