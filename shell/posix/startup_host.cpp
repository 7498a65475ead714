#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "shell/startup.h"

// What start-up asks of Linux: the program's own path and a program in PATH.
namespace velmoran::shell {
namespace {
// The first executable regular file `name` in a folder of PATH (an empty
// entry is the current folder).
std::optional<std::string> SearchExecutableInPath(const std::string& name) {
  const char* list = std::getenv("PATH");
  std::string_view folders = list ? list : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}
}  // namespace

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<std::string> FindLazbuild(const std::string& configured) {
  std::string path = configured.empty() ? std::string("lazbuild") : configured;
  if (path.find('/') == std::string::npos) {
    std::optional<std::string> found = SearchExecutableInPath(path);
    if (!found) return std::nullopt;
    path = std::move(*found);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return std::nullopt;
  return path;
}

}  // namespace velmoran::shell
