#include "common/util/diagnostics/filesecurer.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/system.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace
{

fs::path appended(const fs::path& path, const std::string& suffix)
{
    return fs::path(path.string() + suffix);
}

fs::path backupOf(const fs::path& path)
{
    return appended(path, "~");
}

// What the writer writes; renamed to the backup once it is complete on disk.
fs::path unfinishedOf(const fs::path& backup)
{
    return appended(backup, ".tmp");
}

fs::path instanceOf(const fs::path& path, int index)
{
    return appended(path, "." + std::to_string(index));
}

int64_t writeTime(const fs::path& path)
{
    return int64_t(fs::last_write_time(path));
}

std::string errorText(int error)
{
    return std::string("system:") + std::to_string(error) + "; " + std::strerror(error);
}

// Flushes a file's (or folder's) contents to the disk; an error number or 0.
int syncPath(const fs::path& path, bool folder)
{
    int fd = ::open(path.string().c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

fs::path folderOf(const fs::path& path)
{
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Writes `content` durably as `destination`: into a file beside it, flushed,
// renamed over it, and the folder flushed. An error number or 0.
int replaceDurably(const fs::path& destination, const std::vector<char>& content)
{
    fs::path temporary = appended(destination, "~.copy");
    int fd = ::open(temporary.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    size_t written = 0;
    int error = 0;
    while (written < content.size())
    {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = errno;
            break;
        }
        written += size_t(n);
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.string().c_str(), destination.string().c_str()) != 0)
        error = errno;
    if (error)
    {
        ::unlink(temporary.string().c_str());
        return error;
    }
    syncPath(folderOf(destination), true);
    return 0;
}

bool allZero(const std::vector<char>& content)
{
    return content.size() > 32 && std::all_of(content.begin(), content.end(), [](char c) { return c == 0; });
}

} // namespace

FileSecurer::~FileSecurer()
{
    complete();
}

bool FileSecurer::complete()
{
    if (!armed)
        return false;
    armed = false;
    try
    {
        fs::path unfinished = unfinishedOf(backup);
        if (!ut::exists(unfinished))
            return false;
        // Only a complete, flushed file becomes the backup, so a backup found
        // at load time is always whole.
        int error = syncPath(unfinished, false);
        if (error == 0 && ::rename(unfinished.string().c_str(), backup.string().c_str()) != 0)
            error = errno;
        if (error)
        {
            ut::out << "FileSecurer error: Unable to complete backup file " << unfinished << ": " << errorText(error)
                    << std::endl;
            ::unlink(unfinished.string().c_str());
            return false;
        }
        return secure(destination, backup);
    }
    catch (const std::exception& e)
    {
        ut::out << "FileSecurer error: Securing of file " << destination << " failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        ut::out << "FileSecurer error: Securing of file " << destination << " failed." << std::endl;
    }
    return false;
}

void FileSecurer::prepareWrite(const fs::path& path, int count)
{
    backup = backupOf(path);
    destination = chooseWriteInstance(path, count);
    armed = true;
}

fs::path FileSecurer::backupPath() const
{
    return unfinishedOf(backup);
}

fs::path FileSecurer::chooseWriteInstance(const fs::path& path, int count)
{
    if (count <= 0)
        return path;
    int oldest = 0;
    int64_t oldestTime = 0;
    for (int i = 0; i <= count; ++i)
    {
        fs::path instance = instanceOf(path, i);
        if (!ut::exists(instance))
            return instance;
        int64_t time = writeTime(instance);
        if (i == 0 || time < oldestTime)
        {
            oldest = i;
            oldestTime = time;
        }
    }
    return instanceOf(path, oldest);
}

bool FileSecurer::secure(const fs::path& destination, const fs::path& backup)
{
    Log::instance().trace(TraceType::io) << "Filesecurer moving " << backup << " to " << destination << std::endl;

    std::vector<char> content = ut::readFileBytes(backup);
    Log::instance().trace(TraceType::io) << "Filesecurer backup content size: " << content.size() << std::endl;

    // A zeroed backup is damage, not a save: it never replaces the destination.
    if (allZero(content))
    {
        ut::out << "FileSecurer error: Destination content is all 0" << std::endl;
        ut::out << "FileSecurer error: Backup content is all 0" << std::endl;
        return false;
    }

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        int error = replaceDurably(destination, content);
        if (error)
        {
            ut::out << "FileSecurer error: Error copying file from " << backup << " to " << destination << ": "
                    << errorText(error) << std::endl;
            continue;
        }

        std::vector<char> written = ut::readFileBytes(destination);
        Log::instance().trace(TraceType::io) << "Filesecurer destination content size: " << written.size()
                                             << std::endl;
        if (written != content)
        {
            ut::out << "FileSecurer error: Destination file and backup file don't have the same content." << std::endl;
            ut::out << "FileSecurer error: Destination file: " << destination << std::endl;
            ut::out << "FileSecurer error: Backup file: " << backup << std::endl;
            ut::sleep(10);
            continue;
        }

        if (::unlink(backup.string().c_str()) != 0)
            ut::out << "FileSecurer error: Error removing backup file " << backup << ": " << errorText(errno)
                    << std::endl;
        return true;
    }

    ut::out << "FileSecurer error: Securing of file " << destination << " failed, unable to move." << std::endl;
    return false;
}

void FileSecurer::restore(const fs::path& path)
{
    fs::path backup = backupOf(path);
    if (!ut::exists(backup))
        return;

    ut::out << "FileSecurer: Found backup file " << backup << ", trying to restore to " << path << "...";
    // Only a file can be a backup; anything else in its place holds no save.
    boost::system::error_code error;
    if (!fs::is_regular_file(backup, error))
    {
        ut::out << "FileSecurer error: Backup " << backup << " is not a file." << std::endl;
        return;
    }
    // A backup older than the file it would replace is stale: the file was
    // saved again after the interrupted save.
    if (ut::exists(path) && writeTime(backup) < writeTime(path))
    {
        ut::out << "FileSecurer error: Error copying file from " << backup << " to " << path
                << ": original file is newer than temporary backup." << std::endl;
    }
    else
    {
        secure(path, backup);
    }
    if (ut::exists(backup))
        ut::out << "Restoration failed." << std::endl;
}

std::vector<FileSecurer::Instance> FileSecurer::findInstances(const fs::path& path, int count)
{
    std::vector<Instance> instances;
    if (ut::exists(path))
        instances.push_back({path, writeTime(path)});
    for (int i = 0; i <= count; ++i)
    {
        fs::path instance = instanceOf(path, i);
        if (ut::exists(instance))
            instances.push_back({instance, writeTime(instance)});
    }

    if (count > 0 && instances.size() == size_t(count) + 1 &&
        std::all_of(instances.begin(), instances.end(),
                    [&](const Instance& i) { return i.time == instances.front().time; }))
    {
        ut::out << path << ": All instances have the same timestamp. This can lead to issues when loading."
                << std::endl;
    }

    std::sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) {
        if (a.time != b.time)
            return a.time > b.time;
        return b.path < a.path;
    });
    return instances;
}

bool FileSecurer::findNewestInstance(const fs::path& path, int count)
{
    armed = false;
    restore(path);
    auto instances = findInstances(path, count);
    if (instances.empty())
        return false;
    backup = instances.front().path;
    return true;
}

bool FileSecurer::readNewest(const fs::path& path, int count, const std::function<bool(const fs::path&)>& reader)
{
    armed = false;
    restore(path);
    auto instances = findInstances(path, count);
    if (instances.empty())
        return false;

    for (const auto& instance : instances)
    {
        try
        {
            return reader(instance.path);
        }
        catch (const std::exception& e)
        {
            ut::out << "FileSecurer error: Reading of file " << instance.path
                    << " failed, moving on to the next instance. Error: " << e.what() << std::endl;
        }
    }
    ut::out << "FileSecurer error: Reading of all instances of " << path.string() << " failed." << std::endl;
    return false;
}
