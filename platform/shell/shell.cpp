#include "platform/shell/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform
{

namespace
{
std::atomic<ClipboardReader> clipboardReader{nullptr};
} // namespace

int openWithDesktop(const std::string& target, pid_t& child)
{
    child = -1;
    if (target.empty() || target[0] == '-')
        return EINVAL;
    std::string program = "xdg-open";
    std::string argument = target;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    return ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ);
}

void reapChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

std::FILE* openCommandPipe(const std::string& commandLine)
{
    return ::popen(commandLine.c_str(), "r");
}

void closeCommandPipe(std::FILE* pipe)
{
    if (pipe)
        ::pclose(pipe);
}

int setEnvironmentVariable(const std::string& name, const std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return EINVAL;
    return ::setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : errno;
}

ClipboardReader setClipboardReader(ClipboardReader reader)
{
    return clipboardReader.exchange(reader);
}

std::string clipboardText()
{
    ClipboardReader reader = clipboardReader.load();
    return reader ? reader() : std::string();
}

} // namespace platform
