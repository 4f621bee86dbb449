#include "common/util/diagnostics/folderlisting.h"

#include "common/util/diagnostics/files.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace ut
{

namespace
{

bool folderPresent(const fs::path& folder)
{
    boost::system::error_code ec;
    auto status = fs::status(folder, ec);
    return !ec && fs::exists(status);
}

} // namespace

PathList listDirectory(const fs::path& folder)
{
    PathList entries;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        entries.push_back(folder / it->path().filename());
    return entries;
}

PathList listDirectories(const fs::path& folder)
{
    PathList result;
    if (!folderPresent(folder))
        return result;
    for (const auto& entry : listDirectory(folder))
        if (fs::is_directory(fs::status(entry)))
            result.push_back(entry);
    return result;
}

static PathList listFilesDirectly(const fs::path& folder)
{
    PathList result;
    if (!folderPresent(folder))
        return result;
    for (const auto& entry : listDirectory(folder))
        if (fs::is_regular_file(fs::status(entry)))
            result.push_back(entry);
    return result;
}

PathList listFiles(const fs::path& folder, bool recursive)
{
    if (!recursive)
        return listFilesDirectly(folder);

    PathList result;
    std::deque<fs::path> queue{folder};
    // A link back to an ancestor would make the walk endless: list each real folder once.
    std::set<fs::path> visited;
    while (!queue.empty())
    {
        fs::path current = queue.front();
        queue.pop_front();
        boost::system::error_code ec;
        fs::path canonical = fs::canonical(current, ec);
        if (!ec && !visited.insert(canonical).second)
            continue;
        PathList files = listFilesDirectly(current);
        result.insert(result.end(), files.begin(), files.end());
        PathList folders = listDirectories(current);
        queue.insert(queue.end(), folders.begin(), folders.end());
    }
    return result;
}

size_t countFiles(const fs::path& folder)
{
    size_t count = 0;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        if (fs::is_regular_file(fs::status(it->path())))
            ++count;
    return count;
}

void keepNewestFiles(const fs::path& folder, unsigned keep, const std::function<bool(const fs::path&)>& accept)
{
    struct Record
    {
        fs::path path;
        int64_t time;
    };
    std::vector<Record> records;
    for (const auto& file : listFiles(folder))
        if (accept(file))
            records.push_back({file, int64_t(fs::last_write_time(file))});

    if (records.size() < keep)
        return;
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.time > b.time; });
    for (size_t i = keep; i < records.size(); ++i)
        removeFile(records[i].path);
}

void copyDirectory(const fs::path& source, const fs::path& destination)
{
    if (!fs::is_directory(fs::status(source)))
        throw std::runtime_error("Source directory " + source.string() + " does not exist or is not a directory");
    if (fs::exists(fs::status(destination)))
        throw std::runtime_error("Destination directory " + destination.string() + " already exists");
    if (!fs::create_directory(destination))
        throw std::runtime_error("Cannot create destination directory " + destination.string());

    const std::string sourceText = source.string();
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it)
    {
        std::string entryText = it->path().string();
        size_t at = entryText.find(sourceText);
        if (at != std::string::npos)
            entryText.erase(at, sourceText.size());
        fs::path target(destination.string() + entryText);
        boost::system::error_code ec;
        ut::copyEntry(it->path(), target, ec);
        if (ec)
            throw fs::filesystem_error("boost::filesystem::copy", it->path(), target, ec);
    }
}

} // namespace ut
