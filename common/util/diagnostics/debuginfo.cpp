#include "common/util/diagnostics/debuginfo.h"

#include "common/util/diagnostics/systeminfo.h"
#include "common/util/math/numbertext.h"
#include "common/util/strings.h"
#include "common/util/timer.h"

#include <mutex>
#include <new>
#include <ostream>
#include <sstream>

namespace ut::dbgi
{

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
    if (length <= 0)
        return 0;
    // One claim for the whole piece keeps it together in the ring.
    const std::uint64_t first = written.fetch_add(static_cast<std::uint64_t>(length));
    for (std::streamsize i = 0; i < length; ++i)
    {
        const std::uint64_t position = first + static_cast<std::uint64_t>(i);
        ringBuffer[position % capacity].store(text[i], std::memory_order_relaxed);
        if (position < capacity)
            headBuffer[position].store(text[i], std::memory_order_relaxed);
    }
    return length;
}

std::string RingStream::Buffer::tail() const
{
    const std::uint64_t n = written.load();
    const std::size_t oldest = n % capacity;
    std::string text(capacity, '\n');
    for (std::size_t i = 0; i < capacity; ++i)
        text[i] = ringBuffer[(oldest + i) % capacity].load(std::memory_order_relaxed);
    return ut::trim(text);
}

std::string RingStream::Buffer::head() const
{
    const std::uint64_t n = written.load();
    std::string text(n < capacity ? n : capacity, '\n');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = headBuffer[i].load(std::memory_order_relaxed);
    return ut::trim(text);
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

namespace
{

// The registry and its mutex, never destroyed: static destructors may still
// unregister their entries. The mutex is taken directly, as crash reports read
// the registry while they report a stuck lock.
struct Registry
{
    std::mutex mutex;
    InfoMap entries;
};

Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* instance = new (storage) Registry();
    return *instance;
}

std::atomic<const char*> debugInfo{nullptr};

thread_local bool crashPath = false;

} // namespace

std::string threadKey(const std::string& name, std::thread::id id)
{
    std::ostringstream key;
    key.imbue(std::locale::classic());
    key << name << " [" << id << "]";
    return key.str();
}

} // namespace ut::dbgi

namespace ut::dbgi
{

void registerInfo(const std::string& key, const std::string& text)
{
    Registry& r = registry();
    if (text.empty())
        return unregisterInfo(key);
    auto slot = std::make_shared<FixedString>(text);
    const auto lock = lockOrSkip(r.mutex);
    if (lock.owns_lock())
        r.entries[key] = std::move(slot);
}

void registerThreadInfo(const std::string& name, const std::string& text)
{
    registerInfo(threadKey(name), text);
}

void unregisterInfo(const std::string& key)
{
    Registry& r = registry();
    const auto lock = lockOrSkip(r.mutex);
    if (lock.owns_lock())
        r.entries.erase(key);
}

void unregisterThreadInfo(const std::string& name)
{
    unregisterInfo(threadKey(name));
}

InfoSlot getInfoSlot(const std::string& key)
{
    Registry& r = registry();
    const auto lock = lockOrSkip(r.mutex);
    if (!lock.owns_lock())
        return std::make_shared<FixedString>();
    InfoSlot& slot = r.entries[key];
    if (!slot)
        slot = std::make_shared<FixedString>();
    return slot;
}

InfoSlot getThreadInfoSlot(const std::string& name)
{
    return getInfoSlot(threadKey(name));
}

InfoSlot getCurrentFunctionSlot()
{
    return getThreadInfoSlot("CurrentFunction");
}

std::string getInfo(const std::string& key)
{
    Registry& r = registry();
    const auto lock = lockOrSkip(r.mutex);
    if (!lock.owns_lock())
        return {};
    const auto found = r.entries.find(key);
    return found == r.entries.end() ? std::string() : found->second->str();
}

InfoMap collectInfo()
{
    Registry& r = registry();
    const auto lock = lockOrSkip(r.mutex);
    return lock.owns_lock() ? r.entries : InfoMap();
}

void writeInfo(std::ostream& stream)
{
    for (const auto& [key, slot] : collectInfo())
        stream << key << ": " << slot->str() << std::endl;
}

void refreshMemoryInfo()
{
    // Slots kept for the rest of the process; the first call makes them.
    static InfoSlot machine;
    static InfoSlot process;
    static std::mutex slotsMutex;
    {
        std::lock_guard lock(slotsMutex);
        if (!machine || !process)
        {
            machine = getInfoSlot("Total memory in use (whole system)");
            process = getInfoSlot("Total memory in use by process");
        }
    }
    machine->set(ut::toSIString(static_cast<double>(ut::getUsedPhysicalMemory()), "B", ""));
    process->set(ut::toSIString(static_cast<double>(ut::getProcessMemoryUsage()), "B", ""));
}

ScopedInfo::ScopedInfo(InfoSlot slot, const std::string& text) : slot(std::move(slot)), previous(this->slot->str())
{
    this->slot->set(text);
}

ScopedInfo::~ScopedInfo()
{
    slot->set(previous);
}

void enterCrashPath()
{
    crashPath = true;
}

bool onCrashPath()
{
    return crashPath;
}

std::unique_lock<std::mutex> lockOrSkip(std::mutex& mutex)
{
    if (!crashPath)
        return std::unique_lock(mutex);
    std::unique_lock lock(mutex, std::try_to_lock);
    const double giveUp = ut::preciseTime() + 0.1;
    while (!lock.owns_lock() && ut::preciseTime() < giveUp)
    {
        std::this_thread::yield();
        lock.try_lock();
    }
    return lock;
}

void setDebugInfo(const char* text)
{
    debugInfo.store(text, std::memory_order_release);
}

std::string getDebugInfo()
{
    const char* text = debugInfo.load(std::memory_order_acquire);
    return text ? std::string(text) : std::string();
}

} // namespace ut::dbgi
