#include "common/util/diagnostics/settingsdirectory.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/log.h"
#include "platform/folders/folders.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace ut
{

namespace
{

// Written once, by the first successful choice on the main thread during
// start-up, and only read afterwards.
fs::path settingsDirectory;

std::string absoluteText(const fs::path& path)
{
    boost::system::error_code error;
    fs::path absolute = fs::absolute(path, fs::current_path(error));
    return quoted(error ? path : absolute);
}

} // namespace

void setSettingsDirectory(const fs::path& folder)
{
    Log::instance().trace(TraceType::io) << "using settings directory: " + absoluteText(folder) << std::endl;
    settingsDirectory = folder;
}

bool isWritableDirectory(const fs::path& folder)
{
    createDirectories(folder);
    std::ofstream probe((folder / "quelsartestfile").string(), std::ios::binary | std::ios::trunc);
    bool opened = probe.is_open();
    probe.close();
    return opened;
}

fs::path settingsDirectoryDisplayName()
{
    return fs::path("%AppData%");
}

namespace detail
{

fs::path chooseSettingsDirectory(const std::vector<fs::path>& candidates)
{
    if (!settingsDirectory.empty())
        return settingsDirectory;
    std::vector<fs::path> tried;
    for (const auto& candidate : candidates)
    {
        if (!isWritableDirectory(candidate))
        {
            tried.push_back(candidate);
            continue;
        }
        // Another local user could plant settings, mods or scripts there.
        if (!platform::isTrustedFolder(candidate))
        {
            out << "Not using " + absoluteText(candidate) + " for saving files: other users can write to it."
                << std::endl;
            tried.push_back(candidate);
            continue;
        }
        setSettingsDirectory(candidate);
        break;
    }
    if (settingsDirectory.empty())
    {
        for (const auto& folder : tried)
            out << "tried path " + absoluteText(folder) << std::endl;
        throw std::runtime_error("Could not find a suitable directory for saving files.");
    }
    return settingsDirectory;
}

} // namespace detail

fs::path getSettingsDirectory()
{
    if (!settingsDirectory.empty())
        return settingsDirectory;
    std::vector<fs::path> candidates = platform::applicationDataFolders();
    candidates.emplace_back("./save");
    return detail::chooseSettingsDirectory(candidates);
}

} // namespace ut
