#pragma once

#include "common/data/serializable.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <bit>
#include <cstdint>
#include <string>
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
    ~DataStream() override = default;

    void read(void* destination, unsigned length) override;
    uint64_t size() const override { return buffer.size(); }
    // May be null for an empty stream.
    void* data() override { return buffer.data(); }
    const void* data() const override { return buffer.data(); }
    void write(const void* source, unsigned length) override;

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
    bool operator==(const DataStream& other) const { return buffer == other.buffer; }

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
    std::vector<unsigned char> buffer;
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

template <typename Vector>
inline IOutDataStream& writeComponents(IOutDataStream& out, const Vector& value)
{
    typename Vector::value_type components[Vector::length()];
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        components[i] = value[i];
    out.write(components, sizeof(components));
    return out;
}

template <typename Vector>
inline IInDataStream& readComponents(IInDataStream& in, Vector& value)
{
    typename Vector::value_type components[Vector::length()];
    in.read(components, sizeof(components));
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        value[i] = components[i];
    return in;
}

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
        return detail::writeComponents(out, value);                                                                    \
    }                                                                                                                  \
    inline IInDataStream& operator>>(IInDataStream& in, Type& value)                                                   \
    {                                                                                                                  \
        return detail::readComponents(in, value);                                                                      \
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
