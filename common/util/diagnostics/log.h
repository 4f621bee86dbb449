#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace boost::filesystem
{
class path;
}

// Kinds of detail output that the "trace" option switches on by name. The
// enumerator names are the names the option accepts.
enum class TraceType : int
{
    network = 0,
    scripting = 1,
    threading = 2,
    io = 3,
    database = 4,
    input = 5,
    error = 6,
    warning = 7,
    exception = 8,
    user = 9,
    game = 10,
    system = 11,
    debug = 12,
    sound = 13,
    gl = 14,
};

class LogImpl;

// The process's log: the log file stream, the trace switches and the two flags
// that stop the console channels from copying into the file once standard
// output or error are redirected into it. Created on first use, never destroyed,
// so static initialisers and destructors may log.
class Log
{
public:
    static Log& instance();

    // The log file stream of the calling thread (each thread has its own stream
    // object over the shared, locked file buffer). Text written before
    // initialize or after finalize is dropped.
    std::ostream& fileStream();
    // fileStream while the type's switch is on, else a stream that discards
    // everything (also the calling thread's own).
    std::ostream& trace(TraceType type);
    bool isTraceEnabled(TraceType type) const;
    // The open log file's descriptor, -1 when none: crash handling writes its
    // fixed lines there without locks or allocation.
    int fileDescriptor() const;

    bool infoToFileDisabled() const;
    bool errorToFileDisabled() const;
    // Make std::cout / std::cerr write into the log file (time-stamped); the
    // channel's own copy into the file stops so nothing is written twice.
    void redirectStdoutToLog();
    void redirectStderrToLog();

    // Throws std::runtime_error "unknown trace type: <number>" outside 0..14.
    static std::string traceTypeName(TraceType type);
    // Trims the name, then compares case-sensitively; throws std::runtime_error
    // "unknown trace type: <trimmed name>" for anything else.
    static TraceType traceTypeFromName(const std::string& name);
    static std::vector<std::string> traceTypeNames();

    // Switches on the named types; "all" switches on every type and ends the
    // list. An unknown name throws before any switch changes.
    void enableTraces(const std::vector<std::string>& names);
    // "Enabled Traces: " and the name of every switched-on type, each followed
    // by a blank, then a line end.
    void printEnabledTraces(std::ostream& stream) const;

    // Starts file logging for the run: clears all trace switches, opens the file
    // (emptying it) and writes the "Main Thread ID: " line. A file that cannot be
    // opened ends the program with exit code 1 after an error message.
    void initialize(const boost::filesystem::path& path);
    // Ends file logging: gives std::cout/std::cerr their buffers back and closes
    // the file. Later writes to the file side are dropped.
    void finalize();

private:
    Log();
    LogImpl* impl;
};

namespace ut
{

// Bracket notation of sequences and pairs in log text: "[a, b]" and "<a, b>".
// Outside namespace ut, bring them in with `using ut::operator<<;`.
template <class A, class B>
std::ostream& operator<<(std::ostream& stream, const std::pair<A, B>& pair);
template <class T, class Allocator>
std::ostream& operator<<(std::ostream& stream, const std::vector<T, Allocator>& sequence);
template <class K, class V, class Compare, class Allocator>
std::ostream& operator<<(std::ostream& stream, const std::map<K, V, Compare, Allocator>& sequence);

// The two console channels' sets of output streams. The registry does not own
// the streams: whoever adds one removes it before destroying it. Created on first
// use and never destroyed.
class LogSinks
{
public:
    static LogSinks& instance();

    // Adding a stream that is there already, or removing one that is not, changes nothing.
    void addInfoSink(std::ostream* stream);
    void addErrorSink(std::ostream* stream);
    void removeInfoSink(std::ostream* stream);
    void removeErrorSink(std::ostream* stream);

    std::mutex infoMutex;
    std::mutex errorMutex;
    std::set<std::ostream*> infoSinks;
    std::set<std::ostream*> errorSinks;

private:
    LogSinks();
};

namespace detail
{
struct InfoChannelTag;
struct ErrorChannelTag;

using StreamWriter = void (*)(std::ostream&, const void*);

// One value to every sink of the channel under its mutex, then (outside the
// mutex) to the calling thread's log file stream unless the channel's copy is off.
void writeToInfoChannel(StreamWriter writer, const void* value);
void writeToErrorChannel(StreamWriter writer, const void* value);

template <class T>
void writeValue(std::ostream& stream, const void* value)
{
    stream << *static_cast<const T*>(value);
}

// While an object of this type lives on a thread, the channels of that thread
// write to their console streams only. Used by reports about the log's own locks,
// which must not enter the log file they wait for.
class ConsoleOnlyScope
{
public:
    ConsoleOnlyScope();
    ~ConsoleOnlyScope();
    ConsoleOnlyScope(const ConsoleOnlyScope&) = delete;
    ConsoleOnlyScope& operator=(const ConsoleOnlyScope&) = delete;
    static bool active();
};
} // namespace detail

// A console channel: a stateless object whose type fixes the channel, so every
// write picks its sinks, mutex and file-copy flag at compile time.
template <class Tag>
class LogChannel
{
public:
    static void write(detail::StreamWriter writer, const void* value)
    {
        if constexpr (std::is_same_v<Tag, detail::InfoChannelTag>)
            detail::writeToInfoChannel(writer, value);
        else
            detail::writeToErrorChannel(writer, value);
    }
};

// The information channel (standard output plus added streams, copied into the log file).
inline LogChannel<detail::InfoChannelTag> out;
// The error channel (standard error plus added streams, copied into the log file).
inline LogChannel<detail::ErrorChannelTag> err;

template <class Tag, class T>
LogChannel<Tag>& operator<<(LogChannel<Tag>& channel, const T& value)
{
    using Value = std::decay_t<T>;
    if constexpr (std::is_array_v<T>)
    {
        const char* text = value;
        LogChannel<Tag>::write(&detail::writeValue<const char*>, &text);
    }
    else
    {
        LogChannel<Tag>::write(&detail::writeValue<Value>, &value);
    }
    return channel;
}

// A null text writes nothing and leaves every stream's state alone.
template <class Tag>
LogChannel<Tag>& operator<<(LogChannel<Tag>& channel, const char* text)
{
    if (text)
        LogChannel<Tag>::write(&detail::writeValue<const char*>, &text);
    return channel;
}

template <class Tag>
LogChannel<Tag>& operator<<(LogChannel<Tag>& channel, char* text)
{
    return channel << static_cast<const char*>(text);
}

// Manipulators (std::endl, std::flush, std::hex, ...) are applied to every stream.
template <class Tag>
LogChannel<Tag>& operator<<(LogChannel<Tag>& channel, std::ostream& (*manipulator)(std::ostream&))
{
    LogChannel<Tag>::write(
        [](std::ostream& stream, const void* m) {
            (*reinterpret_cast<std::ostream& (*const*)(std::ostream&)>(m))(stream);
        },
        &manipulator);
    return channel;
}

template <class Tag>
LogChannel<Tag>& operator<<(LogChannel<Tag>& channel, std::ios_base& (*manipulator)(std::ios_base&))
{
    LogChannel<Tag>::write(
        [](std::ostream& stream, const void* m) {
            (*reinterpret_cast<std::ios_base& (*const*)(std::ios_base&)>(m))(stream);
        },
        &manipulator);
    return channel;
}

// A progress line of start-up: "<text>..." when it begins, "<endText>" and a
// line end when it ends; a step that ended inside this one makes this one repeat
// its text first. Main thread only.
class LogStep
{
public:
    LogStep(std::string text, std::string endText);
    ~LogStep();
    LogStep(const LogStep&) = delete;
    LogStep& operator=(const LogStep&) = delete;

private:
    std::string text;
    std::string endText;
    int stepCount;
};

namespace detail
{
template <class Iterator>
std::string joinForLog(Iterator begin, Iterator end)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (Iterator it = begin; it != end; ++it)
    {
        if (it != begin)
            text << ", ";
        text << *it;
    }
    return text.str();
}
} // namespace detail

template <class A, class B>
std::ostream& operator<<(std::ostream& stream, const std::pair<A, B>& pair)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "<" << pair.first << ", " << pair.second << ">";
    return stream << text.str();
}

template <class T, class Allocator>
std::ostream& operator<<(std::ostream& stream, const std::vector<T, Allocator>& sequence)
{
    return stream << "[" << detail::joinForLog(sequence.begin(), sequence.end()) << "]";
}

template <class K, class V, class Compare, class Allocator>
std::ostream& operator<<(std::ostream& stream, const std::map<K, V, Compare, Allocator>& sequence)
{
    return stream << "[" << detail::joinForLog(sequence.begin(), sequence.end()) << "]";
}

} // namespace ut
