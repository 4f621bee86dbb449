#pragma once

#include "common/util/fixedstring.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <unordered_map>

namespace ut::dbgi
{

// An output stream that keeps the first and the most recent characters written
// to it in fixed memory, for crash reports. Writing takes no lock and allocates
// nothing; its buffer may be shared by many stream objects and threads.
class RingStream : public std::ostream
{
public:
    static constexpr std::size_t capacity = 20480;

    // The shared character store: a ring of the latest characters and the head
    // of the first ones. Each character claims its position atomically.
    class Buffer : public std::streambuf
    {
    public:
        Buffer();
        // The whole ring, oldest character first, trimmed.
        std::string tail() const;
        // The first min(count, capacity) characters, trimmed.
        std::string head() const;
        std::uint64_t count() const { return written.load(); }

    protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* text, std::streamsize length) override;

    private:
        void store(char character);

        // Relaxed atomics: readers may run while others write.
        std::unique_ptr<std::atomic<char>[]> ringBuffer;
        std::unique_ptr<std::atomic<char>[]> headBuffer;
        std::atomic<std::uint64_t> written{0};
    };

    // A stream over the process's ring.
    RingStream();
    // A stream over another buffer (not owned).
    explicit RingStream(Buffer& buffer);

    Buffer& buffer() const { return *ring; }
    // The text after the tail's last line end (the whole tail when it has none).
    std::string lastLine() const;

private:
    Buffer* ring;
};

// The process's ring buffer, created on first use and never destroyed.
RingStream::Buffer& processRing();

// The process's ring stream: each thread writes through its own stream object
// over the one process ring, so formatting state is never shared.
extern thread_local RingStream ringStream;

std::string ringHead();
std::string ringTail();

// The crash-info registry: named texts that describe the state of the process,
// carried by every crash report. Each text lives in a slot of fixed capacity that
// its holder may set at any time without a lock. Any thread; created on first use
// and never destroyed.
using InfoSlot = std::shared_ptr<FixedString>;
using InfoMap = std::unordered_map<std::string, InfoSlot>;

// "<name> [<thread id>]", with the calling thread's id when none is given.
std::string threadKey(const std::string& name, std::thread::id id = std::this_thread::get_id());

// Stores the text in a new slot of exactly its size under the key, replacing an
// earlier slot (whose holders keep it, unlisted); an empty text removes the key.
void registerInfo(const std::string& key, const std::string& text);
// The same under the calling thread's key for the name.
void registerThreadInfo(const std::string& name, const std::string& text);
// Nothing happens when the key is absent.
void unregisterInfo(const std::string& key);
void unregisterThreadInfo(const std::string& name);
// The slot under the key; a missing one is created empty with room for 255 characters.
InfoSlot getInfoSlot(const std::string& key);
InfoSlot getThreadInfoSlot(const std::string& name);
// The calling thread's slot for "CurrentFunction".
InfoSlot getCurrentFunctionSlot();
// The slot's text; empty when the key is absent.
std::string getInfo(const std::string& key);
// A copy of the registry; read the texts from it without holding any lock.
InfoMap collectInfo();
// "<key>: <text>" and a line end for every entry.
void writeInfo(std::ostream& stream);

// Refreshes the entries "Total memory in use (whole system)" and "Total memory
// in use by process" (bytes with SI prefixes). Called from each program's
// periodic update.
void refreshMemoryInfo();

// Sets a slot for the lifetime of the object and gives it its previous text back
// afterwards, so nested scopes restore each other.
class ScopedInfo
{
public:
    ScopedInfo(InfoSlot slot, const std::string& text);
    ~ScopedInfo();
    ScopedInfo(const ScopedInfo&) = delete;
    ScopedInfo& operator=(const ScopedInfo&) = delete;

private:
    InfoSlot slot;
    std::string previous;
};

// Crash handling runs on the crashing thread, which may itself hold any lock of
// the diagnostics. On that thread they only try their locks for a moment and
// skip a step whose lock stays busy. Once entered, the thread stays on it.
void enterCrashPath();
bool onCrashPath();
// Locks the mutex; on the crash path only tries for up to 100 ms, and the lock
// then owns nothing when the mutex stayed busy.
std::unique_lock<std::mutex> lockOrSkip(std::mutex& mutex);

// The graphics call in progress: a pointer to the caller's constant text (not
// copied); null clears it. Set and cleared by one thread, read by crash handling.
void setDebugInfo(const char* text);
// A copy of the text; empty when none is set.
std::string getDebugInfo();

} // namespace ut::dbgi
