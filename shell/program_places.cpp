#include "shell/program_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "compose/paths.h"
#include "shell/files.h"
#include "shell/startup.h"

namespace velmoran::shell {
namespace {

constexpr std::string_view kFolder = "velmoran";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The folder part of a path, without its final separator.
std::string FolderOf(const std::string& path) {
  const std::string_view name = compose::FileNamePart(path);
  std::string folder = path.substr(0, path.size() - name.size());
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? std::string(".") : folder;
}

bool RegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Places PlacesFromEnvironment() {
  Places places;
  places.configHome = Environment("XDG_CONFIG_HOME");
  if (!Absolute(places.configHome)) {
    const std::string home = Environment("HOME");
    places.configHome = Absolute(home) ? home + "/.config" : std::string();
  }
  std::string dataDirs = Environment("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dataDirs.size()) {
    std::size_t end = dataDirs.find(':', start);
    if (end == std::string::npos) end = dataDirs.size();
    std::string entry = dataDirs.substr(start, end - start);
    if (Absolute(entry)) places.dataDirs.push_back(std::move(entry));
    start = end + 1;
  }
  return places;
}

bool FolderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::string ChooseConfigurationPath(const std::string& executablePath, const Places& places,
                                    const std::function<bool(const std::string&)>& folderWritable) {
  const std::string beside = ProgramFilesFor(executablePath).iniPath;
  if (FileExistsDated(ResolveLetterCase(beside))) return beside;
  if (folderWritable(FolderOf(beside)) || places.configHome.empty()) return beside;
  return places.configHome + "/" + std::string(kFolder) + "/" +
         std::string(compose::FileNamePart(beside));
}

std::string ChooseHelpPath(const std::string& executablePath, const std::string& installedHelpDir,
                           const Places& places) {
  const std::string beside = ProgramFilesFor(executablePath).helpPath;
  const std::string name(compose::FileNamePart(beside));
  std::vector<std::string> candidates{beside};
  if (!installedHelpDir.empty())
    candidates.push_back(FolderOf(beside) + "/" + installedHelpDir + "/" + name);
  for (const std::string& dataDir : places.dataDirs)
    candidates.push_back(dataDir + "/" + std::string(kFolder) + "/" + name);
  for (const std::string& candidate : candidates) {
    const std::string found = ResolveLetterCase(candidate);
    if (RegularFile(found)) return found;
  }
  return beside;
}

}  // namespace velmoran::shell
