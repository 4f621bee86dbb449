#pragma once

#include <boost/filesystem/path.hpp>

#include <vector>

// Where the desktop keeps applications' data.
namespace platform
{

// The per-user data folder (an absolute $XDG_DATA_HOME, else $HOME/.local/share)
// and the all-users one (/var/lib, writable by root only), in that order, from
// the given variable values (null when unset). A folder whose lookup fails (no
// HOME) is left out. Never a folder that every user may write to.
std::vector<boost::filesystem::path> applicationDataFolders(const char* xdgDataHome, const char* home);
// The same from the process environment.
std::vector<boost::filesystem::path> applicationDataFolders();

// True when the folder belongs to the effective user or to root and other users
// cannot write to it, so nobody else can plant files in it.
bool isTrustedFolder(const boost::filesystem::path& folder);

} // namespace platform
