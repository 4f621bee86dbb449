#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class DataStream;

// A 32-bit fingerprint (CityHash32 of a byte block); ordered as a signed integer.
class Hash32
{
public:
    Hash32() = default;
    explicit Hash32(int32_t value) : value(value) {}
    // CityHash32 of the text's bytes (no terminator).
    explicit Hash32(const std::string& text);
    // CityHash32 of the stream's whole content, whatever its read position.
    explicit Hash32(const DataStream& stream);

    auto operator<=>(const Hash32&) const = default;

    int32_t value = 0;
};

// A 64-bit fingerprint; ordered as a signed integer, so values with the top bit
// set sort first. Either a CityHash64 of a byte block or a running hash fed
// piece by piece through add(); the two never give the same value for the same bytes.
class Hash64
{
public:
    Hash64() = default;
    explicit Hash64(int64_t value) : value(value) {}

    // Mixes the bytes into the running hash: whole little-endian words while more
    // than 8 bytes remain, then the last 1 to 8 bytes one by one. Splitting the same
    // bytes into other calls gives another value.
    void add(const void* data, size_t len);

    auto operator<=>(const Hash64&) const = default;

    int64_t value = 0;
};

namespace ut
{

// The published CityHash, version 1.1 (little-endian loads).
uint64_t cityHash64(const void* data, size_t len);
uint64_t cityHash64WithSeeds(const void* data, size_t len, uint64_t seed0, uint64_t seed1);
uint32_t cityHash32(const void* data, size_t len);
// 128-bit results and seeds as (low, high).
std::pair<uint64_t, uint64_t> cityHash128(const void* data, size_t len);
std::pair<uint64_t, uint64_t> cityHash128WithSeed(const void* data, size_t len, std::pair<uint64_t, uint64_t> seed);

// CityHash64WithSeed as a fingerprint; every fingerprint of the system passes seed 0.
Hash64 cityHash64WithSeed(const void* data, size_t len, uint64_t seed);
Hash64 cityHash64WithSeed(const std::string& text, uint64_t seed);
// Over the stream's whole content, whatever its read position.
Hash64 cityHash64WithSeed(const DataStream& stream, uint64_t seed);
// The same value as a plain unsigned integer: the published signature, chosen by
// a char pointer (other pointers give the Hash64 above; mixing them up fails to compile).
uint64_t cityHash64WithSeed(const char* data, size_t len, uint64_t seed);

} // namespace ut
