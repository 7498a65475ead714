#include "console/launch.h"
#include "console/wine_paths.h"
#include "shell/message_files.h"
#include "shell/startup.h"

// What the shell asks of Wine on Linux: how a Windows compiler is started
// through it, and where the drive paths its programs print are.
namespace velmoran::shell {

std::optional<compose::CompositionInput::ThroughWine> WineStartFor(const std::string& compilerPath) {
  const console::LaunchHost& host = console::SystemLaunchHost();
  const std::optional<std::string> found = host.Search(compilerPath);
  if (!found || host.IsNativeProgram(*found) || !host.IsWindowsImage(*found)) return std::nullopt;
  std::optional<std::string> wine = host.FindWine();
  if (!wine) return std::nullopt;
  return compose::CompositionInput::ThroughWine{
      *std::move(wine), [&host](const std::string& word) { return console::WindowsArgument(word, host); }};
}

std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath) {
  return console::ToLinuxPath(windowsPath, console::ReadWineDrives(console::WinePrefix()));
}

}  // namespace velmoran::shell
