#pragma once

#include "common/util/uuid.h"

#include <boost/filesystem/path.hpp>

#include <vector>

// Files kept in a scrambled form of the game's own: the marker, then the
// content combined byte by byte (exclusive or) with four fixed keys. This is
// obfuscation only; nothing secret or security-relevant relies on it. Files
// without the marker are plain and are used as they are.
namespace ut
{

// The first 16 bytes of every scrambled file; never used as a key.
extern const uuid scrambledFileMarker;
// File keys 1 to 4.
extern const std::vector<uuid> fileScrambleKeys;

// Byte i of the bytes combined with byte i mod 16 of the key.
void xorWithKey(std::vector<char>& bytes, const uuid& key);

// False for a missing file; else whether its first 16 bytes (missing ones
// taken as zero) are the marker.
bool isScrambledFile(const boost::filesystem::path& path);
// 1: no such file, content untouched; 2: no marker, content is the whole file;
// 0: scrambled, content is the plain content. A file that exists but cannot
// be read throws std::runtime_error.
int readUnscrambledFile(const boost::filesystem::path& path, std::vector<char>& content);
// Writes target as the scrambled form of source's whole content. Throws
// std::runtime_error when source cannot be read or target not written.
void scrambleFile(const boost::filesystem::path& source, const boost::filesystem::path& target);
// 0: target holds the plain content; 1: source is shorter than 16 bytes and
// 2: source has no marker, copied unchanged in both cases. Throws
// std::runtime_error when source cannot be read or target not written.
int unscrambleFile(const boost::filesystem::path& source, const boost::filesystem::path& target);
// A scrambled file whose plain content has at least 16 bytes and does not
// itself begin with the marker (a file scrambled twice is not proper).
bool isProperlyScrambledFile(const boost::filesystem::path& path);

} // namespace ut
