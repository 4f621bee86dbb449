#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ut
{

// A text buffer whose capacity is fixed when it is made: later assignments copy
// into the existing bytes and cut what does not fit, so they never allocate.
// Not synchronised.
class FixedString
{
public:
    // Capacity 256 (255 characters and the terminating 0).
    FixedString();
    // Capacity of the text and its terminating 0.
    explicit FixedString(const std::string& text);

    // Copies as much of the text as fits (capacity - 1 bytes) and a 0 after it;
    // bytes beyond that 0 keep their old values. Never allocates.
    void set(const std::string& text);
    FixedString& operator=(const std::string& text);

    // The bytes up to the first 0, or all of them when there is none.
    std::string str() const;
    size_t capacity() const { return bytes.size(); }

private:
    std::vector<char> bytes;
};

} // namespace ut
