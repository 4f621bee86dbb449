#pragma once

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <streambuf>
#include <string>

namespace ut::detail
{

// The file end of the log: collects text in memory and writes it to the current
// log file whenever it is synchronised (at each line end). When a file would pass
// maxFileSize, logging continues in "<stem>_a<ext>", then alternately "_b" and
// "_a" (each emptied when opened), beside the first file. Every synchronisation
// reaches the system at once. Failures never throw; a failed write loses only
// its own text. Any thread.
class MultiFileBuf : public std::streambuf
{
public:
    explicit MultiFileBuf(std::uint64_t maxFileSize = 10'000'000);
    ~MultiFileBuf() override;

    // Opens (and empties) the first file of the run; false when it cannot be opened.
    bool initialize(const boost::filesystem::path& path);
    // Closes the file; text not yet synchronised is dropped, as is everything later.
    void finalize();
    bool isInitialized() const { return initialized.load(std::memory_order_acquire); }
    // The open file's descriptor (-1 when none), for the crash handler's fixed
    // lines, written without locks or allocation.
    int descriptor() const { return fd.load(std::memory_order_acquire); }

protected:
    std::streamsize xsputn(const char* text, std::streamsize length) override;
    int_type overflow(int_type character) override;
    int sync() override;

private:
    bool open(const boost::filesystem::path& path);
    void close();
    void writeFile(const std::string& text);

    std::atomic<bool> initialized{false};
    std::uint64_t maxFileSize;
    int nextSuffix = 0;
    std::uint64_t writtenSize = 0;
    std::atomic<int> fd{-1};
    boost::filesystem::path firstPath;
    std::mutex bufferMutex;
    std::mutex fileMutex;
    std::string buffer;
};

// Puts "<local date and time>| " before every line that passes through it and
// synchronises its target before each line end, so the target writes whole lines.
// Has no buffer of its own; any thread.
class TimeStampAdder : public std::streambuf
{
public:
    explicit TimeStampAdder(std::streambuf* target);
    // The next character starts a line.
    void restart() { atLineStart.store(true); }

protected:
    int_type overflow(int_type character) override;
    // Passes each run of text within a line on in one piece.
    std::streamsize xsputn(const char* text, std::streamsize length) override;
    int sync() override;

private:
    bool stampIfLineStart(bool lineEnds);

    std::streambuf* target;
    std::atomic<bool> atLineStart{true};
};

} // namespace ut::detail
