#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ucontext_t;

namespace ut
{

class Json;

// The record of an error report: where it happened (the frames of a native or a
// script call stack), what went wrong and what kind of report it is. A plain value.
class StackTrace
{
public:
    struct Frame
    {
        std::uint64_t address = 0;
        std::string file;
        std::string function;
        // True when the address lies outside the program's own code.
        bool ext = false;
    };

    // Other threads' traces sent along with a report, by thread id: name and trace.
    using ThreadTraces = std::map<std::thread::id, std::pair<std::string, StackTrace>>;
    // The step that sends a report; see setSender.
    using Sender = void (*)(const StackTrace& trace, const ThreadTraces& threadTraces);

    // Captures the calling thread's stack; the innermost frame lies in the capture itself.
    StackTrace();
    // The stack of the thread that a signal interrupted, from the signal's
    // context: called in the handler, on that thread. The innermost frame is
    // the interrupted instruction.
    explicit StackTrace(const ucontext_t& context);
    // A script trace from a script error text: the message before "stack
    // traceback:" and one frame per traceback line. A text without traceback
    // becomes the message, untouched.
    static StackTrace fromScriptError(const std::string& text);

    std::string toString() const;
    bool empty() const;
    // The form sent in crash reports: the first 30 frames and the reference address.
    Json toJson() const;

    // Sends the trace as a crash report and blocks until the exchange is over;
    // failures are logged, never thrown. With sending switched off or no report
    // host set it writes "Crash report sending is disabled." to the information
    // channel.
    void send(const ThreadTraces& threadTraces = {}) const;
    // Replaces the sending step (null restores the real one); returns the
    // previous one. Tests record reports with it.
    static Sender setSender(Sender sender);

    std::vector<Frame> frames;
    std::uint64_t referenceAddress = 0;
    // 0: native trace, 1: script trace.
    int kind = 0;
    std::string message;
    std::string subtype;

private:
    struct NoCapture
    {
    };
    explicit StackTrace(NoCapture) {}
};

std::ostream& operator<<(std::ostream& stream, const StackTrace& trace);
std::string toString(const StackTrace& trace);

// Captures the calling thread and writes the trace to standard output and the
// log file stream, whatever the log's file-copy switches say.
void printStackTrace();

} // namespace ut
