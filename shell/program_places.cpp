/*
 * Picks the paths of the configuration file and the help file for an executable. Both choices
 * start from the path ProgramFilesFor puts beside the executable. The configuration file moves
 * elsewhere only when it is absent and its folder cannot be written, the help file when a later
 * candidate is the first regular file. A path is returned even when no file is there.
 */
#include "shell/program_places.h"

#include "compose/paths.h"
#include "shell/files.h"
#include "shell/startup.h"

namespace velmoran::shell {
namespace {

constexpr std::string_view kFolder = "velmoran";

// The folder part of a path, without its final separator.
std::string FolderOf(const std::string& path) {
  const std::string_view name = compose::FileNamePart(path);
  std::string folder = path.substr(0, path.size() - name.size());
  // A drive's root ("C:\\") keeps its separator.
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\') && folder[folder.size() - 2] != ':')
    folder.pop_back();
  // A bare name such as "velmoran" has no folder part, which means the current folder.
  return folder.empty() ? std::string(".") : folder;
}

bool RegularFile(const std::string& path) { return LookUpPath(path).regular; }

}  // namespace

std::string ChooseConfigurationPath(const std::string& executablePath, const Places& places,
                                    const std::function<bool(const std::string&)>& folderWritable) {
  const std::string beside = ProgramFilesFor(executablePath).iniPath;
  if (FileExistsDated(ResolveLetterCase(beside))) return beside;
  // Only a missing file gets this far, so an existing one stays in use even when its folder is
  // read-only.
  if (folderWritable(FolderOf(beside)) || places.configHome.empty()) return beside;
  return PerUserConfigurationPath(places.configHome, compose::FileNamePart(beside));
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
    // The resolved path is the one that was checked, so it is returned instead of the candidate.
    if (RegularFile(found)) return found;
  }
  return beside;
}

}  // namespace velmoran::shell
