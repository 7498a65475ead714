#pragma once
// Where the configuration file and the help file are found for an
// executable: beside it first, then the places an installed program and a
// user who cannot write there have.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

// The desktop's places, from the environment.
struct Places {
  // $XDG_CONFIG_HOME, or $HOME/.config when that is unset or not absolute;
  // empty when neither gives an absolute folder.
  std::string configHome;
  // The entries of $XDG_DATA_DIRS (default /usr/local/share:/usr/share)
  // that are absolute.
  std::vector<std::string> dataDirs;
};
Places PlacesFromEnvironment();

// Whether the user may create files in `folder` (access(2), W_OK).
bool FolderWritable(const std::string& folder);

// Where the configuration file `name` is kept per user:
// <configHome>/velmoran/<name>.
std::string PerUserConfigurationPath(const std::string& configHome, std::string_view name);

// The configuration file: beside the executable (ProgramFilesFor) when it
// exists there or that folder is writable, so a program kept in a folder of
// its own stays portable; otherwise PerUserConfigurationPath. With no
// configHome it stays beside the executable.
std::string ChooseConfigurationPath(
    const std::string& executablePath, const Places& places,
    const std::function<bool(const std::string&)>& folderWritable = FolderWritable);

// The help file: the first that exists of beside the executable,
// <executable's folder>/<installedHelpDir>/<its name> (installedHelpDir is
// relative to the program's folder, e.g. "../share/velmoran") and
// <dataDir>/velmoran/<its name> for each data folder; beside the executable
// when none does, so that what is reported names the first place.
std::string ChooseHelpPath(const std::string& executablePath, const std::string& installedHelpDir,
                           const Places& places);

}  // namespace velmoran::shell
