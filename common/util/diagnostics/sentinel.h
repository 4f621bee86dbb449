#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

// Run-time checks of data that many threads may read and one thread at a time
// may write, but never both at once. The checks only report violations to the
// error channel and the debug ring stream; they never block or change what the
// guarded code does.
namespace ut::rcd
{

// The watch over one piece of data: the threads inside a reading section and
// the thread inside a writing section. Neither copied nor moved.
class Sentinel
{
public:
    Sentinel() = default;
    Sentinel(const Sentinel&) = delete;
    Sentinel& operator=(const Sentinel&) = delete;

    // Each takes the section's name for its reports. Any thread.
    void enterRead(const std::string& name);
    void leaveRead(const std::string& name);
    void enterWrite(const std::string& name);
    void leaveWrite(const std::string& name);

private:
    std::string readerList() const;

    // Taken directly (not through the timed lock guard), also while reporting.
    std::mutex mutex;
    std::set<std::thread::id> readers;
    std::optional<std::thread::id> writer;
};

// Marks a reading section for the lifetime of the object.
class ReadGuard
{
public:
    ReadGuard(Sentinel& sentinel, const std::string& name);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    Sentinel* sentinel;
    std::string name;
};

// Marks a writing section for the lifetime of the object.
class WriteGuard
{
public:
    WriteGuard(Sentinel& sentinel, const std::string& name);
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    Sentinel* sentinel;
    std::string name;
};

// The id as the standard stream writes it (a number, or "thread::id of a
// non-executing thread" for an empty id).
std::string threadIdText(std::thread::id id);

} // namespace ut::rcd
