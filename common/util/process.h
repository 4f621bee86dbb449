#pragma once

#include <boost/filesystem/path.hpp>

#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ut
{

// A child process started from a program path, optionally with two pipes
// that become its standard input and its standard output and error. No shell
// is involved: the arguments reach the child exactly as given. Pass secrets
// through standard input or a private file, never as arguments.
//
// The owner uses the record from one thread; isRunning and waitFor may be
// called from two threads at once.
class Process
{
public:
    // With killOnDestruction, the destructor ends a child that still runs
    // (SIGTERM, then SIGKILL after 2 s); without, the child keeps running and
    // is reaped in the background when it ends.
    explicit Process(bool killOnDestruction);
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the program, found below workingDirectory when it is relative.
    // Returns 0 when the child was created, 1 when not (the reason is logged).
    int start(const std::string& program, const std::vector<std::string>& arguments, bool usePipes);

    // False once the child has ended (or was never started).
    bool isRunning();
    // The child's exit code; -1 while it runs or when it was never started.
    // A child ended by terminate() reports 0, by kill() 1, by another
    // signal 128 + the signal number.
    int exitCode();
    // Waits up to the given seconds (truncated to milliseconds; 0 only
    // polls). True only when the child is known to have ended.
    bool waitFor(double seconds);
    // Asks the child to end (SIGTERM). False when there is no child to ask.
    bool terminate();
    // Ends the child at once (SIGKILL). False when there is no child.
    bool kill();

    // The next line of the child's output, without "\n" or "\r\n". Blocks.
    // False at the end of the output; an unterminated last line is dropped
    // and `line` is left unchanged.
    bool readLine(std::string& line);
    // Writes all of the text to the child's input; false when it could not.
    bool write(const std::string& text);
    // Closes the child's input, so that it reads end of input.
    bool closeInput();

    // The system's text for an errno value.
    static std::string errorText(int code);
    // The command line as written to the log: the quoted program path and
    // every argument followed by a space, arguments with spaces in double
    // quotes, values of options whose name contains "password" masked.
    static std::string commandLine(const boost::filesystem::path& program, const std::vector<std::string>& arguments);

    // Set before start; empty means the caller's current directory.
    boost::filesystem::path workingDirectory;
    // Has no effect here: children have no windows of their own.
    bool showWindow = false;

private:
    enum class ChildState
    {
        Running,
        Ended,
        // Never started, or its status cannot be read.
        Unknown
    };
    static constexpr int sentTerm = 1;
    static constexpr int sentKill = 2;

    // Collects the child's status once it has ended.
    ChildState state(bool reportFailure);
    bool sendSignal(int signal);
    void closeDescriptors();

    bool killOnDestruction;
    pid_t pid = -1;
    int pidDescriptor = -1;
    int inputWrite = -1;
    int outputRead = -1;

    // Guards the reaped status, which isRunning and waitFor both collect.
    std::mutex statusMutex;
    bool reaped = false;
    int status = 0;
    // Which of sentTerm and sentKill reached the child.
    int sentSignals = 0;
};

} // namespace ut
