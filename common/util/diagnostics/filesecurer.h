#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <vector>

// Makes saving a file safe against interruption, optionally rotating over
// numbered instances. A save writes the file that `backupPath` names; when the
// securer ends it completes that file as the backup P + "~", moves the backup
// over the destination, verifies the copy and only then removes the backup.
// A backup found at load time is the trace of an interrupted save and is
// restored first. A securer belongs to the thread that saves or loads.
class FileSecurer
{
public:
    // One existing instance file and its last write time in seconds.
    struct Instance
    {
        boost::filesystem::path path;
        int64_t time = 0;
    };

    FileSecurer() = default;
    FileSecurer(const FileSecurer&) = delete;
    FileSecurer& operator=(const FileSecurer&) = delete;
    // When armed and the writer finished its file: completes the save. Never throws.
    ~FileSecurer();

    // Arms the securer for saving `path` with `count` rotating instances (0: the path itself).
    void prepareWrite(const boost::filesystem::path& path, int count);
    // The file the writer writes. It becomes the backup only when the securer ends,
    // so a writer that fails part-way removes it (or calls disarm) and the
    // destination stays as it was.
    boost::filesystem::path backupPath() const;
    // Forgets a prepared save: the destination is left alone.
    void disarm() { armed = false; }
    // Completes a prepared save now instead of at the end: true when the
    // destination holds the written file. A written file that cannot become
    // the backup is removed. Disarms; never throws.
    bool complete();

    // The file the next save of `path` with `count` instances replaces.
    static boost::filesystem::path chooseWriteInstance(const boost::filesystem::path& path, int count);
    // Moves the backup over the destination with verification; false (after
    // information lines) when that failed, and the backup stays then.
    static bool secure(const boost::filesystem::path& destination, const boost::filesystem::path& backup);
    // Restores the backup of `path` over it when one exists and is not older.
    static void restore(const boost::filesystem::path& path);
    // Existing instances of `path` (the path itself included), newest first.
    static std::vector<Instance> findInstances(const boost::filesystem::path& path, int count);

    // Restores, then looks for instances; true when there is one, and the
    // newest one's path is then `newestInstance()`.
    bool findNewestInstance(const boost::filesystem::path& path, int count);
    const boost::filesystem::path& newestInstance() const { return backup; }
    // Restores, then hands instances newest first to `reader` until one is read
    // without an exception; the reader's answer is the result.
    bool readNewest(const boost::filesystem::path& path, int count,
                    const std::function<bool(const boost::filesystem::path&)>& reader);

private:
    boost::filesystem::path destination;
    boost::filesystem::path backup;
    bool armed = false;
};
