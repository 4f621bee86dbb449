#pragma once

// Stream forms of containers: a 32-bit unsigned count, then the elements in
// their own encodings (lists in index order, maps and sets in ascending key
// order, a map entry as key then value); a pair is its two members; an
// optional object held by pointer is a presence byte (1 or 0), then the
// object when present. Nothing else: no tag, padding or per-element length.
//
// Reading empties a list, map or set first. A count is never used to reserve
// storage: elements are read one by one until the stream ends, and a read
// beyond the end throws std::out_of_range with the elements read so far kept.
// In maps and sets the first occurrence of a key wins; later ones are read and
// dropped. An optional that already holds an object reads into that object.
#include "common/data/datastream.h"

#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace detail
{
// Element types whose stream form is their memory image, so that a list of
// them goes into and out of a DataStream in one copy.
template <typename T>
inline constexpr bool isRawStreamElement = isRawStreamNumber<T> || isStreamVector<T>;

static_assert(sizeof(glm::vec3) == 12 && sizeof(glm::dvec3) == 24 && sizeof(glm::ivec4) == 16,
              "glm vectors hold their components without padding");
} // namespace detail

template <typename T, typename Allocator>
IOutDataStream& operator<<(IOutDataStream& out, const std::vector<T, Allocator>& values)
{
    out << unsigned(values.size());
    for (const auto& value : values)
        out << static_cast<const T&>(value);
    return out;
}

template <typename T, typename Allocator>
IInDataStream& operator>>(IInDataStream& in, std::vector<T, Allocator>& values)
{
    values.clear();
    unsigned count = 0;
    in >> count;
    for (unsigned i = 0; i < count; ++i)
    {
        T value{};
        in >> value;
        values.push_back(std::move(value));
    }
    return in;
}

// The same forms for a list of raw elements held in a DataStream: one copy.
template <typename T, typename Allocator>
    requires detail::isRawStreamElement<T>
DataStream& operator<<(DataStream& out, const std::vector<T, Allocator>& values)
{
    out << unsigned(values.size());
    const uint64_t length = uint64_t(values.size()) * sizeof(T);
    if (uint64_t(out.getWritePosition()) + length <= DataStream::maxSize)
    {
        if (length != 0)
            out.writeBytes(values.data(), unsigned(length));
    }
    else
    {
        // Too long for any stream: the elements one by one, up to the one that fails.
        for (const T& value : values)
            out << value;
    }
    return out;
}

template <typename T, typename Allocator>
    requires detail::isRawStreamElement<T>
DataStream& operator>>(DataStream& in, std::vector<T, Allocator>& values)
{
    values.clear();
    unsigned count = 0;
    in >> count;
    in.readArray(values, count);
    return in;
}

template <typename K, typename V, typename Compare, typename Allocator>
IOutDataStream& operator<<(IOutDataStream& out, const std::map<K, V, Compare, Allocator>& values)
{
    out << unsigned(values.size());
    for (const auto& [key, value] : values)
        out << key << value;
    return out;
}

template <typename K, typename V, typename Compare, typename Allocator>
IInDataStream& operator>>(IInDataStream& in, std::map<K, V, Compare, Allocator>& values)
{
    values.clear();
    unsigned count = 0;
    in >> count;
    for (unsigned i = 0; i < count; ++i)
    {
        K key{};
        in >> key;
        V value{};
        in >> value;
        values.try_emplace(std::move(key), std::move(value));
    }
    return in;
}

template <typename T, typename Compare, typename Allocator>
IOutDataStream& operator<<(IOutDataStream& out, const std::set<T, Compare, Allocator>& values)
{
    out << unsigned(values.size());
    for (const auto& value : values)
        out << value;
    return out;
}

template <typename T, typename Compare, typename Allocator>
IInDataStream& operator>>(IInDataStream& in, std::set<T, Compare, Allocator>& values)
{
    values.clear();
    unsigned count = 0;
    in >> count;
    for (unsigned i = 0; i < count; ++i)
    {
        T value{};
        in >> value;
        values.insert(std::move(value));
    }
    return in;
}

template <typename A, typename B>
IOutDataStream& operator<<(IOutDataStream& out, const std::pair<A, B>& value)
{
    return out << value.first << value.second;
}

template <typename A, typename B>
IInDataStream& operator>>(IInDataStream& in, std::pair<A, B>& value)
{
    return in >> value.first >> value.second;
}

template <typename T, typename Deleter>
IOutDataStream& operator<<(IOutDataStream& out, const std::unique_ptr<T, Deleter>& value)
{
    out << bool(value);
    if (value)
        out << static_cast<const T&>(*value);
    return out;
}

template <typename T, typename Deleter>
IInDataStream& operator>>(IInDataStream& in, std::unique_ptr<T, Deleter>& value)
{
    bool present = false;
    in >> present;
    if (!present)
    {
        value.reset();
        return in;
    }
    if (!value)
        value.reset(new T());
    return in >> *value;
}

template <typename T>
IOutDataStream& operator<<(IOutDataStream& out, const std::shared_ptr<T>& value)
{
    out << bool(value);
    if (value)
        out << static_cast<const T&>(*value);
    return out;
}

// Reading into a held object changes it for all of its holders.
template <typename T>
IInDataStream& operator>>(IInDataStream& in, std::shared_ptr<T>& value)
{
    bool present = false;
    in >> present;
    if (!present)
    {
        value.reset();
        return in;
    }
    if (!value)
        value = std::make_shared<T>();
    return in >> *value;
}
