#include "common/util/debuginfo.h"

#include <new>
#include <sstream>

namespace ut::dbgi
{

namespace
{

// Stands in for the string utilities' trim until they are available here.
std::string trimmed(std::string text)
{
    const char* blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

RingStream::Buffer::Buffer()
    : ringBuffer(new std::atomic<char>[capacity]), headBuffer(new std::atomic<char>[capacity])
{
    for (std::size_t i = 0; i < capacity; ++i)
    {
        ringBuffer[i].store('\n', std::memory_order_relaxed);
        headBuffer[i].store('\n', std::memory_order_relaxed);
    }
}

void RingStream::Buffer::store(char character)
{
    const std::uint64_t position = written.fetch_add(1);
    ringBuffer[position % capacity].store(character, std::memory_order_relaxed);
    if (position < capacity)
        headBuffer[position].store(character, std::memory_order_relaxed);
}

RingStream::Buffer::int_type RingStream::Buffer::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return 0;
    store(traits_type::to_char_type(character));
    return character;
}

std::streamsize RingStream::Buffer::xsputn(const char* text, std::streamsize length)
{
    for (std::streamsize i = 0; i < length; ++i)
        store(text[i]);
    return length;
}

std::string RingStream::Buffer::tail() const
{
    const std::uint64_t n = written.load();
    const std::size_t oldest = n % capacity;
    std::string text(capacity, '\n');
    for (std::size_t i = 0; i < capacity; ++i)
        text[i] = ringBuffer[(oldest + i) % capacity].load(std::memory_order_relaxed);
    return trimmed(std::move(text));
}

std::string RingStream::Buffer::head() const
{
    const std::uint64_t n = written.load();
    std::string text(n < capacity ? n : capacity, '\n');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = headBuffer[i].load(std::memory_order_relaxed);
    return trimmed(std::move(text));
}

RingStream::RingStream() : RingStream(processRing())
{
}

RingStream::RingStream(Buffer& buffer) : std::ostream(&buffer), ring(&buffer)
{
    imbue(std::locale::classic());
}

std::string RingStream::lastLine() const
{
    const std::string text = ring->tail();
    const auto lineEnd = text.rfind('\n');
    return lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
}

RingStream::Buffer& processRing()
{
    // Never destroyed: static destructors may still write to it.
    alignas(RingStream::Buffer) static unsigned char storage[sizeof(RingStream::Buffer)];
    static RingStream::Buffer* ring = new (storage) RingStream::Buffer();
    return *ring;
}

thread_local RingStream ringStream;

std::string ringHead()
{
    return processRing().head();
}

std::string ringTail()
{
    return processRing().tail();
}

std::string threadKey(const std::string& name, std::thread::id id)
{
    std::ostringstream key;
    key.imbue(std::locale::classic());
    key << name << " [" << id << "]";
    return key.str();
}

} // namespace ut::dbgi
