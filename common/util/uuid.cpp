#include "common/util/uuid.h"

#include "common/data/datastream.h"
#include "common/util/work/threadlocal.h"

#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>

namespace
{

// The random source of one thread's uuids, seeded from the system's entropy
// with more than a single 32-bit word, so that generators of different threads
// and runs do not share a sequence.
struct UuidGenerator
{
    UuidGenerator()
    {
        std::random_device device;
        std::seed_seq seeds{device(), device(), device(), device(), device(), device(), device(), device()};
        engine.seed(seeds);
    }

    std::mt19937 engine;
};

[[noreturn]] void invalidText()
{
    throw std::runtime_error("invalid uuid string");
}

// A hex digit's value; any other character reads as 255.
unsigned digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 255;
}

uint64_t readWord(const uint8_t* bytes)
{
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

void writeWord(uint8_t* bytes, uint64_t word)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

} // namespace

namespace ut
{

uuid::uuid(uint64_t first, uint64_t second)
{
    writeWord(data, first);
    writeWord(data + 8, second);
}

uuid::uuid(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    if (n == 0)
        invalidText();
    const bool braced = text[0] == '{';
    if (braced)
        ++i;
    bool dashes = false;
    uint8_t bytes[16];
    for (int k = 0; k < 16; ++k)
    {
        if (k == 4)
        {
            if (i >= n)
                invalidText();
            dashes = text[i] == '-';
            if (dashes)
                ++i;
        }
        else if (dashes && (k == 6 || k == 8 || k == 10))
        {
            if (i >= n || text[i] != '-')
                invalidText();
            ++i;
        }
        if (i + 2 > n)
            invalidText();
        const unsigned high = digitValue(text[i]);
        const unsigned low = digitValue(text[i + 1]);
        bytes[k] = static_cast<uint8_t>((high << 4) | low);
        i += 2;
    }
    if (braced && (i >= n || text[i] != '}'))
        invalidText();
    std::memcpy(data, bytes, sizeof data);
}

uuid uuid::random()
{
    static ThreadLocalInitializer<UuidGenerator> generators;
    thread_local UuidGenerator* cached = nullptr;
    std::mt19937& engine = generators.getOrInitialize(cached).get()->engine;

    uuid id;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t draw = static_cast<uint32_t>(engine());
        for (int b = 0; b < 4; ++b)
            id.data[4 * k + b] = static_cast<uint8_t>(draw >> (8 * b));
    }
    id.data[8] = static_cast<uint8_t>((id.data[8] & 0xBF) | 0x80);
    id.data[6] = static_cast<uint8_t>((id.data[6] & 0x4F) | 0x40);
    return id;
}

bool uuid::isNil() const
{
    return compare(uuid()) == 0;
}

int uuid::compare(const uuid& other) const
{
    return std::memcmp(data, other.data, sizeof data);
}

std::string uuid::toString() const
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i)
    {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
        if (i == 3 || i == 5 || i == 7 || i == 9)
            text += '-';
    }
    return text;
}

uint64_t uuid::hash() const
{
    uint64_t h = 0;
    for (uint8_t b : data)
        h ^= b + 0x9e3779b9ULL + (h << 6) + (h >> 2);
    return h;
}

uint64_t uuid::firstWord() const
{
    return readWord(data);
}

uint64_t uuid::secondWord() const
{
    return readWord(data + 8);
}

IOutDataStream& operator<<(IOutDataStream& out, const uuid& id)
{
    out.write(id.data, sizeof id.data);
    return out;
}

IInDataStream& operator>>(IInDataStream& in, uuid& id)
{
    in.read(id.data, sizeof id.data);
    return in;
}

std::ostream& operator<<(std::ostream& out, const uuid& id)
{
    boost::uuids::uuid value;
    std::memcpy(value.data, id.data, sizeof id.data);
    return out << value;
}

std::string toString(const uuid& id)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << id;
    return text.str();
}

} // namespace ut
