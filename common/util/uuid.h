#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

class IOutDataStream;
class IInDataStream;

namespace ut
{

// A 16-byte identifier of entities, crafts, designs, items and table rows; a
// plain value, all zero when nothing is identified (the nil uuid). Its text is
// 36 lower-case hex digits in the groups 8-4-4-4-12.
class uuid
{
public:
    // The nil uuid.
    uuid() = default;
    // Bytes 0-7 from first, 8-15 from second, least significant byte first.
    uuid(uint64_t first, uint64_t second);
    // Parses the text with or without braces and dashes; a character that is not
    // a hex digit reads as 255 and text after the last digit (or the closing
    // brace) is ignored. Throws std::runtime_error "invalid uuid string".
    explicit uuid(const std::string& text);

    // A version-4 uuid from the calling thread's generator. Unique, but
    // predictable: never use one as a secret.
    static uuid random();

    bool isNil() const;
    // Unsigned byte order, byte 0 most significant; nil is the smallest.
    int compare(const uuid& other) const;
    bool operator==(const uuid& other) const { return compare(other) == 0; }
    bool operator!=(const uuid& other) const { return compare(other) != 0; }
    bool operator<(const uuid& other) const { return compare(other) < 0; }
    bool operator>(const uuid& other) const { return compare(other) > 0; }
    bool operator<=(const uuid& other) const { return compare(other) <= 0; }
    bool operator>=(const uuid& other) const { return compare(other) >= 0; }

    std::string toString() const;
    // The key hash of hashed containers; not zero for the nil uuid.
    uint64_t hash() const;
    // Bytes 0-7 and 8-15 as little-endian numbers.
    uint64_t firstWord() const;
    uint64_t secondWord() const;

    uint8_t data[16] = {};
};

// The 16 bytes, byte 0 first.
IOutDataStream& operator<<(IOutDataStream& out, const uuid& id);
IInDataStream& operator>>(IInDataStream& in, uuid& id);
// The text, following the stream's upper-case flag, width, fill and adjustment.
std::ostream& operator<<(std::ostream& out, const uuid& id);

std::string toString(const uuid& id);

} // namespace ut

template <>
struct std::hash<ut::uuid>
{
    size_t operator()(const ut::uuid& id) const noexcept { return id.hash(); }
};
