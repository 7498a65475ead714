#include <algorithm>

#include "shell/files.h"
#include "shell/message_files.h"
#include "shell/startup.h"
#include "shell/windows/file_handles.h"

// What start-up asks of Windows: the program's own path and a program in
// the search path. A Windows compiler needs no Wine here, and the drive
// paths it prints are this machine's paths.
namespace velmoran::shell {

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return base::Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> FindLazbuild(const std::string& configured) {
  const std::string name = configured.empty() ? std::string("lazbuild") : configured;
  std::string path = name;
  if (name.find_first_of("\\/:") == std::string::npos) {
    // As Windows finds a program: the search path, ".exe" added when the name has no extension.
    std::wstring found(MAX_PATH, L'\0');
    const std::wstring wide = windows::WidePath(name);
    DWORD n = ::SearchPathW(nullptr, wide.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n >= found.size()) {
      found.resize(n);
      n = ::SearchPathW(nullptr, wide.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    }
    if (n == 0 || n >= found.size()) return std::nullopt;
    found.resize(n);
    path = base::Narrow(found);
  }
  if (!LookUpPath(path).regular) return std::nullopt;
  return path;
}

std::optional<compose::CompositionInput::ThroughWine> WineStartFor(const std::string& /*compilerPath*/) {
  return std::nullopt;
}

// A drive path is this machine's own; its separators are written as the
// lookup writes every path, which Windows reads the same.
std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath) {
  std::string path(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace velmoran::shell
