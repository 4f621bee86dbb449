#pragma once

// Byte helpers for the stream tests: the content of a stream as a vector, and
// a stream made of given bytes.
#include "common/data/datastream.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test
{

using Bytes = std::vector<uint8_t>;

// The 32 bytes in front of every compressed stream.
inline const Bytes compressionSignature = {0x31, 0x43, 0x34, 0x2E, 0x23, 0xB7, 0x40, 0x2D, 0x8A, 0x36, 0x32,
                                           0x39, 0x56, 0xCB, 0x21, 0xBD, 0xBB, 0xD4, 0xC4, 0x9D, 0xBF, 0x50,
                                           0x49, 0xDC, 0x8B, 0x54, 0x01, 0x0C, 0xEB, 0x40, 0xAD, 0x47};

inline Bytes bytesOf(const DataStream& stream)
{
    const auto* begin = static_cast<const uint8_t*>(stream.data());
    return begin ? Bytes(begin, begin + stream.size()) : Bytes();
}

inline DataStream streamOf(const Bytes& bytes)
{
    DataStream stream;
    stream.write(bytes.data(), unsigned(bytes.size()));
    return stream;
}

// Concatenation of byte lists, for hand-built layouts.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Appends the little-endian bytes of a 32-bit integer.
inline void appendInt(Bytes& bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The 12-byte header of a chunk in a file.
inline Bytes chunkHeader(int32_t id, int32_t total, int32_t dataSize)
{
    Bytes bytes;
    appendInt(bytes, id);
    appendInt(bytes, total);
    appendInt(bytes, dataSize);
    return bytes;
}

// The bytes that writing one value produces.
template <typename T>
Bytes encode(const T& value)
{
    DataStream stream;
    stream << value;
    return bytesOf(stream);
}

} // namespace test
