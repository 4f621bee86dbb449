#pragma once

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>

class IOutDataStream;
class IInDataStream;

// The script archive: a map from script path (relative to the scripts folder,
// "/" as separator) to script text, kept in one file that is compressed and
// then scrambled with fixed keys. The scrambling is obfuscation only: nothing
// relies on the archive for integrity or secrecy.
namespace ut
{

// Writes the map as an archive file, replacing the file. Throws
// std::runtime_error when the file cannot be written.
void writeScrambledMap(const boost::filesystem::path& path, const std::map<std::string, std::string>& scripts);
// Replaces the map's contents by the archive's. A missing file, or one that is
// damaged (not compressed after unscrambling, not inflating, or not holding a
// whole map), throws std::runtime_error.
void readScrambledMap(const boost::filesystem::path& path, std::map<std::string, std::string>& scripts);
// The archive's map; an empty map when the file does not exist. A damaged file
// throws as readScrambledMap does.
std::map<std::string, std::string> loadScrambledMap(const boost::filesystem::path& path);

// Clears the map and fills it with the ".lua" files below the folder, keyed by
// their paths relative to it.
void collectScripts(const boost::filesystem::path& folder, std::map<std::string, std::string>& scripts);
// The text stored under the path ("\" taken as "/"), or an empty text.
std::string getScriptText(const std::map<std::string, std::string>& scripts, const boost::filesystem::path& path);
// The entries below the folder: all of them when recursive, else those
// directly in it. The folder is a plain text prefix, so "lib" also selects
// "library.lua".
std::map<std::string, std::string> getScriptsInFolder(const std::map<std::string, std::string>& scripts,
                                                      const boost::filesystem::path& folder, bool recursive);

} // namespace ut

// A path in a data stream: its narrow text as a string.
IOutDataStream& operator<<(IOutDataStream& out, const boost::filesystem::path& path);
IInDataStream& operator>>(IInDataStream& in, boost::filesystem::path& path);
