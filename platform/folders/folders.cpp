#include "platform/folders/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform
{

std::vector<boost::filesystem::path> applicationDataFolders(const char* xdgDataHome, const char* home)
{
    std::vector<boost::filesystem::path> folders;
    // A relative or empty $XDG_DATA_HOME is invalid and ignored.
    if (xdgDataHome && xdgDataHome[0] == '/')
        folders.emplace_back(xdgDataHome);
    else if (home && home[0] == '/')
        folders.push_back(boost::filesystem::path(home) / ".local" / "share");
    folders.emplace_back("/var/lib");
    return folders;
}

std::vector<boost::filesystem::path> applicationDataFolders()
{
    return applicationDataFolders(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool isTrustedFolder(const boost::filesystem::path& folder)
{
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return false;
    return (status.st_mode & S_IWOTH) == 0;
}

} // namespace platform
