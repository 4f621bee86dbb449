#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Operations on single files, shared by both programs. Most answer with a
// result and log where a failure should be seen; whole-file reads, the free
// name search and the containment test throw.
namespace ut
{

// True when the path exists and its status could be read.
bool exists(const boost::filesystem::path& path);
bool isDirectory(const boost::filesystem::path& path);
// Creates the folder and its missing parents; true also when it existed.
bool createDirectories(const boost::filesystem::path& path);
// Size in bytes, 0 on any error (also for folders).
uint64_t fileSize(const boost::filesystem::path& path);
boost::filesystem::path getExecutablePath();

// Appends the file's bytes to `bytes`. Throws std::runtime_error "File does not
// exist: <path>" for a missing file and on a read error (nothing appended then).
void readFile(const boost::filesystem::path& path, std::vector<char>& bytes);
std::vector<char> readFileBytes(const boost::filesystem::path& path);
std::string readFile(const boost::filesystem::path& path);
// Empty for a missing file, without any log line.
std::string readFileIfExists(const boost::filesystem::path& path);
// CityHash64 (seed 0) of the file's bytes; throws like readFile.
uint64_t fileHash(const boost::filesystem::path& path);

// Writes (creates or truncates) the file. Parent folders are not created.
// False, after a line on the information channel, when opening, writing or
// closing failed; a partly written file may remain.
bool writeFile(const boost::filesystem::path& path, const std::string& content);
bool writeFile(const boost::filesystem::path& path, const std::vector<char>& content);
bool writeFile(const boost::filesystem::path& path, const char* data, size_t size);

// Deletes a file or an empty folder; true also when nothing was there.
bool removeFile(const boost::filesystem::path& path);
bool removeFileQuietly(const boost::filesystem::path& path);
// Copies over an existing destination; a failed copy leaves the destination as it was.
bool copyFile(const boost::filesystem::path& source, const boost::filesystem::path& destination);
// False when the destination exists.
bool copyFileNoOverwrite(const boost::filesystem::path& source, const boost::filesystem::path& destination);
// Copies one entry: a file, a link as a link, a folder as a new empty folder.
void copyEntry(const boost::filesystem::path& source, const boost::filesystem::path& destination,
               boost::system::error_code& ec);

// The first of base + "0" + suffix ... base + "99999" + suffix that does not
// exist; throws std::runtime_error "no name found" when all do.
boost::filesystem::path findUnusedFileName(const boost::filesystem::path& base, const std::string& suffix);
// The characters forbidden in names that players type.
std::string forbiddenFileNameCharacters();
// Empty when no relative path can be found.
boost::filesystem::path relativePath(const boost::filesystem::path& path, const boost::filesystem::path& base);
// Whether the path is the folder or lies below it (exact element comparison);
// throws boost::filesystem::filesystem_error when a canonical form cannot be found.
bool isWithinFolder(boost::filesystem::path folder, boost::filesystem::path path);
// The folder joined with a plain file name that players or files supplied. Throws
// std::invalid_argument "invalid file name: <name>" for an empty name, ".", "..",
// separators, drive colons, control characters, or a path that resolves (through
// links too) outside the folder.
boost::filesystem::path fileInFolder(const boost::filesystem::path& folder, const std::string& name);
boost::filesystem::path withoutExtension(const std::u16string& text);
std::string toForwardSlashString(const boost::filesystem::path& path);
// The two texts joined by exactly one slash.
std::string joinPath(const std::string& first, const std::string& second);
std::string toUtf8(const boost::filesystem::path& path);

// Orders paths by their weakly canonical forms; logs paths that cannot be resolved.
struct CanonicalPathLess
{
    bool operator()(const boost::filesystem::path& a, const boost::filesystem::path& b) const;
};

// The path as the log writes it: in double quotes, '"' and '&' escaped by '&'.
std::string quoted(const boost::filesystem::path& path);

} // namespace ut
