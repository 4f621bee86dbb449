#include "common/util/diagnostics/logfile.h"

#include "common/util/diagnostics/debuginfo.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/timer.h"
#include "platform/console/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>

namespace ut::detail
{

namespace
{

// Reports about the log's own locks must stay out of the log file. On the
// crash path the lock is only tried, and the caller skips its step without it.
class LogLock
{
public:
    LogLock(std::mutex& mutex, const LockSite& site, const char* name)
    {
        if (ut::dbgi::onCrashPath())
            crashLock = ut::dbgi::lockOrSkip(mutex);
        else
            guard.emplace(mutex, site, name, LockTiming{}, LockReports::consoleOnly);
    }
    bool owned() const { return guard.has_value() || crashLock.owns_lock(); }

private:
    std::optional<TimedLockGuard<std::mutex>> guard;
    std::unique_lock<std::mutex> crashLock;
};

std::string quoted(const boost::filesystem::path& path)
{
    std::ostringstream text;
    text << path;
    return text.str();
}

} // namespace

MultiFileBuf::MultiFileBuf(std::uint64_t maxFileSize) : maxFileSize(maxFileSize)
{
}

MultiFileBuf::~MultiFileBuf()
{
    close();
}

bool MultiFileBuf::open(const boost::filesystem::path& path)
{
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    fd.store(opened, std::memory_order_release);
    return opened >= 0;
}

void MultiFileBuf::close()
{
    const int open = fd.exchange(-1);
    if (open >= 0)
        ::close(open);
}

void MultiFileBuf::writeFile(const std::string& text)
{
    const int open = fd.load(std::memory_order_acquire);
    if (open >= 0)
        platform::writeAll(open, text);
}

bool MultiFileBuf::initialize(const boost::filesystem::path& path)
{
    LogLock lock(fileMutex, UT_LOCK_SITE, "fileMutex");
    close();
    firstPath = path;
    nextSuffix = 0;
    writtenSize = 0;
    const bool opened = open(path);
    initialized.store(opened, std::memory_order_release);
    return opened;
}

void MultiFileBuf::finalize()
{
    LogLock lock(fileMutex, UT_LOCK_SITE, "fileMutex");
    initialized.store(false, std::memory_order_release);
    close();
}

std::streamsize MultiFileBuf::xsputn(const char* text, std::streamsize length)
{
    if (!isInitialized())
        return length;
    LogLock lock(bufferMutex, UT_LOCK_SITE, "bufferMutex");
    if (lock.owned())
        buffer.append(text, static_cast<size_t>(length));
    return length;
}

MultiFileBuf::int_type MultiFileBuf::overflow(int_type character)
{
    if (!isInitialized())
        return 0;
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return sync() == 0 ? 0 : traits_type::eof();
    LogLock lock(bufferMutex, UT_LOCK_SITE, "bufferMutex");
    if (lock.owned())
        buffer.push_back(traits_type::to_char_type(character));
    return 0;
}

int MultiFileBuf::sync()
{
    if (!isInitialized())
        return 0;
    std::string text;
    {
        LogLock lock(bufferMutex, UT_LOCK_SITE, "bufferMutex");
        if (!lock.owned())
            return 0;
        // A line end that arrived last belongs to the next line's write, so a
        // flush right after it leaves it pending: the file never ends with one.
        if (!buffer.empty() && buffer.back() == '\n')
        {
            text.assign(buffer, 0, buffer.size() - 1);
            buffer.assign(1, '\n');
        }
        else
        {
            text.swap(buffer);
        }
    }

    LogLock lock(fileMutex, UT_LOCK_SITE, "fileMutex");
    if (!lock.owned() || text.empty())
        return 0;
    if (writtenSize != 0 && maxFileSize != 0 && maxFileSize < writtenSize + text.size() + 250)
    {
        const char* suffix = nextSuffix == 1 ? "_b" : "_a";
        nextSuffix = nextSuffix == 1 ? 2 : 1;
        const boost::filesystem::path next =
            firstPath.parent_path() / (firstPath.stem().string() + suffix + firstPath.extension().string());
        writeFile("Continuing log in " + quoted(next) + "\n");
        close();
        open(next);
        writtenSize = 0;
        writeFile("Continued logging from " + quoted(firstPath) + "\n");
    }
    // Straight to the system: a crash or a kill loses no line written so far.
    writeFile(text);
    writtenSize += text.size() + 1;
    return 0;
}

TimeStampAdder::TimeStampAdder(std::streambuf* target) : target(target)
{
}

bool TimeStampAdder::stampIfLineStart(bool lineEnds)
{
    if (!atLineStart.exchange(lineEnds))
        return true;
    const std::string stamp = Timer::getCurrentTimeString() + "| ";
    return target->sputn(stamp.data(), static_cast<std::streamsize>(stamp.size())) ==
           static_cast<std::streamsize>(stamp.size());
}

std::streamsize TimeStampAdder::xsputn(const char* text, std::streamsize length)
{
    std::streamsize done = 0;
    while (done < length)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(text + done, '\n', length - done));
        const std::streamsize run = (lineEnd ? lineEnd - text : length) - done;
        if (run > 0)
        {
            if (!stampIfLineStart(false) || target->sputn(text + done, run) != run)
                return done;
            done += run;
        }
        if (lineEnd)
        {
            if (traits_type::eq_int_type(overflow('\n'), traits_type::eof()))
                return done;
            ++done;
        }
    }
    return done;
}

TimeStampAdder::int_type TimeStampAdder::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return target->pubsync() == 0 ? 0 : traits_type::eof();
    const char c = traits_type::to_char_type(character);
    if (!stampIfLineStart(c == '\n'))
        return traits_type::eof();
    if (c == '\n')
        target->pubsync();
    if (traits_type::eq_int_type(target->sputc(c), traits_type::eof()))
        return traits_type::eof();
    return character;
}

int TimeStampAdder::sync()
{
    return target->pubsync();
}

} // namespace ut::detail
