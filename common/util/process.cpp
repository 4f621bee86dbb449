#include "common/util/process.h"

#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/thread.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ut
{

namespace
{

// The path in double quotes, '"' and '&' escaped with '&'.
std::string quoted(const boost::filesystem::path& path)
{
    std::ostringstream text;
    text << path;
    return text.str();
}

bool namesPassword(const std::string& option)
{
    std::string lower = option;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos;
}

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace

Process::Process(bool killOnDestruction) : killOnDestruction(killOnDestruction)
{
}

Process::~Process()
{
    if (pid > 0)
    {
        const bool running = state(true) == ChildState::Running;
        if (running && killOnDestruction)
        {
            terminate();
            if (!waitFor(2.0))
            {
                kill();
                int childStatus = 0;
                while (::waitpid(pid, &childStatus, 0) < 0 && errno == EINTR)
                {
                }
            }
        }
        else if (running)
        {
            // The child outlives the record; someone must still collect it
            // when it ends, or it stays a zombie.
            const pid_t child = pid;
            try
            {
                Thread reaper("Process Reaper",
                              [child]
                              {
                                  int childStatus = 0;
                                  while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR)
                                  {
                                  }
                              });
                reaper.detach();
            }
            catch (const std::exception& e)
            {
                ut::err << std::string("Unable to watch process: ") + e.what() << std::endl;
            }
        }
    }
    closeDescriptors();
}

std::string Process::commandLine(const boost::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::string line = quoted(program) + " ";
    bool maskNext = false;
    for (const std::string& argument : arguments)
    {
        std::string shown = argument;
        if (maskNext)
        {
            shown = "***";
            maskNext = false;
        }
        else if (!argument.empty() && argument[0] == '-')
        {
            const size_t equals = argument.find('=');
            if (namesPassword(argument.substr(0, equals)))
            {
                if (equals == std::string::npos)
                    maskNext = true;
                else
                    shown = argument.substr(0, equals + 1) + "***";
            }
        }
        if (shown.find(' ') != std::string::npos)
            line += "\"" + shown + "\" ";
        else
            line += shown + " ";
    }
    return line;
}

int Process::start(const std::string& program, const std::vector<std::string>& arguments, bool usePipes)
{
    boost::filesystem::path fullPath(program);
    if (!fullPath.is_absolute() && !workingDirectory.empty())
        fullPath = workingDirectory / fullPath;
    fullPath = boost::filesystem::absolute(fullPath);

    const std::string line = commandLine(fullPath, arguments);
    Log::instance().trace(TraceType::system)
        << "starting process " << fullPath << " with args '" << line << "'" << std::endl;
    auto fail = [&](const std::string& reason)
    {
        ut::out << "error creating process " + quoted(fullPath) + " args: '" + line + "': " + reason << std::endl;
        return 1;
    };
    if (pid > 0)
        return fail("the process was started before");

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (usePipes && (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0))
    {
        const int error = errno;
        ut::err << "Unable to create pipe." << std::endl;
        for (int& descriptor : input)
            closeDescriptor(descriptor);
        return fail(errorText(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (usePipes)
    {
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    }
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    // Nothing of ours but the three standard streams reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(fullPath.string());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    const int error = ::posix_spawn(&child, fullPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The child's ends belong to the child alone.
    closeDescriptor(input[0]);
    closeDescriptor(output[1]);
    if (error != 0)
    {
        closeDescriptor(input[1]);
        closeDescriptor(output[0]);
        return fail(errorText(error));
    }
    pid = child;
    inputWrite = input[1];
    outputRead = output[0];
    pidDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidDescriptor < 0)
        ut::out << "Unable to watch process " + std::to_string(child) + ": " + errorText(errno) << std::endl;
    return 0;
}

Process::ChildState Process::state(bool reportFailure)
{
    UT_TIMED_LOCK(guard, statusMutex);
    if (reaped)
        return ChildState::Ended;
    if (pid <= 0)
        return ChildState::Unknown;
    int childStatus = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &childStatus, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return ChildState::Running;
    if (result == pid)
    {
        reaped = true;
        status = childStatus;
        return ChildState::Ended;
    }
    if (reportFailure)
        ut::out << errorText(errno) << std::endl;
    return ChildState::Unknown;
}

bool Process::isRunning()
{
    return state(true) == ChildState::Running;
}

int Process::exitCode()
{
    if (state(true) != ChildState::Ended)
        return -1;
    UT_TIMED_LOCK(guard, statusMutex);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    const int signal = WTERMSIG(status);
    if (signal == SIGTERM && (sentSignals & sentTerm))
        return 0;
    if (signal == SIGKILL && (sentSignals & sentKill))
        return 1;
    return 128 + signal;
}

bool Process::waitFor(double seconds)
{
    const ChildState now = state(false);
    if (now != ChildState::Running || pidDescriptor < 0)
        return now == ChildState::Ended;

    using Clock = std::chrono::steady_clock;
    const double milliseconds = std::trunc(seconds * 1000.0);
    const bool forever = milliseconds > 1e15;
    const auto deadline = Clock::now() + std::chrono::milliseconds(
                                             milliseconds > 0 && !forever ? static_cast<long long>(milliseconds) : 0);
    for (;;)
    {
        int timeout = -1;
        if (!forever)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd watched = {pidDescriptor, POLLIN, 0};
        const int result = ::poll(&watched, 1, timeout);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return false;
        if (result > 0)
            return state(true) == ChildState::Ended;
        if (timeout == 0 || Clock::now() >= deadline)
            return state(false) == ChildState::Ended;
    }
}

bool Process::sendSignal(int signal)
{
    UT_TIMED_LOCK(guard, statusMutex);
    // A reaped child's id may already belong to another process.
    if (pid <= 0 || reaped)
        return false;
    const long result =
        pidDescriptor >= 0 ? ::syscall(SYS_pidfd_send_signal, pidDescriptor, signal, nullptr, 0) : ::kill(pid, signal);
    if (result != 0)
        return false;
    sentSignals |= signal == SIGTERM ? sentTerm : sentKill;
    return true;
}

bool Process::terminate()
{
    return sendSignal(SIGTERM);
}

bool Process::kill()
{
    return sendSignal(SIGKILL);
}

bool Process::readLine(std::string& line)
{
    if (outputRead < 0)
        return false;
    std::string buffer;
    for (;;)
    {
        char c;
        const ssize_t n = ::read(outputRead, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
        {
            if (!buffer.empty() && buffer.back() == '\r')
                buffer.pop_back();
            line = buffer;
            return true;
        }
        buffer += c;
    }
}

bool Process::write(const std::string& text)
{
    if (inputWrite < 0)
        return false;
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(inputWrite, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Process::closeInput()
{
    if (inputWrite < 0)
        return false;
    const int result = ::close(inputWrite);
    inputWrite = -1;
    return result == 0;
}

std::string Process::errorText(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

void Process::closeDescriptors()
{
    closeDescriptor(pidDescriptor);
    closeDescriptor(inputWrite);
    closeDescriptor(outputRead);
}

} // namespace ut
