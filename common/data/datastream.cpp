#include "common/data/datastream.h"

#include "common/util/math/matrix.h"
#include "common/util/uuid.h"

#include <glm/gtc/quaternion.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

// Marks compressed data; compared byte by byte, never interpreted.
constexpr unsigned char compressionSignature[32] = {0x31, 0x43, 0x34, 0x2E, 0x23, 0xB7, 0x40, 0x2D, 0x8A, 0x36, 0x32,
                                                    0x39, 0x56, 0xCB, 0x21, 0xBD, 0xBB, 0xD4, 0xC4, 0x9D, 0xBF, 0x50,
                                                    0x49, 0xDC, 0x8B, 0x54, 0x01, 0x0C, 0xEB, 0x40, 0xAD, 0x47};

// Input and output of zlib go in pieces of this many bytes.
constexpr unsigned compressionPiece = 0x40000;

bool hasCompressionSignature(const unsigned char* bytes, uint64_t size)
{
    return size >= sizeof(compressionSignature) &&
           std::memcmp(bytes, compressionSignature, sizeof(compressionSignature)) == 0;
}

[[noreturn]] void throwSizeError(uint64_t size)
{
    throw std::length_error("DataStream size " + std::to_string(size) + " exceeds the maximum of " +
                            std::to_string(DataStream::maxSize) + " bytes");
}

unsigned char* allocateBytes(uint64_t size)
{
    if (size == 0)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!bytes)
        throw std::bad_alloc();
    return bytes;
}

// Ends a zlib stream on every way out of a compression call.
struct DeflateEnd
{
    z_stream* stream;
    ~DeflateEnd() { deflateEnd(stream); }
};

struct InflateEnd
{
    z_stream* stream;
    ~InflateEnd() { inflateEnd(stream); }
};

[[noreturn]] void throwAccessError(uint64_t size, int64_t offset, uint64_t length)
{
    throw std::out_of_range("DataStream access error: Accessed data exceeds buffer size: " + std::to_string(size) +
                            ", offset: " + std::to_string(offset) + ", access size: " + std::to_string(length));
}

} // namespace

uint64_t IInDataStream::remaining() const
{
    uint64_t total = size();
    uint64_t position = readPosition < 0 ? 0 : uint64_t(readPosition);
    return position < total ? total - position : 0;
}

void IInDataStream::requireRemaining(uint64_t length) const
{
    if (readPosition < 0 || length > remaining())
        throwAccessError(size(), readPosition, length);
}

void IOutDataStream::requireWritable(uint64_t length) const
{
    uint64_t position = writePosition < 0 ? 0 : uint64_t(writePosition);
    if (length > DataStream::maxSize || position + length > DataStream::maxSize)
        throw std::length_error("DataStream access error: writing " + std::to_string(length) + " bytes at offset " +
                                std::to_string(position) + " exceeds the maximum buffer size of " +
                                std::to_string(DataStream::maxSize));
}

DataStream::DataStream(unsigned size)
{
    if (size > maxSize)
        throwSizeError(size);
    if (size != 0)
    {
        bytes = static_cast<unsigned char*>(std::calloc(size, 1));
        if (!bytes)
            throw std::bad_alloc();
    }
    used = size;
    capacity = size;
}

DataStream::DataStream(const DataStream& other)
    : IInDataStream(other), IOutDataStream(other), Serializable(other), bytes(allocateBytes(other.used)),
      used(other.used), capacity(other.used)
{
    if (used != 0)
        std::memcpy(bytes, other.bytes, used);
}

DataStream& DataStream::operator=(const DataStream& other)
{
    if (this != &other)
    {
        assign(other.bytes, other.used);
        readPosition = other.readPosition;
        writePosition = other.writePosition;
    }
    return *this;
}

DataStream::DataStream(DataStream&& other) noexcept
    : IInDataStream(other), IOutDataStream(other), Serializable(other), bytes(other.bytes), used(other.used),
      capacity(other.capacity)
{
    other.bytes = nullptr;
    other.used = 0;
    other.capacity = 0;
    other.readPosition = 0;
    other.writePosition = 0;
}

DataStream& DataStream::operator=(DataStream&& other) noexcept
{
    if (this != &other)
    {
        std::free(bytes);
        bytes = other.bytes;
        used = other.used;
        capacity = other.capacity;
        readPosition = other.readPosition;
        writePosition = other.writePosition;
        other.bytes = nullptr;
        other.used = 0;
        other.capacity = 0;
        other.readPosition = 0;
        other.writePosition = 0;
    }
    return *this;
}

DataStream::~DataStream()
{
    std::free(bytes);
}

bool DataStream::operator==(const DataStream& other) const
{
    return used == other.used && (used == 0 || std::memcmp(bytes, other.bytes, used) == 0);
}

void DataStream::assign(const unsigned char* source, uint32_t length)
{
    if (length > capacity)
    {
        unsigned char* replacement = allocateBytes(length);
        std::memcpy(replacement, source, length);
        std::free(bytes);
        bytes = replacement;
        capacity = length;
    }
    else if (length != 0)
    {
        std::memmove(bytes, source, length);
    }
    used = length;
}

unsigned char* DataStream::grow(uint64_t total, uint64_t asked)
{
    // Grow by the larger of the current size and the bytes asked for, so that
    // appending stays amortised constant time per byte.
    const uint64_t grown = uint64_t(used) + std::max<uint64_t>(used, asked);
    const uint64_t target = std::max<uint64_t>(total, std::min<uint64_t>(grown, maxSize));
    unsigned char* replacement = allocateBytes(target);
    if (used != 0)
        std::memcpy(replacement, bytes, used);
    unsigned char* previous = bytes;
    bytes = replacement;
    capacity = uint32_t(target);
    return previous;
}

void DataStream::read(void* destination, unsigned length)
{
    requireRemaining(length);
    if (length == 0)
        return;
    std::memcpy(destination, bytes + readPosition, length);
    readPosition += int(length);
}

void DataStream::write(const void* source, unsigned length)
{
    if (length == 0)
        return;
    requireWritable(length);
    const uint64_t end = uint64_t(writePosition) + length;
    if (end > capacity)
    {
        // The old block is freed only after the copy: the source may lie in it.
        unsigned char* previous = grow(end, length);
        std::memcpy(bytes + writePosition, source, length);
        std::free(previous);
    }
    else
    {
        std::memmove(bytes + writePosition, source, length);
    }
    commitWrite(uint32_t(end));
}

void DataStream::writeCountedSlowly(const void* source, uint64_t length)
{
    requireWritable(sizeof(uint32_t) + length);
    const auto count = uint32_t(length);
    write(&count, sizeof(count));
    write(source, count);
}

void DataStream::readCountedSlowly(std::string& value)
{
    static_cast<IInDataStream&>(*this) >> value;
}

void DataStream::serialize(IOutDataStream& out) const
{
    out.requireWritable(sizeof(unsigned) + uint64_t(used));
    out << unsigned(used);
    out.write(bytes, used);
}

void DataStream::deserialize(IInDataStream& in)
{
    readPosition = 0;
    writePosition = 0;
    unsigned count = 0;
    in >> count;
    in.requireRemaining(count);
    // Read into a fresh block: the source may be this stream.
    unsigned char* replacement = allocateBytes(count);
    try
    {
        in.read(replacement, count);
    }
    catch (...)
    {
        std::free(replacement);
        throw;
    }
    std::free(bytes);
    bytes = replacement;
    used = count;
    capacity = count;
    readPosition = 0;
    writePosition = 0;
}

void DataStream::rewind()
{
    readPosition = 0;
    writePosition = 0;
}

void DataStream::clear()
{
    used = 0;
    readPosition = 0;
    writePosition = 0;
}

void DataStream::resize(unsigned size)
{
    if (size > maxSize)
        throwSizeError(size);
    if (size > capacity)
        std::free(grow(size, size - used));
    if (size > used)
        std::memset(bytes + used, 0, size - used);
    used = size;
    readPosition = 0;
    writePosition = 0;
}

bool DataStream::split(std::vector<DataStream>& pieces, size_t maxSize) const
{
    if (maxSize >= used)
        return false;
    if (maxSize == 0)
        throw std::invalid_argument("DataStream::split: pieces of 0 bytes");
    pieces.clear();
    for (size_t begin = 0; begin < used; begin += maxSize)
    {
        const size_t length = std::min<size_t>(maxSize, used - begin);
        DataStream& piece = pieces.emplace_back();
        piece.assign(bytes + begin, uint32_t(length));
    }
    return true;
}

void DataStream::concatenate(const std::vector<DataStream>& pieces)
{
    // Summed in 64 bits: a 32-bit sum could wrap and under-allocate.
    uint64_t total = 0;
    for (const DataStream& piece : pieces)
        total += piece.used;
    if (total > maxSize)
        throwSizeError(total);
    // Joined in a fresh block: this stream may be one of the pieces.
    unsigned char* joined = allocateBytes(total);
    uint64_t offset = 0;
    for (const DataStream& piece : pieces)
    {
        if (piece.used != 0)
            std::memcpy(joined + offset, piece.bytes, piece.used);
        offset += piece.used;
    }
    std::free(bytes);
    bytes = joined;
    used = uint32_t(total);
    capacity = uint32_t(total);
    readPosition = 0;
    writePosition = 0;
}

void DataStream::setReadPosition(unsigned position)
{
    if (position >= used)
        throw std::invalid_argument("Read Position must be smaller than the buffer size");
    readPosition = int(position);
}

void DataStream::setWritePosition(unsigned position)
{
    if (position >= used)
        throw std::invalid_argument("Write Position must be smaller than the buffer size");
    writePosition = int(position);
}

IOutDataStream& operator<<(IOutDataStream& out, const std::string& value)
{
    out.requireWritable(sizeof(unsigned) + uint64_t(value.size()));
    out << unsigned(value.size());
    out.write(value.data(), unsigned(value.size()));
    return out;
}

IOutDataStream& operator<<(IOutDataStream& out, const char* value)
{
    return out << std::string(value ? value : "");
}

IInDataStream& operator>>(IInDataStream& in, std::string& value)
{
    unsigned count = 0;
    in >> count;
    in.requireRemaining(count);
    value.resize(count);
    in.read(value.data(), count);
    return in;
}

IOutDataStream& operator<<(IOutDataStream& out, const glm::quat& value)
{
    float components[4] = {value.x, value.y, value.z, value.w};
    out.write(components, sizeof(components));
    return out;
}

IInDataStream& operator>>(IInDataStream& in, glm::quat& value)
{
    float components[4];
    in.read(components, sizeof(components));
    value.x = components[0];
    value.y = components[1];
    value.z = components[2];
    value.w = components[3];
    return in;
}

namespace
{

// Unit length, except that a quaternion of length zero stays as it is.
glm::quat normalizedUnlessZero(const glm::quat& q)
{
    float length = glm::length(q);
    return length > 0.0f ? q / length : q;
}

// The rotation part with a scale taken off each axis, so that a scaled matrix
// still gives its rotation; axes of unit length are used as they are, which
// keeps the bytes of rigid transforms exact.
glm::mat3 rotationPart(const glm::mat4& m)
{
    glm::mat3 rotation(m);
    for (int axis = 0; axis < 3; ++axis)
    {
        float length = glm::length(rotation[axis]);
        if (length > 0.0f && std::abs(length - 1.0f) > 1e-4f)
            rotation[axis] /= length;
    }
    return rotation;
}

} // namespace

IOutDataStream& operator<<(IOutDataStream& out, const Matrix& value)
{
    const glm::mat4& m = value;
    glm::quat rotation = normalizedUnlessZero(glm::quat_cast(rotationPart(m)));
    float components[7] = {m[3].x, m[3].y, m[3].z, rotation.x, rotation.y, rotation.z, rotation.w};
    out.write(components, sizeof(components));
    return out;
}

IInDataStream& operator>>(IInDataStream& in, Matrix& value)
{
    float components[7];
    in.read(components, sizeof(components));
    glm::quat rotation;
    rotation.x = components[3];
    rotation.y = components[4];
    rotation.z = components[5];
    rotation.w = components[6];
    glm::mat4 m = glm::mat4_cast(normalizedUnlessZero(rotation));
    m[3] = glm::vec4(components[0], components[1], components[2], 1.0f);
    value = Matrix(m);
    return in;
}

int DataStream::compress(DataStream& destination, int level) const
{
    if (&destination == this)
    {
        DataStream result;
        int code = compress(result, level);
        if (code == Z_OK)
            destination = std::move(result);
        return code;
    }

    z_stream zs{};
    int code = deflateInit(&zs, level);
    if (code != Z_OK)
        return code;
    DeflateEnd end{&zs};

    destination.clear();
    destination.write(compressionSignature, sizeof(compressionSignature));

    std::vector<unsigned char> output(compressionPiece);
    size_t offset = 0;
    do
    {
        size_t piece = std::min<size_t>(compressionPiece, used - offset);
        bool last = offset + piece == used;
        zs.next_in = bytes + offset;
        zs.avail_in = unsigned(piece);
        do
        {
            zs.next_out = output.data();
            zs.avail_out = compressionPiece;
            if (deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                return Z_STREAM_ERROR;
            destination.write(output.data(), compressionPiece - zs.avail_out);
        } while (zs.avail_out == 0);
        offset += piece;
    } while (offset < used);

    destination.rewind();
    return Z_OK;
}

int DataStream::decompress(DataStream& destination, uint64_t maxOutput) const
{
    if (&destination == this)
    {
        DataStream result;
        int code = decompress(result, maxOutput);
        destination = std::move(result);
        return code;
    }

    if (!hasCompressionSignature(bytes, used))
    {
        destination = *this;
        return Z_OK;
    }

    z_stream zs{};
    int code = inflateInit(&zs);
    if (code != Z_OK)
        return code;
    InflateEnd end{&zs};

    auto fail = [&](int failure)
    {
        destination = *this;
        return failure;
    };

    destination.clear();
    maxOutput = std::min(maxOutput, maxSize);
    std::vector<unsigned char> output(compressionPiece);
    size_t offset = sizeof(compressionSignature);
    while (offset < used)
    {
        size_t piece = std::min<size_t>(compressionPiece, used - offset);
        zs.next_in = bytes + offset;
        zs.avail_in = unsigned(piece);
        offset += piece;
        do
        {
            zs.next_out = output.data();
            zs.avail_out = compressionPiece;
            code = inflate(&zs, Z_NO_FLUSH);
            if (code == Z_NEED_DICT)
                return fail(Z_DATA_ERROR);
            if (code == Z_DATA_ERROR || code == Z_MEM_ERROR)
                return fail(code);
            unsigned produced = compressionPiece - zs.avail_out;
            if (destination.size() + produced > maxOutput)
                return fail(Z_MEM_ERROR);
            destination.write(output.data(), produced);
            if (code == Z_STREAM_END)
            {
                // Bytes after the end of the zlib stream are ignored.
                destination.rewind();
                return Z_OK;
            }
        } while (zs.avail_out == 0);
    }
    // The input ended before the zlib stream did.
    return fail(Z_DATA_ERROR);
}

bool DataStream::isCompressed() const
{
    return hasCompressionSignature(bytes, used);
}

void DataStream::scramble(const std::vector<ut::uuid>& keys)
{
    // Exclusive or is associative: one pass with the combined key gives the
    // same bytes as a pass per key.
    uint8_t combined[16] = {};
    for (const ut::uuid& key : keys)
        for (int j = 0; j < 16; ++j)
            combined[j] ^= key.data[j];
    for (size_t i = 0; i < used; ++i)
        bytes[i] ^= combined[i % 16];
}

void DataStream::unscramble(const std::vector<ut::uuid>& keys)
{
    std::vector<ut::uuid> reversed(keys.rbegin(), keys.rend());
    scramble(reversed);
}
