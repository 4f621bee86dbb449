#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <vector>

// Operations on whole folders: listings, counts, pruning old files and tree copies.
namespace ut
{

using PathList = std::vector<boost::filesystem::path>;

// Every entry directly in the folder, in the system's order; throws
// boost::filesystem::filesystem_error when the folder cannot be read.
PathList listDirectory(const boost::filesystem::path& folder);
// The sub-folders (links followed); empty for a missing folder.
PathList listDirectories(const boost::filesystem::path& folder);
// The regular files; with `recursive` breadth first, the folder's own files
// first. Empty for a missing folder; each folder is listed once even when
// links lead back to it.
PathList listFiles(const boost::filesystem::path& folder, bool recursive = false);
// Regular files directly in the folder; throws when it cannot be read.
size_t countFiles(const boost::filesystem::path& folder);
// Deletes all but the `keep` newest files of the folder that `accept` takes.
void keepNewestFiles(const boost::filesystem::path& folder, unsigned keep,
                     const std::function<bool(const boost::filesystem::path&)>& accept);
// Copies the source tree into a destination folder that must not exist yet.
// Throws std::runtime_error before changing anything when that is not so.
void copyDirectory(const boost::filesystem::path& source, const boost::filesystem::path& destination);

} // namespace ut
