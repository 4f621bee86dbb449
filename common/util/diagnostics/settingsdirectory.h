#pragma once

#include <boost/filesystem/path.hpp>

#include <vector>

// The settings folder, below which everything the programs keep for the user
// lies (settings, logs, designs, galaxies, backups, mod data). It is chosen once
// a run, the same way in both programs, by the main thread during start-up;
// afterwards any thread may read it.
namespace ut
{

// The settings folder; the first call (and every call after a failed one)
// chooses it from the user's data folder, the all-users data folder and "./save",
// the first that is writable and that other users cannot write to. Throws
// std::runtime_error when none is usable.
boost::filesystem::path getSettingsDirectory();
// Stores the folder (and traces it on the io trace). Only the choice calls it.
void setSettingsDirectory(const boost::filesystem::path& folder);
// Creates the folder with its parents and writes the empty file
// "quelsartestfile" into it (which stays); true when that file could be opened.
bool isWritableDirectory(const boost::filesystem::path& folder);
// The name shown in place of the settings folder's real location: "%AppData%".
boost::filesystem::path settingsDirectoryDisplayName();

namespace detail
{
// The choice among the given candidates, in order; see getSettingsDirectory.
boost::filesystem::path chooseSettingsDirectory(const std::vector<boost::filesystem::path>& candidates);
} // namespace detail

} // namespace ut
