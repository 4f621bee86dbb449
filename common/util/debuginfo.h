#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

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

// "<name> [<thread id>]", with the calling thread's id when none is given.
std::string threadKey(const std::string& name, std::thread::id id = std::this_thread::get_id());

} // namespace ut::dbgi
