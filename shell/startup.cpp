#include "shell/startup.h"

#include <unistd.h>

#include <climits>

#include "compose/paths.h"
#include "shell/files.h"
#include "shell/profile.h"

namespace velmoran::shell {
namespace {
constexpr std::string_view kApps = "APPS";
constexpr std::string_view kWindow = "WINDOW";
constexpr std::string_view kTools = "TOOLS";
}  // namespace

ProgramFiles ProgramFilesFor(const std::string& executablePath) {
  return {compose::ChangeFileExt(executablePath, ".INI"),
          compose::ChangeFileExt(executablePath, ".CHM")};
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<Configuration> LoadConfiguration(const std::string& iniPath) {
  const std::string path = ResolveLetterCase(iniPath);
  if (!FileExistsDated(path)) return std::nullopt;
  Configuration config;
  // A file that exists but cannot be read gives every default.
  const std::string text = ReadWholeFile(path).value_or(std::string());
  config.compilerPath = ReadProfileString(text, kApps, "DCC32", "DCC32.EXE");
  config.makePath = ReadProfileString(text, kApps, "MAKE", "MAKE.EXE");
  config.left = ReadProfileInteger(text, kWindow, "LEFT", config.left);
  config.top = ReadProfileInteger(text, kWindow, "TOP", config.top);
  config.editorCommand = ReadProfileString(text, kTools, "EDITOR", "");
  // Zero or a negative number names no code page.
  const std::int32_t codePage = ReadProfileInteger(text, kTools, "CODEPAGE", config.codePage);
  if (codePage > 0) config.codePage = codePage;
  return config;
}

void StoreToolPath(const std::string& iniPath, const std::string& key, const std::string& path) {
  ProfileFile(ResolveLetterCase(iniPath)).WriteString(kApps, key, path);
}

std::string TargetExeFor(const std::string& sourcePath) {
  return compose::ChangeFileExt(sourcePath, ".EXE");
}

Refresh RefreshState(const compose::CompositionInput& input) {
  Refresh r;
  r.composition = compose::Compose(input);
  r.targetExe = TargetExeFor(input.sourcePath);
  r.runAvailable = FileExistsDated(r.targetExe);
  r.compileAvailable = FileExistsDated(input.sourcePath);
  return r;
}

}  // namespace velmoran::shell
