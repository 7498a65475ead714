// The launch host of this machine: the search, the header sniffs, the probe
// and Wine's whereabouts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/posix.h"
#include "console/image_kind.h"
#include "console/launch.h"
#include "console/wine_paths.h"

namespace velmoran::console {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string SearchPathList() {
  if (const char* path = std::getenv("PATH")) return path;
  return "/usr/local/bin:/usr/bin:/bin";
}

// Looks `name` up in every folder of PATH; an empty entry means the current folder.
std::optional<std::string> SearchInPath(const std::string& name, bool mustExecute) {
  const std::string list = SearchPathList();
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir.push_back('.');
    std::string candidate = std::move(dir);
    candidate.append(1, '/').append(name);
    if (IsRegularFile(candidate) && (!mustExecute || ::access(candidate.c_str(), X_OK) == 0)) {
      return candidate;
    }
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

// The first four bytes of a file; fewer when it is shorter or unreadable.
std::string Head(const std::string& path) {
  const base::UniqueFd fd = base::OpenFd(path, O_RDONLY | O_NOCTTY);
  if (!fd.Valid()) return {};
  std::array<char, 4> head{};
  ssize_t got;
  do {
    got = ::pread(fd.Get(), head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string(head.data(), static_cast<std::size_t>(got)) : std::string();
}

class PosixLaunchHost final : public LaunchHost {
 public:
  std::optional<std::string> Search(const std::string& fileName) const override {
    if (fileName.empty()) return std::nullopt;
    std::optional<std::string> found = SearchOnce(fileName);
    if (!found && UpperExtension(fileName).empty()) {
      found = SearchOnce(fileName + ".EXE");
      if (!found) found = SearchOnce(fileName + ".exe");
    }
    // Made absolute, never cleaned up lexically: in "tools/ln/../dcc32" the
    // ".." leaves the folder the link "ln" names, as the system reads it.
    if (found) return std::filesystem::absolute(*found).string();
    return found;
  }

  bool IsNativeProgram(const std::string& path) const override {
    const std::string head = Head(path);
    return head.starts_with("\x7f" "ELF") || head.starts_with("#!");
  }

  bool IsWindowsImage(const std::string& path) const override { return Head(path).starts_with("MZ"); }

  void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const override {
    GetImageKind(path, kind, subsystem);
  }

  std::optional<std::string> FindWine() const override { return SearchInPath("wine", true); }

  std::string WindowsPath(const std::string& path) const override {
    if (path.size() >= 2 && path[1] == ':') return path;  // a Windows path already
    // Windows programs clean ".." up lexically, so the folder is handed over
    // as the system resolves it, links and ".." included.
    std::string absolute = std::filesystem::absolute(path).string();
    const std::size_t slash = absolute.rfind('/');
    if (char folder[PATH_MAX]; ::realpath(absolute.substr(0, slash).c_str(), folder) != nullptr) {
      const std::string_view resolved = folder;
      absolute = std::string(resolved == "/" ? "" : resolved) + absolute.substr(slash);
    }
    return ToWindowsPath(absolute, ReadWineDrives(WinePrefix()));
  }

  std::string WindowsParams(const std::string& params) const override {
    return ToWindowsParams(params, ReadWineDrives(WinePrefix()));
  }

  // Beside our own executable or in the installed place.
  std::optional<std::string> FindExactLauncher() const override {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return FindExactLauncherFrom(self.parent_path().string());
  }

 private:
  static std::optional<std::string> SearchOnce(const std::string& name) {
    if (name.find('/') != std::string::npos) {
      if (IsRegularFile(name)) return name;
      return std::nullopt;
    }
    return SearchInPath(name, false);
  }
};

}  // namespace

std::optional<std::string> FindExactLauncherFrom(const std::string& folder) {
  const std::string base = folder.empty() || folder.back() != '/' ? folder + '/' : folder;
  for (const std::string& candidate :
       {base + kExactLauncherName, base + kInstalledLauncherFolder + '/' + kExactLauncherName}) {
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

const LaunchHost& SystemLaunchHost() {
  static const PosixLaunchHost host;
  return host;
}

}  // namespace velmoran::console
