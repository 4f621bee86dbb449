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

// The bytes that writing one value produces.
template <typename T>
Bytes encode(const T& value)
{
    DataStream stream;
    stream << value;
    return bytesOf(stream);
}

} // namespace test
