#pragma once

#include <boost/filesystem/path.hpp>

#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ut
{

// Process-wide cache of file contents by path, so each data file is read from
// disk once until released. Fixed resources registered in memory take
// precedence over files. Any thread may use it.
class ResourceManager
{
public:
    static ResourceManager& instance();

    // The content of the path: fixed resource, cached content or the file read
    // into the cache. The reference stays valid until that path is released.
    // Throws std::runtime_error for a missing file, or "Fixed resource not
    // found: <path>" when loading files is off.
    const std::vector<char>& getResourceData(const boost::filesystem::path& path);
    // A copy of the content as text.
    std::string getResourceString(const boost::filesystem::path& path);
    void releaseResource(const boost::filesystem::path& path);
    void releaseCachedResources();
    // Register before other threads use the manager (not locked).
    void addFixedResource(const boost::filesystem::path& path, std::vector<char> data);
    void addFixedResource(const std::string& name, std::vector<char> data);
    // Each cached path on a line (not locked).
    void printCachedResources(std::ostream& stream) const;

    bool loadFiles = true;
    bool cacheEnabled = true;

private:
    ResourceManager() = default;

    std::map<boost::filesystem::path, std::vector<char>> fixedResources;
    std::map<boost::filesystem::path, std::vector<char>> cachedResources;
    std::recursive_mutex mutex;
};

} // namespace ut
