#include "common/data/datastream.h"

#include "common/util/math/matrix.h"
#include "common/util/uuid.h"

#include <glm/gtc/quaternion.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

bool hasCompressionSignature(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= sizeof(compressionSignature) &&
           std::memcmp(bytes.data(), compressionSignature, sizeof(compressionSignature)) == 0;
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
        throw std::length_error("DataStream size " + std::to_string(size) + " exceeds the maximum of " +
                                std::to_string(maxSize) + " bytes");
    buffer.resize(size);
}

DataStream::DataStream(const DataStream& other)
    : IInDataStream(other), IOutDataStream(other), Serializable(other), buffer(other.buffer)
{
}

DataStream& DataStream::operator=(const DataStream& other)
{
    if (this != &other)
    {
        buffer = other.buffer;
        readPosition = other.readPosition;
        writePosition = other.writePosition;
    }
    return *this;
}

DataStream::DataStream(DataStream&& other) noexcept
    : IInDataStream(other), IOutDataStream(other), Serializable(other), buffer(std::move(other.buffer))
{
    other.buffer.clear();
    other.readPosition = 0;
    other.writePosition = 0;
}

DataStream& DataStream::operator=(DataStream&& other) noexcept
{
    if (this != &other)
    {
        buffer = std::move(other.buffer);
        readPosition = other.readPosition;
        writePosition = other.writePosition;
        other.buffer.clear();
        other.readPosition = 0;
        other.writePosition = 0;
    }
    return *this;
}

void DataStream::read(void* destination, unsigned length)
{
    requireRemaining(length);
    if (length == 0)
        return;
    std::memcpy(destination, buffer.data() + readPosition, length);
    readPosition += int(length);
}

void DataStream::write(const void* source, unsigned length)
{
    if (length == 0)
        return;
    requireWritable(length);
    size_t position = size_t(writePosition);
    size_t end = position + length;
    if (end > buffer.capacity())
    {
        // Grow by the larger of the current size and the write, so appending
        // stays amortised constant time per byte.
        size_t grown = buffer.size() + std::max<size_t>(buffer.size(), length);
        buffer.reserve(std::max<size_t>(end, std::min<size_t>(grown, maxSize)));
    }
    const auto* bytes = static_cast<const unsigned char*>(source);
    if (position == buffer.size())
    {
        buffer.insert(buffer.end(), bytes, bytes + length);
    }
    else
    {
        if (end > buffer.size())
            buffer.resize(end);
        std::memcpy(buffer.data() + position, bytes, length);
    }
    writePosition = int(end);
}

void DataStream::serialize(IOutDataStream& out) const
{
    out.requireWritable(sizeof(unsigned) + buffer.size());
    out << unsigned(buffer.size());
    out.write(buffer.data(), unsigned(buffer.size()));
}

void DataStream::deserialize(IInDataStream& in)
{
    readPosition = 0;
    writePosition = 0;
    unsigned count = 0;
    in >> count;
    in.requireRemaining(count);
    std::vector<unsigned char> bytes(count);
    in.read(bytes.data(), count);
    buffer.swap(bytes);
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
    buffer.clear();
    readPosition = 0;
    writePosition = 0;
}

void DataStream::resize(unsigned size)
{
    if (size > maxSize)
        throw std::length_error("DataStream size " + std::to_string(size) + " exceeds the maximum of " +
                                std::to_string(maxSize) + " bytes");
    buffer.resize(size);
    readPosition = 0;
    writePosition = 0;
}

bool DataStream::split(std::vector<DataStream>& pieces, size_t maxSize) const
{
    if (maxSize >= buffer.size())
        return false;
    if (maxSize == 0)
        throw std::invalid_argument("DataStream::split: pieces of 0 bytes");
    pieces.clear();
    for (size_t begin = 0; begin < buffer.size(); begin += maxSize)
    {
        const size_t length = std::min(maxSize, buffer.size() - begin);
        DataStream& piece = pieces.emplace_back();
        piece.buffer.assign(buffer.begin() + std::ptrdiff_t(begin), buffer.begin() + std::ptrdiff_t(begin + length));
    }
    return true;
}

void DataStream::concatenate(const std::vector<DataStream>& pieces)
{
    // Summed in 64 bits: a 32-bit sum could wrap and under-allocate.
    uint64_t total = 0;
    for (const DataStream& piece : pieces)
        total += piece.buffer.size();
    if (total > maxSize)
        throw std::length_error("DataStream size " + std::to_string(total) + " exceeds the maximum of " +
                                std::to_string(maxSize) + " bytes");
    std::vector<unsigned char> joined;
    joined.reserve(size_t(total));
    for (const DataStream& piece : pieces)
        joined.insert(joined.end(), piece.buffer.begin(), piece.buffer.end());
    buffer.swap(joined);
    readPosition = 0;
    writePosition = 0;
}

void DataStream::setReadPosition(unsigned position)
{
    if (position >= buffer.size())
        throw std::invalid_argument("Read Position must be smaller than the buffer size");
    readPosition = int(position);
}

void DataStream::setWritePosition(unsigned position)
{
    if (position >= buffer.size())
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
        size_t piece = std::min<size_t>(compressionPiece, buffer.size() - offset);
        bool last = offset + piece == buffer.size();
        zs.next_in = const_cast<unsigned char*>(buffer.data()) + offset;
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
    } while (offset < buffer.size());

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

    if (!hasCompressionSignature(buffer))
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
    while (offset < buffer.size())
    {
        size_t piece = std::min<size_t>(compressionPiece, buffer.size() - offset);
        zs.next_in = const_cast<unsigned char*>(buffer.data()) + offset;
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
    return hasCompressionSignature(buffer);
}

void DataStream::scramble(const std::vector<ut::uuid>& keys)
{
    // Exclusive or is associative: one pass with the combined key gives the
    // same bytes as a pass per key.
    uint8_t combined[16] = {};
    for (const ut::uuid& key : keys)
        for (int j = 0; j < 16; ++j)
            combined[j] ^= key.data[j];
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] ^= combined[i % 16];
}

void DataStream::unscramble(const std::vector<ut::uuid>& keys)
{
    std::vector<ut::uuid> reversed(keys.rbegin(), keys.rend());
    scramble(reversed);
}
