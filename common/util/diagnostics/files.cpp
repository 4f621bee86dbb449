#include "common/util/diagnostics/files.h"

#include "common/util/diagnostics/log.h"
#include "common/util/hash.h"
#include "common/util/unicode.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace ut
{

namespace
{

std::string errorCodeText(const boost::system::error_code& ec)
{
    return std::string(ec.category().name()) + ":" + std::to_string(ec.value());
}

fs::path absolutePath(const fs::path& path)
{
    boost::system::error_code ec;
    fs::path current = fs::current_path(ec);
    if (ec)
        return path;
    return fs::absolute(path, current);
}

// A name beside `path` for a copy in progress, so that a failing copy never
// touches the file itself.
fs::path temporarySibling(const fs::path& path)
{
    return fs::path(path.string() + ".copying");
}

} // namespace

std::string quoted(const fs::path& path)
{
    std::ostringstream text;
    text << path;
    return text.str();
}

bool exists(const fs::path& path)
{
    boost::system::error_code ec;
    auto status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

bool isDirectory(const fs::path& path)
{
    boost::system::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return false;
    bool result = fs::is_directory(path, ec);
    return !ec && result;
}

bool createDirectories(const fs::path& path)
{
    Log::instance().trace(TraceType::io) << "Creating directory: " << absolutePath(path) << std::endl;
    boost::system::error_code ec;
    fs::create_directories(path, ec);
    return !ec;
}

uint64_t fileSize(const fs::path& path)
{
    boost::system::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

fs::path getExecutablePath()
{
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return fs::path();
    return fs::path(std::string(buffer.data(), size_t(length)));
}

void readFile(const fs::path& path, std::vector<char>& bytes)
{
    Log::instance().trace(TraceType::io) << "Reading content of file: " << absolutePath(path) << std::endl;

    if (!ut::exists(path))
    {
        std::string text = "File does not exist: " + quoted(absolutePath(path));
        ut::out << text << std::endl;
        throw std::runtime_error(text);
    }

    // A folder exists but holds no bytes to read.
    if (ut::isDirectory(path))
        return;

    std::ifstream file(path.string(), std::ios::binary);
    // Read in chunks and keep exactly what arrived: a file that changes size
    // while it is read gives its real bytes, never zero filling.
    std::vector<char> content;
    if (file.is_open())
    {
        char chunk[65536];
        while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0)
            content.insert(content.end(), chunk, chunk + file.gcount());
        if (file.bad())
            throw std::runtime_error("Error reading file: " + quoted(absolutePath(path)));
    }
    bytes.insert(bytes.end(), content.begin(), content.end());
}

std::vector<char> readFileBytes(const fs::path& path)
{
    std::vector<char> bytes;
    readFile(path, bytes);
    return bytes;
}

std::string readFile(const fs::path& path)
{
    std::vector<char> bytes;
    readFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string readFileIfExists(const fs::path& path)
{
    if (!ut::exists(path))
        return std::string();
    return readFile(path);
}

uint64_t fileHash(const fs::path& path)
{
    auto bytes = readFileBytes(path);
    return ut::cityHash64WithSeed(bytes.data(), bytes.size(), 0);
}

bool writeFile(const fs::path& path, const char* data, size_t size)
{
    std::ofstream file(path.string(), std::ios::binary | std::ios::trunc);
    bool ok = file.is_open();
    if (ok && size > 0)
        ok = bool(file.write(data, std::streamsize(size)));
    if (file.is_open())
    {
        file.close();
        ok = ok && !file.fail();
    }
    if (!ok)
        ut::out << "Error writing file: " << path << std::endl;
    return ok;
}

bool writeFile(const fs::path& path, const std::string& content)
{
    return writeFile(path, content.data(), content.size());
}

bool writeFile(const fs::path& path, const std::vector<char>& content)
{
    return writeFile(path, content.data(), content.size());
}

bool removeFile(const fs::path& path)
{
    boost::system::error_code ec;
    fs::remove(path, ec);
    if (ec)
    {
        ut::out << "Error while deleting file: " << errorCodeText(ec) << std::endl;
        return false;
    }
    return true;
}

bool removeFileQuietly(const fs::path& path)
{
    boost::system::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

bool copyFile(const fs::path& source, const fs::path& destination)
{
    boost::system::error_code ec;
    auto status = fs::symlink_status(source, ec);
    // A missing source must not cost the destination.
    if (ec || !fs::exists(status))
        return false;

    if (fs::is_regular_file(status))
    {
        // Copy beside the destination, then rename over it: a copy that fails
        // leaves the old destination in place.
        fs::path temporary = temporarySibling(destination);
        removeFileQuietly(temporary);
        fs::copy_file(source, temporary, ec);
        if (!ec)
            fs::rename(temporary, destination, ec);
        if (ec)
            removeFileQuietly(temporary);
        return !ec;
    }

    removeFile(destination);
    return copyFileNoOverwrite(source, destination);
}

bool copyFileNoOverwrite(const fs::path& source, const fs::path& destination)
{
    boost::system::error_code ec;
    copyEntry(source, destination, ec);
    return !ec;
}

void copyEntry(const fs::path& source, const fs::path& destination, boost::system::error_code& ec)
{
    auto status = fs::symlink_status(source, ec);
    if (ec)
        return;
    if (fs::is_symlink(status))
        fs::copy_symlink(source, destination, ec);
    else if (fs::is_directory(status))
    {
        // A folder becomes a new empty folder; its contents are not copied.
        if (fs::exists(fs::symlink_status(destination)))
            ec = boost::system::errc::make_error_code(boost::system::errc::file_exists);
        else
            fs::create_directory(destination, ec);
    }
    else if (fs::is_regular_file(status))
        fs::copy_file(source, destination, ec);
    else
        ec = boost::system::errc::make_error_code(boost::system::errc::not_supported);
}

fs::path findUnusedFileName(const fs::path& base, const std::string& suffix)
{
    const std::string stem = base.string();
    for (int number = 0; number < 100000; ++number)
    {
        fs::path candidate(stem + std::to_string(number) + suffix);
        boost::system::error_code ec;
        auto status = fs::status(candidate, ec);
        if (ec || !fs::exists(status))
            return candidate;
    }
    throw std::runtime_error("no name found");
}

std::string forbiddenFileNameCharacters()
{
    return "\\/:*?\"<>|+%";
}

fs::path relativePath(const fs::path& path, const fs::path& base)
{
    boost::system::error_code ec;
    fs::path canonicalPath = fs::weakly_canonical(path, ec);
    if (ec)
        return fs::path();
    fs::path canonicalBase = fs::weakly_canonical(base, ec);
    if (ec)
        return fs::path();
    fs::path result = fs::relative(canonicalPath, canonicalBase, ec);
    return ec ? fs::path() : result;
}

bool isWithinFolder(fs::path folder, fs::path path)
{
    folder = fs::weakly_canonical(folder);
    path = fs::weakly_canonical(path);
    while (!path.empty())
    {
        if (path == folder)
            return true;
        path = path.parent_path();
    }
    return false;
}

fs::path fileInFolder(const fs::path& folder, const std::string& name)
{
    const auto invalid = [&name]() { return std::invalid_argument("invalid file name: " + name); };
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        throw invalid();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            throw invalid();
    fs::path path = folder / name;
    if (!isWithinFolder(folder, path) || fs::weakly_canonical(path) == fs::weakly_canonical(folder))
        throw invalid();
    return path;
}

fs::path withoutExtension(const std::u16string& text)
{
    fs::path path(ut::toUtf8(text));
    return path.replace_extension();
}

std::string toForwardSlashString(const fs::path& path)
{
    std::string text = path.string();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string joinPath(const std::string& first, const std::string& second)
{
    size_t end = first.find_last_not_of("\\/");
    std::string head = end == std::string::npos ? std::string() : first.substr(0, end + 1);
    size_t begin = second.find_first_not_of("\\/");
    std::string tail = begin == std::string::npos ? std::string() : second.substr(begin);
    return head + "/" + tail;
}

std::string toUtf8(const fs::path& path)
{
    // Narrow paths are UTF-8 on this platform.
    return path.string();
}

bool CanonicalPathLess::operator()(const fs::path& a, const fs::path& b) const
{
    boost::system::error_code ecB, ecA;
    fs::path canonicalB = fs::weakly_canonical(b, ecB);
    if (ecB)
        canonicalB.clear();
    fs::path canonicalA = fs::weakly_canonical(a, ecA);
    if (ecA)
        canonicalA.clear();

    bool less = canonicalA < canonicalB;
    if (ecA)
        ut::err << "Error resolving full filename " << a << ": " << errorCodeText(ecA) << std::endl;
    if (ecB)
        ut::err << "Error resolving full filename " << b << ": " << errorCodeText(ecB) << std::endl;
    return less;
}

} // namespace ut
