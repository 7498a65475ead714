// The Wine server's whereabouts and its start and end with the wine tools.
#include "console/wine_keeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "base/posix.h"
#include "console/launch.h"
#include "console/wine_paths.h"

extern char** environ;

namespace velmoran::console {

namespace {

// Whether someone holds a lock on the file: the server locks it for its life.
bool LockHeld(const std::string& lockFile) {
  const base::UniqueFd fd = base::OpenFd(lockFile, O_RDONLY | O_NOCTTY);
  if (!fd.Valid()) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd.Get(), F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace

int RunWineTool(const std::vector<std::string>& args, const std::string& prefix) {
  std::vector<std::string> variables{"WINEPREFIX=" + prefix};
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("WINEPREFIX=")) continue;
    envp.push_back(*e);
  }
  envp.push_back(variables[0].data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // the server lives long: it must hold nothing of ours
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WineServerRunning(const std::string& prefix) {
  struct stat st {};
  if (::stat(prefix.c_str(), &st) != 0) return false;
  char name[64];
  std::snprintf(name, sizeof name, "/server-%llx-%llx/lock", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // Wine keeps its server folders in /tmp/.wine-<uid>; Debian's Wine in a
  // folder of its own under $TMPDIR, named in the prefix's "wineserver" file.
  if (LockHeld("/tmp/.wine-" + std::to_string(::getuid()) + name)) return true;
  std::string folder;
  std::getline(std::ifstream(prefix + "/wineserver"), folder);
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  if (folder.empty() || folder.find('/') != std::string::npos) return false;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return LockHeld(base + "/" + folder + name);
}

bool RunsThroughWine(const std::string& fileName) {
  const LaunchHost& host = SystemLaunchHost();
  try {
    const LaunchPlan plan = PlanLaunch(fileName, std::string(), host);
    return !plan.argv.empty() && plan.argv[0] == host.FindWine();
  } catch (const std::runtime_error&) {
    return false;  // the run itself reports it
  }
}

void WineKeeper::BeforeRun(const std::string& fileName) {
  if (!looked_ && RunsThroughWine(fileName)) KeepWarm();
}

void WineKeeper::KeepWarm() {
  if (looked_) return;
  looked_ = true;
  prefix_ = WinePrefix();
  if (WineServerRunning(prefix_)) return;
  // The server puts itself in the background once it serves; it exits with
  // an error when another one was quicker.
  owned_ = RunWineTool({"wineserver", "-p"}, prefix_) == 0;
}

void WineKeeper::Stop() noexcept {
  if (!owned_) return;
  owned_ = false;
  looked_ = false;
  try {
    RunWineTool({"wineserver", "-k"}, prefix_);
  } catch (...) {
    // Out of memory at the close: the server stays until it is ended by hand.
  }
}

}  // namespace velmoran::console
