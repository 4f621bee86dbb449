#include "common/util/diagnostics/resourcemanager.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/timedlockguard.h"

#include <ostream>
#include <stdexcept>

namespace ut
{

ResourceManager& ResourceManager::instance()
{
    static ResourceManager manager;
    return manager;
}

const std::vector<char>& ResourceManager::getResourceData(const boost::filesystem::path& path)
{
    ut::TimedLockGuard lock(mutex, "mutex", "ResourceManager::getResourceData");
    auto fixed = fixedResources.find(path);
    if (fixed != fixedResources.end())
        return fixed->second;
    if (!loadFiles)
        throw std::runtime_error("Fixed resource not found: " + ut::quoted(path));
    auto cached = cachedResources.find(path);
    if (cached != cachedResources.end())
        return cached->second;
    auto bytes = ut::readFileBytes(path);
    return cachedResources.emplace(path, std::move(bytes)).first->second;
}

std::string ResourceManager::getResourceString(const boost::filesystem::path& path)
{
    if (!cacheEnabled)
        return ut::readFile(path);
    ut::TimedLockGuard lock(mutex, "mutex", "ResourceManager::getResourceString");
    const auto& bytes = getResourceData(path);
    return std::string(bytes.begin(), bytes.end());
}

void ResourceManager::releaseResource(const boost::filesystem::path& path)
{
    ut::TimedLockGuard lock(mutex, "mutex", "ResourceManager::releaseResource");
    cachedResources.erase(path);
}

void ResourceManager::releaseCachedResources()
{
    ut::TimedLockGuard lock(mutex, "void ut::ResourceManager::releaseCachedResources(): 107", "mutex");
    cachedResources.clear();
}

void ResourceManager::addFixedResource(const boost::filesystem::path& path, std::vector<char> data)
{
    fixedResources[path] = std::move(data);
}

void ResourceManager::addFixedResource(const std::string& name, std::vector<char> data)
{
    addFixedResource(boost::filesystem::path(name), std::move(data));
}

void ResourceManager::printCachedResources(std::ostream& stream) const
{
    for (const auto& entry : cachedResources)
        stream << entry.first.string() << "\n";
    stream.flush();
}

} // namespace ut
