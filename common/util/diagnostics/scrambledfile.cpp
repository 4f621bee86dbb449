#include "common/util/diagnostics/scrambledfile.h"

#include "common/util/diagnostics/files.h"

#include <boost/filesystem.hpp>

#include <cstring>
#include <fstream>
#include <stdexcept>

const ut::uuid ut::scrambledFileMarker("2a972990-aecc-46dc-8555-c591bd18da81");

const std::vector<ut::uuid> ut::fileScrambleKeys = {
    ut::uuid("3b8708d2-b6ad-4f44-937e-1693392ac6a1"),
    ut::uuid("fc7c475a-bfb8-4aff-a766-f7e7925b5265"),
    ut::uuid("9839fbaa-4195-474d-9f8e-97f171c8b3f5"),
    ut::uuid("651364ed-2cb6-40d7-9d12-ca6cf200c22b"),
};

namespace
{

bool beginsWithMarker(const std::vector<char>& bytes)
{
    return bytes.size() >= 16 && std::memcmp(bytes.data(), ut::scrambledFileMarker.data, 16) == 0;
}

// Applies the file keys from last to first, which undoes scrambling.
void unscrambleBytes(std::vector<char>& bytes)
{
    for (auto key = ut::fileScrambleKeys.rbegin(); key != ut::fileScrambleKeys.rend(); ++key)
        ut::xorWithKey(bytes, *key);
}

[[noreturn]] void throwReadError(const boost::filesystem::path& path)
{
    throw std::runtime_error("Error reading file: " + ut::quoted(path));
}

void writeOrThrow(const boost::filesystem::path& path, const char* data, size_t size)
{
    if (!ut::writeFile(path, data, size))
        throw std::runtime_error("Error writing file: " + ut::quoted(path));
}

void copyOrThrow(const boost::filesystem::path& source, const boost::filesystem::path& target)
{
    if (!ut::copyFile(source, target))
        throw std::runtime_error("Error copying file " + ut::quoted(source) + " to " + ut::quoted(target));
}

} // namespace

void ut::xorWithKey(std::vector<char>& bytes, const uuid& key)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(uint8_t(bytes[i]) ^ key.data[i % 16]);
}

bool ut::isScrambledFile(const boost::filesystem::path& path)
{
    if (!ut::exists(path))
        return false;
    std::ifstream file(path.string(), std::ios::binary);
    char head[16] = {};
    file.read(head, sizeof(head));
    return std::memcmp(head, scrambledFileMarker.data, sizeof(head)) == 0;
}

int ut::readUnscrambledFile(const boost::filesystem::path& path, std::vector<char>& content)
{
    if (!ut::exists(path))
        return 1;
    std::ifstream file(path.string(), std::ios::binary | std::ios::ate);
    if (!file)
        throwReadError(path);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    char head[16] = {};
    file.read(head, sizeof(head));
    if (std::memcmp(head, scrambledFileMarker.data, sizeof(head)) != 0)
    {
        content = ut::readFileBytes(path);
        return 2;
    }
    std::vector<char> plain(size_t(size - 16));
    if (!file.read(plain.data(), std::streamsize(plain.size())))
        throwReadError(path);
    unscrambleBytes(plain);
    content.swap(plain);
    return 0;
}

void ut::scrambleFile(const boost::filesystem::path& source, const boost::filesystem::path& target)
{
    std::vector<char> bytes(16, 0);
    ut::readFile(source, bytes);
    for (const uuid& key : fileScrambleKeys)
        xorWithKey(bytes, key);
    std::memcpy(bytes.data(), scrambledFileMarker.data, 16);
    writeOrThrow(target, bytes.data(), bytes.size());
}

int ut::unscrambleFile(const boost::filesystem::path& source, const boost::filesystem::path& target)
{
    std::vector<char> bytes = ut::readFileBytes(source);
    if (bytes.size() < 16)
    {
        copyOrThrow(source, target);
        return 1;
    }
    if (!beginsWithMarker(bytes))
    {
        copyOrThrow(source, target);
        return 2;
    }
    unscrambleBytes(bytes);
    writeOrThrow(target, bytes.data() + 16, bytes.size() - 16);
    return 0;
}

bool ut::isProperlyScrambledFile(const boost::filesystem::path& path)
{
    if (!isScrambledFile(path))
        return false;
    std::vector<char> content;
    readUnscrambledFile(path, content);
    return content.size() >= 16 && !beginsWithMarker(content);
}
