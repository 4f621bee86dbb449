#pragma once

#include "common/data/serializable.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class Matrix;
namespace ut
{
class uuid;
}

static_assert(std::endian::native == std::endian::little,
              "stream forms are little-endian and values are copied as raw bytes");

// The reading side of a byte stream: raw bytes from a read position that
// only moves forward. Never destroyed through this interface.
class IInDataStream
{
public:
    explicit IInDataStream(int readPosition = 0) : readPosition(readPosition) {}

    // Copies length bytes from the read position and advances it. A read
    // beyond the end throws std::out_of_range and changes nothing.
    virtual void read(void* destination, unsigned length) = 0;
    // Number of bytes in the buffer.
    virtual uint64_t size() const = 0;
    virtual void* data() = 0;
    virtual const void* data() const = 0;

    int getReadPosition() const { return readPosition; }
    // Bytes between the read position and the end of the buffer.
    uint64_t remaining() const;
    // Throws the stream's std::out_of_range unless length bytes remain to be
    // read; lets readers test a count from the data before allocating for it.
    void requireRemaining(uint64_t length) const;

protected:
    IInDataStream(const IInDataStream&) = default;
    IInDataStream& operator=(const IInDataStream&) = default;
    ~IInDataStream() = default;

    int readPosition;
};

// The writing side of a byte stream: raw bytes at a write position.
// Never destroyed through this interface.
class IOutDataStream
{
public:
    explicit IOutDataStream(int writePosition = 0) : writePosition(writePosition) {}

    // Copies length bytes to the write position and advances it, growing the
    // buffer as needed. A buffer that would reach 2 GiB throws
    // std::length_error and stays unchanged.
    virtual void write(const void* source, unsigned length) = 0;
    virtual void* data() = 0;
    virtual const void* data() const = 0;

    int getWritePosition() const { return writePosition; }
    // Throws std::length_error when writing length more bytes at the write
    // position would bring a stream to 2 GiB; lets a writer of several parts
    // fail before the first.
    void requireWritable(uint64_t length) const;

protected:
    IOutDataStream(const IOutDataStream&) = default;
    IOutDataStream& operator=(const IOutDataStream&) = default;
    ~IOutDataStream() = default;

    int writePosition;
};

// The growable byte buffer through which objects are saved, sent and copied.
// Values are written raw little-endian by the free operators below and read
// back in the same order. Separate 32-bit read and write positions, so a
// stream holds less than 2 GiB. No lock: one thread uses a stream at a time.
//
// Callers holding a DataStream (rather than one of its interfaces) get the
// inline operators below: one bounds check and a copy per value, no virtual
// call. They write the same bytes and fail the same way as write and read.
class DataStream : public IInDataStream, public IOutDataStream, public Serializable
{
public:
    // Largest number of bytes a stream holds.
    static constexpr uint64_t maxSize = 0x7fffffff;

    DataStream() = default;
    // A buffer of size zero bytes, e.g. to be filled through data() and read.
    explicit DataStream(unsigned size);
    DataStream(const DataStream& other);
    DataStream& operator=(const DataStream& other);
    // The source is left empty with both positions 0.
    DataStream(DataStream&& other) noexcept;
    DataStream& operator=(DataStream&& other) noexcept;
    ~DataStream() override;

    void read(void* destination, unsigned length) override;
    uint64_t size() const override { return used; }
    // May be null for an empty stream.
    void* data() override { return bytes; }
    const void* data() const override { return bytes; }
    void write(const void* source, unsigned length) override;

    // write and read without the virtual call: the common case inline, the
    // rest (growth, errors) through write and read.
    void writeBytes(const void* source, unsigned length)
    {
        const uint64_t end = uint64_t(uint32_t(writePosition)) + length;
        if (end <= capacity && length != 0) [[likely]]
        {
            std::memcpy(bytes + writePosition, source, length);
            commitWrite(uint32_t(end));
        }
        else
        {
            DataStream::write(source, length);
        }
    }
    void readBytes(void* destination, unsigned length)
    {
        if (length <= used - uint32_t(readPosition) && length != 0) [[likely]]
        {
            std::memcpy(destination, bytes + readPosition, length);
            readPosition += int(length);
        }
        else
        {
            DataStream::read(destination, length);
        }
    }
    // A 32-bit byte count, then the bytes: the form of strings and nested streams.
    void writeCounted(const void* source, uint64_t length)
    {
        const uint64_t end = uint64_t(uint32_t(writePosition)) + sizeof(uint32_t) + length;
        if (end <= capacity) [[likely]]
        {
            const auto count = uint32_t(length);
            unsigned char* target = bytes + writePosition;
            std::memcpy(target, &count, sizeof(count));
            if (length != 0)
                std::memcpy(target + sizeof(count), source, length);
            commitWrite(uint32_t(end));
        }
        else
        {
            writeCountedSlowly(source, length);
        }
    }
    // Reads the form of writeCounted into a string.
    void readCounted(std::string& value)
    {
        const uint32_t left = used - uint32_t(readPosition);
        if (left >= sizeof(uint32_t)) [[likely]]
        {
            uint32_t count = 0;
            const unsigned char* source = bytes + readPosition;
            std::memcpy(&count, source, sizeof(count));
            if (count <= left - sizeof(uint32_t)) [[likely]]
            {
                value.assign(reinterpret_cast<const char*>(source) + sizeof(count), count);
                readPosition += int(sizeof(count) + count);
                return;
            }
        }
        readCountedSlowly(value);
    }
    // Appends count values of trivially copyable T, read as raw bytes, to values;
    // as many as remain in full when fewer than count do, then the read of the
    // next one fails as a single read would.
    template <typename T, typename Allocator>
    void readArray(std::vector<T, Allocator>& values, uint32_t count)
    {
        const uint32_t fit = uint32_t((used - uint32_t(readPosition)) / sizeof(T));
        const uint32_t whole = count < fit ? count : fit;
        if (whole != 0)
        {
            const std::size_t first = values.size();
            values.resize(first + whole);
            std::memcpy(static_cast<void*>(values.data() + first), bytes + readPosition, std::size_t(whole) * sizeof(T));
            readPosition += int(whole * sizeof(T));
        }
        if (whole < count)
        {
            T value;
            DataStream::read(&value, sizeof(T));
        }
    }

    // Writes the stream nested: the byte count as 32 bits, then every byte.
    void serialize(IOutDataStream& out) const override;
    // Reads a nested stream: its bytes become this whole buffer, positions 0.
    void deserialize(IInDataStream& in) override;

    // Both positions to 0; the bytes stay.
    void rewind();
    // No bytes, both positions 0; the allocation stays.
    void clear();
    // Exactly size bytes (new ones zero), both positions 0.
    void resize(unsigned size);
    // The position must be smaller than size(), else std::invalid_argument.
    void setReadPosition(unsigned position);
    void setWritePosition(unsigned position);

    // Cuts every byte, whatever the positions, into pieces of maxSize bytes
    // (the last one holds the rest), each with positions 0, replacing the
    // pieces' content. When maxSize is at least size() returns false and
    // leaves pieces unchanged. A maxSize of 0 for a non-empty stream throws
    // std::invalid_argument.
    bool split(std::vector<DataStream>& pieces, size_t maxSize) const;
    // Becomes the bytes of all pieces one after the other, positions 0. Pieces
    // that together reach 2 GiB throw std::length_error; the stream is then
    // unchanged.
    void concatenate(const std::vector<DataStream>& pieces);

    // Same bytes; positions are not compared.
    bool operator==(const DataStream& other) const;

    // Replaces destination by the compression signature and a zlib stream of
    // this whole buffer. Returns zlib's result code, 0 on success.
    int compress(DataStream& destination, int level) const;
    // Inflates this whole buffer into destination when it carries the
    // compression signature, else copies it. Returns 0 on success, else a
    // negative zlib code with destination a copy of this stream; output
    // beyond maxOutput bytes fails with Z_MEM_ERROR.
    int decompress(DataStream& destination, uint64_t maxOutput = maxSize) const;
    // Whether the buffer begins with the compression signature.
    bool isCompressed() const;

    // Combines every byte i of the buffer, whatever the positions, with byte
    // i mod 16 of each key in turn (exclusive or). Obfuscation, not secrecy.
    void scramble(const std::vector<ut::uuid>& keys);
    // The inverse of scramble with the same keys.
    void unscramble(const std::vector<ut::uuid>& keys);

private:
    void commitWrite(uint32_t end)
    {
        writePosition = int(end);
        used = end > used ? end : used;
    }
    void writeCountedSlowly(const void* source, uint64_t length);
    void readCountedSlowly(std::string& value);
    // Moves the bytes to a new block of at least total bytes (at most
    // maxSize), grown geometrically; returns the old block for the caller to free.
    unsigned char* grow(uint64_t total, uint64_t asked);
    // Replaces the bytes by a copy of length bytes from source.
    void assign(const unsigned char* source, uint32_t length);

    // The first used bytes hold the stream; capacity bytes are allocated.
    // writePosition and readPosition never exceed used.
    unsigned char* bytes = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
};

namespace detail
{

template <typename T>
inline IOutDataStream& writeRaw(IOutDataStream& out, const T& value)
{
    out.write(&value, sizeof(T));
    return out;
}

template <typename T>
inline IInDataStream& readRaw(IInDataStream& in, T& value)
{
    in.read(&value, sizeof(T));
    return in;
}

template <typename Stream, typename Vector>
inline void writeComponents(Stream& out, const Vector& value)
{
    typename Vector::value_type components[Vector::length()];
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        components[i] = value[i];
    if constexpr (std::is_same_v<Stream, DataStream>)
        out.writeBytes(components, sizeof(components));
    else
        out.write(components, sizeof(components));
}

template <typename Stream, typename Vector>
inline void readComponents(Stream& in, Vector& value)
{
    typename Vector::value_type components[Vector::length()];
    if constexpr (std::is_same_v<Stream, DataStream>)
        in.readBytes(components, sizeof(components));
    else
        in.read(components, sizeof(components));
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        value[i] = components[i];
}

template <typename T, typename... Types>
inline constexpr bool isOneOf = (std::is_same_v<T, Types> || ...);

// The integers and floats that are streamed as their bytes.
template <typename T>
inline constexpr bool isRawStreamNumber = isOneOf<T, char, signed char, unsigned char, short, unsigned short, int,
                                                  unsigned int, long, unsigned long, long long, unsigned long long,
                                                  float, double>;

// The glm vectors that are streamed as their components.
template <typename T>
inline constexpr bool isStreamVector = isOneOf<T, glm::ivec2, glm::ivec3, glm::ivec4, glm::vec2, glm::vec3, glm::vec4,
                                               glm::dvec2, glm::dvec3, glm::dvec4>;

} // namespace detail

// A bool is one byte, 0 or 1; any non-zero byte reads as true.
inline IOutDataStream& operator<<(IOutDataStream& out, bool value)
{
    unsigned char byte = value ? 1 : 0;
    return detail::writeRaw(out, byte);
}
inline IInDataStream& operator>>(IInDataStream& in, bool& value)
{
    unsigned char byte = 0;
    detail::readRaw(in, byte);
    value = byte != 0;
    return in;
}

// Fixed-width integers and floats: their little-endian bytes. long is 64 bits here.
#define QUELSAR_RAW_STREAM_OPERATORS(Type)                                                                             \
    inline IOutDataStream& operator<<(IOutDataStream& out, Type value)                                                 \
    {                                                                                                                  \
        return detail::writeRaw(out, value);                                                                           \
    }                                                                                                                  \
    inline IInDataStream& operator>>(IInDataStream& in, Type& value)                                                   \
    {                                                                                                                  \
        return detail::readRaw(in, value);                                                                             \
    }

QUELSAR_RAW_STREAM_OPERATORS(char)
QUELSAR_RAW_STREAM_OPERATORS(signed char)
QUELSAR_RAW_STREAM_OPERATORS(unsigned char)
QUELSAR_RAW_STREAM_OPERATORS(short)
QUELSAR_RAW_STREAM_OPERATORS(unsigned short)
QUELSAR_RAW_STREAM_OPERATORS(int)
QUELSAR_RAW_STREAM_OPERATORS(unsigned int)
QUELSAR_RAW_STREAM_OPERATORS(long)
QUELSAR_RAW_STREAM_OPERATORS(unsigned long)
QUELSAR_RAW_STREAM_OPERATORS(long long)
QUELSAR_RAW_STREAM_OPERATORS(unsigned long long)
QUELSAR_RAW_STREAM_OPERATORS(float)
QUELSAR_RAW_STREAM_OPERATORS(double)

#undef QUELSAR_RAW_STREAM_OPERATORS

static_assert(sizeof(long) == 8 && sizeof(int) == 4 && sizeof(short) == 2, "fixed widths");

// A string is its byte count as 32 bits, then the bytes. Reading tests the
// count against the remaining bytes before allocating.
IOutDataStream& operator<<(IOutDataStream& out, const std::string& value);
IOutDataStream& operator<<(IOutDataStream& out, const char* value);
IInDataStream& operator>>(IInDataStream& in, std::string& value);

// Other pointers would silently turn into a bool.
template <typename T>
IOutDataStream& operator<<(IOutDataStream& out, const T* value) = delete;

// glm vectors and the float quaternion: components in order x, y, z, w.
#define QUELSAR_GLM_STREAM_OPERATORS(Type)                                                                             \
    inline IOutDataStream& operator<<(IOutDataStream& out, const Type& value)                                          \
    {                                                                                                                  \
        detail::writeComponents(out, value);                                                                           \
        return out;                                                                                                    \
    }                                                                                                                  \
    inline IInDataStream& operator>>(IInDataStream& in, Type& value)                                                   \
    {                                                                                                                  \
        detail::readComponents(in, value);                                                                             \
        return in;                                                                                                     \
    }

QUELSAR_GLM_STREAM_OPERATORS(glm::ivec2)
QUELSAR_GLM_STREAM_OPERATORS(glm::ivec3)
QUELSAR_GLM_STREAM_OPERATORS(glm::ivec4)
QUELSAR_GLM_STREAM_OPERATORS(glm::vec2)
QUELSAR_GLM_STREAM_OPERATORS(glm::vec3)
QUELSAR_GLM_STREAM_OPERATORS(glm::vec4)
QUELSAR_GLM_STREAM_OPERATORS(glm::dvec2)
QUELSAR_GLM_STREAM_OPERATORS(glm::dvec3)
QUELSAR_GLM_STREAM_OPERATORS(glm::dvec4)

#undef QUELSAR_GLM_STREAM_OPERATORS

IOutDataStream& operator<<(IOutDataStream& out, const glm::quat& value);
IInDataStream& operator>>(IInDataStream& in, glm::quat& value);

// A Matrix is its translation (three floats), then its rotation as a unit
// quaternion x, y, z, w: 28 bytes. Scale and shear are not kept; reading
// gives the rotation followed by the translation.
IOutDataStream& operator<<(IOutDataStream& out, const Matrix& value);
IInDataStream& operator>>(IInDataStream& in, Matrix& value);

// The same forms, inline, for a DataStream held as such. Templates that take
// only their exact types: a value that reaches one of the forms above through
// a conversion (an enum, a class convertible to a quaternion) keeps taking
// that form, and the choice among the overloads stays what it was.
template <typename T>
    requires detail::isRawStreamNumber<T> || std::is_same_v<T, bool>
inline DataStream& operator<<(DataStream& out, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        const unsigned char byte = value ? 1 : 0;
        out.writeBytes(&byte, 1);
    }
    else
    {
        out.writeBytes(&value, sizeof(T));
    }
    return out;
}

template <typename T>
    requires detail::isRawStreamNumber<T> || std::is_same_v<T, bool>
inline DataStream& operator>>(DataStream& in, T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        unsigned char byte = 0;
        in.readBytes(&byte, 1);
        value = byte != 0;
    }
    else
    {
        in.readBytes(&value, sizeof(T));
    }
    return in;
}

template <typename T>
    requires std::is_same_v<T, std::string>
inline DataStream& operator<<(DataStream& out, const T& value)
{
    out.writeCounted(value.data(), value.size());
    return out;
}

// C strings: a literal, a char array or a pointer to char; null writes "".
template <typename T>
    requires std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>
inline DataStream& operator<<(DataStream& out, const T& value)
{
    const char* pointer = value;
    const char* text = pointer ? pointer : "";
    out.writeCounted(text, std::strlen(text));
    return out;
}

template <typename T>
    requires std::is_same_v<T, std::string>
inline DataStream& operator>>(DataStream& in, T& value)
{
    in.readCounted(value);
    return in;
}

template <typename T>
    requires detail::isStreamVector<T>
inline DataStream& operator<<(DataStream& out, const T& value)
{
    detail::writeComponents(out, value);
    return out;
}

template <typename T>
    requires detail::isStreamVector<T>
inline DataStream& operator>>(DataStream& in, T& value)
{
    detail::readComponents(in, value);
    return in;
}

template <typename T>
    requires std::is_same_v<T, glm::quat>
inline DataStream& operator<<(DataStream& out, const T& value)
{
    const float components[4] = {value.x, value.y, value.z, value.w};
    out.writeBytes(components, sizeof(components));
    return out;
}

template <typename T>
    requires std::is_same_v<T, glm::quat>
inline DataStream& operator>>(DataStream& in, T& value)
{
    float components[4];
    in.readBytes(components, sizeof(components));
    value.x = components[0];
    value.y = components[1];
    value.z = components[2];
    value.w = components[3];
    return in;
}
