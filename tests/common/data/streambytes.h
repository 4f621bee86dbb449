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
