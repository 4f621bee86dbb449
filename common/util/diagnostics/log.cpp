#include "common/util/diagnostics/log.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/logfile.h"
#include "common/util/strings.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <atomic>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>
#include <unistd.h>

class LogImpl
{
public:
    std::atomic<bool> errorToFileDisabled{false};
    std::atomic<bool> infoToFileDisabled{false};
    std::array<std::atomic<bool>, 15> traceSwitches{};
    ut::detail::MultiFileBuf fileBuffer;
    ut::detail::TimeStampAdder timeStampAdder{&fileBuffer};
    // What the log file streams write into: the file buffer directly, or the
    // time-stamp adder in front of it while a file is open.
    std::atomic<std::streambuf*> fileSide{&fileBuffer};
    std::streambuf* savedCoutBuffer = nullptr;
    std::streambuf* savedCerrBuffer = nullptr;
};

namespace
{

const std::array<const char*, 15> traceNames = {"network", "scripting", "threading", "io",   "database",
                                                 "input",   "error",     "warning",   "exception", "user",
                                                 "game",    "system",    "debug",     "sound", "gl"};

// Each thread writes through stream objects of its own, so no two threads share
// a stream's formatting flags or state; the buffers behind them are shared.
struct ThreadStreams
{
    std::ostream file{nullptr};
    std::ostream discard{nullptr};

    ThreadStreams()
    {
        file.imbue(std::locale::classic());
        discard.imbue(std::locale::classic());
    }
    ~ThreadStreams();
};

// Set when the calling thread's streams are gone (thread or process exit), so
// later writes on it use shared fallback streams instead.
thread_local bool threadStreamsGone = false;

ThreadStreams::~ThreadStreams()
{
    threadStreamsGone = true;
}

ThreadStreams& threadStreams()
{
    thread_local ThreadStreams streams;
    if (threadStreamsGone)
    {
        alignas(ThreadStreams) static unsigned char storage[sizeof(ThreadStreams)];
        static ThreadStreams* fallback = new (storage) ThreadStreams();
        return *fallback;
    }
    return streams;
}

thread_local int consoleOnlyDepth = 0;

int finishedSteps = 0;

} // namespace

// ---------------------------------------------------------------------------
// Log

Log::Log()
{
    alignas(LogImpl) static unsigned char storage[sizeof(LogImpl)];
    impl = new (storage) LogImpl();
}

Log& Log::instance()
{
    // Never destroyed: static destructors may still log.
    alignas(Log) static unsigned char storage[sizeof(Log)];
    static Log* log = new (storage) Log();
    return *log;
}

std::ostream& Log::fileStream()
{
    std::ostream& stream = threadStreams().file;
    std::streambuf* side = impl->fileSide.load(std::memory_order_acquire);
    if (stream.rdbuf() != side)
        stream.rdbuf(side);
    else if (!stream.good())
        stream.clear(); // a failure of one write must not silence the log
    return stream;
}

std::ostream& Log::trace(TraceType type)
{
    if (isTraceEnabled(type))
        return fileStream();
    return threadStreams().discard;
}

bool Log::isTraceEnabled(TraceType type) const
{
    const auto index = static_cast<size_t>(type);
    return index < impl->traceSwitches.size() && impl->traceSwitches[index].load(std::memory_order_relaxed);
}

int Log::fileDescriptor() const
{
    return impl->fileBuffer.descriptor();
}

bool Log::infoToFileDisabled() const
{
    return impl->infoToFileDisabled.load();
}

bool Log::errorToFileDisabled() const
{
    return impl->errorToFileDisabled.load();
}

void Log::redirectStdoutToLog()
{
    impl->infoToFileDisabled = true;
    std::streambuf* previous = std::cout.rdbuf(impl->fileSide.load());
    if (!impl->savedCoutBuffer)
        impl->savedCoutBuffer = previous;
}

void Log::redirectStderrToLog()
{
    impl->errorToFileDisabled = true;
    std::streambuf* previous = std::cerr.rdbuf(impl->fileSide.load());
    if (!impl->savedCerrBuffer)
        impl->savedCerrBuffer = previous;
}

std::string Log::traceTypeName(TraceType type)
{
    const int value = static_cast<int>(type);
    if (value < 0 || value >= static_cast<int>(traceNames.size()))
        throw std::runtime_error("unknown trace type: " + std::to_string(value));
    return traceNames[static_cast<size_t>(value)];
}

TraceType Log::traceTypeFromName(const std::string& name)
{
    const std::string wanted = ut::trim(name);
    for (size_t i = 0; i < traceNames.size(); ++i)
    {
        if (wanted == traceNames[i])
            return static_cast<TraceType>(i);
    }
    throw std::runtime_error("unknown trace type: " + wanted);
}

std::vector<std::string> Log::traceTypeNames()
{
    return {traceNames.begin(), traceNames.end()};
}

void Log::enableTraces(const std::vector<std::string>& names)
{
    std::vector<TraceType> types;
    for (const auto& name : names)
    {
        if (name == "all")
        {
            for (size_t i = 0; i < traceNames.size(); ++i)
                types.push_back(static_cast<TraceType>(i));
            break;
        }
        types.push_back(traceTypeFromName(name));
    }
    for (TraceType type : types)
        impl->traceSwitches[static_cast<size_t>(type)] = true;
}

void Log::printEnabledTraces(std::ostream& stream) const
{
    std::string line = "Enabled Traces: ";
    for (size_t i = 0; i < traceNames.size(); ++i)
    {
        if (impl->traceSwitches[i])
            line += std::string(traceNames[i]) + " ";
    }
    stream << line << std::endl;
}

void Log::initialize(const boost::filesystem::path& path)
{
    for (auto& traceSwitch : impl->traceSwitches)
        traceSwitch = false;
    if (!impl->fileBuffer.initialize(path))
    {
        std::ostringstream text;
        text << "Failed to init logging in file: " << path;
        std::cout.flush();
        std::cerr << text.str() << std::endl;
        // Other threads may still run: no static destructors.
        _exit(1);
    }
    impl->timeStampAdder.restart();
    impl->fileSide.store(&impl->timeStampAdder, std::memory_order_release);
    fileStream() << "Main Thread ID: " << std::this_thread::get_id() << std::endl;
}

void Log::finalize()
{
    if (impl->savedCoutBuffer)
        std::cout.rdbuf(impl->savedCoutBuffer);
    if (impl->savedCerrBuffer)
        std::cerr.rdbuf(impl->savedCerrBuffer);
    impl->savedCoutBuffer = nullptr;
    impl->savedCerrBuffer = nullptr;
    impl->fileSide.store(&impl->fileBuffer, std::memory_order_release);
    impl->fileBuffer.finalize();
}

namespace ut
{

// ---------------------------------------------------------------------------
// Channels

LogSinks::LogSinks() : infoSinks{&std::cout}, errorSinks{&std::cerr}
{
}

LogSinks& LogSinks::instance()
{
    // Never destroyed: static destructors may still log.
    alignas(LogSinks) static unsigned char storage[sizeof(LogSinks)];
    static LogSinks* sinks = new (storage) LogSinks();
    return *sinks;
}

void LogSinks::addInfoSink(std::ostream* stream)
{
    std::lock_guard lock(infoMutex);
    infoSinks.insert(stream);
}

void LogSinks::addErrorSink(std::ostream* stream)
{
    std::lock_guard lock(errorMutex);
    errorSinks.insert(stream);
}

void LogSinks::removeInfoSink(std::ostream* stream)
{
    std::lock_guard lock(infoMutex);
    infoSinks.erase(stream);
}

void LogSinks::removeErrorSink(std::ostream* stream)
{
    std::lock_guard lock(errorMutex);
    errorSinks.erase(stream);
}

namespace detail
{

namespace
{
void writeToChannel(std::mutex& mutex, const std::set<std::ostream*>& sinks, bool copyToFile, StreamWriter writer,
                    const void* value)
{
    {
        // On the crash path a channel that stays busy is skipped.
        const auto lock = ut::dbgi::lockOrSkip(mutex);
        if (lock.owns_lock())
        {
            for (std::ostream* sink : sinks)
                writer(*sink, value);
        }
    }
    if (copyToFile && !ConsoleOnlyScope::active())
        writer(Log::instance().fileStream(), value);
}
} // namespace

void writeToInfoChannel(StreamWriter writer, const void* value)
{
    LogSinks& sinks = LogSinks::instance();
    writeToChannel(sinks.infoMutex, sinks.infoSinks, !Log::instance().infoToFileDisabled(), writer, value);
}

void writeToErrorChannel(StreamWriter writer, const void* value)
{
    LogSinks& sinks = LogSinks::instance();
    writeToChannel(sinks.errorMutex, sinks.errorSinks, !Log::instance().errorToFileDisabled(), writer, value);
}

ConsoleOnlyScope::ConsoleOnlyScope()
{
    ++consoleOnlyDepth;
}

ConsoleOnlyScope::~ConsoleOnlyScope()
{
    --consoleOnlyDepth;
}

bool ConsoleOnlyScope::active()
{
    return consoleOnlyDepth > 0;
}

} // namespace detail

// ---------------------------------------------------------------------------
// Progress lines

LogStep::LogStep(std::string text, std::string endText)
    : text(std::move(text)), endText(std::move(endText)), stepCount(finishedSteps)
{
    ut::out << this->text << "..." << std::flush;
}

LogStep::~LogStep()
{
    if (finishedSteps != stepCount)
        ut::out << text;
    ut::out << endText << std::endl;
    ++finishedSteps;
}

} // namespace ut
