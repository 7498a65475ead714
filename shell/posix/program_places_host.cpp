/*
 * Works out the configuration home and the data folders from environment variables, keeping
 * absolute paths only, so configHome ends up absolute or empty. The other functions test a folder
 * for writing and build a per-user file path.
 */
#include <unistd.h>

#include <cstdlib>

#include "shell/program_places.h"

// The desktop's places on Linux: XDG's configuration and data folders.
namespace velmoran::shell {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

Places PlacesFromEnvironment() {
  Places places;
  places.configHome = Environment("XDG_CONFIG_HOME");
  if (!Absolute(places.configHome)) {
    const std::string home = Environment("HOME");
    places.configHome = Absolute(home) ? home + "/.config" : std::string();
  }
  std::string dataDirs = Environment("XDG_DATA_DIRS");
  // Unset and empty both take the default, but a list of relative entries alone leaves dataDirs
  // empty.
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dataDirs.size()) {
    std::size_t end = dataDirs.find(':', start);
    if (end == std::string::npos) end = dataDirs.size();
    std::string entry = dataDirs.substr(start, end - start);
    if (Absolute(entry)) places.dataDirs.push_back(std::move(entry));
    // For "/a::/b" the starts are 0, 3 and 4; the empty middle entry is dropped, and 7 ends the
    // loop.
    start = end + 1;
  }
  return places;
}

bool FolderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

// Expects a non-empty configHome, since an empty one gives a path directly under the root.
std::string PerUserConfigurationPath(const std::string& configHome, std::string_view name) {
  return configHome + "/velmoran/" + std::string(name);
}

}  // namespace velmoran::shell
