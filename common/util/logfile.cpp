#include "common/util/logfile.h"

#include "common/util/timedlockguard.h"
#include "common/util/timer.h"

#include <cstring>
#include <ostream>

namespace ut::detail
{

namespace
{

// Reports about the log's own locks must stay out of the log file.
template <class Mutex>
struct LogLock : TimedLockGuard<Mutex>
{
    LogLock(Mutex& mutex, const LockSite& site, const char* name)
        : TimedLockGuard<Mutex>(mutex, site, name, LockTiming{}, LockReports::consoleOnly)
    {
    }
};

} // namespace

MultiFileBuf::MultiFileBuf(std::uint64_t maxFileSize) : maxFileSize(maxFileSize)
{
}

MultiFileBuf::~MultiFileBuf()
{
    if (file.is_open())
        file.close();
}

bool MultiFileBuf::initialize(const boost::filesystem::path& path)
{
    LogLock lock(fileMutex, UT_LOCK_SITE, "fileMutex");
    firstPath = path;
    file.open(path.string(), std::ios::out | std::ios::trunc);
    if (file.is_open())
        file.clear();
    else
        file.setstate(std::ios::failbit);
    writtenSize = 0;
    const bool opened = !file.fail() && !file.bad();
    initialized.store(opened, std::memory_order_release);
    return file.is_open();
}

void MultiFileBuf::finalize()
{
    LogLock lock(fileMutex, UT_LOCK_SITE, "fileMutex");
    initialized.store(false, std::memory_order_release);
    if (file.is_open())
        file.close();
}

std::streamsize MultiFileBuf::xsputn(const char* text, std::streamsize length)
{
    if (!isInitialized())
        return length;
    LogLock lock(bufferMutex, UT_LOCK_SITE, "bufferMutex");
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
    if (!text.empty())
    {
        if (writtenSize != 0 && maxFileSize != 0 && maxFileSize < writtenSize + text.size() + 250)
        {
            const char* suffix = nextSuffix == 1 ? "_b" : "_a";
            nextSuffix = nextSuffix == 1 ? 2 : 1;
            const boost::filesystem::path next = firstPath.parent_path() /
                (firstPath.stem().string() + suffix + firstPath.extension().string());
            file << "Continuing log in " << next << "\n";
            file.flush();
            file.close();
            file.open(next.string(), std::ios::out | std::ios::trunc);
            if (file.is_open())
                file.clear();
            else
                file.setstate(std::ios::failbit);
            writtenSize = 0;
            file << "Continued logging from " << firstPath << "\n";
            file.flush();
        }
        file << text;
        writtenSize += text.size() + 1;
    }
    // Every line reaches the system at once, so a crash loses none of them.
    file.flush();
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
