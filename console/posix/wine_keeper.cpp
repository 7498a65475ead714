// The Wine server's whereabouts and its start and end with the wine tools.
#include "console/wine_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "base/posix.h"
#include "console/launch.h"
#include "console/os_calls.h"
#include "console/run_control.h"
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

namespace {

// Starts a Wine tool for `prefix` with its standard streams on /dev/null,
// nothing else of ours open in it, Wine's diagnostics off (they would go
// nowhere) and, when `ownSession`, in a session of its own, out of reach of
// any stop of a run. Its pid, or -1.
pid_t SpawnWineTool(const std::vector<std::string>& args, const std::string& prefix, bool ownSession) {
  std::vector<std::string> variables{"WINEPREFIX=" + prefix, "WINEDEBUG=-all"};
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("WINEPREFIX=") || entry.starts_with("WINEDEBUG=")) continue;
    envp.push_back(*e);
  }
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // what it starts lives long: it must hold nothing of ours
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for the tool; -1 when it did not exit normally.
int WaitForTool(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitStatusOf(status);
}

// Makes the prefix's own folder when it is missing, as Wine itself would,
// so that a server can be started for it before any Windows program.
void MakePrefixFolder(const std::string& prefix) {
  if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
    // Wine says why when it runs.
  }
}

}  // namespace

int RunWineTool(const std::vector<std::string>& args, const std::string& prefix) {
  const pid_t pid = SpawnWineTool(args, prefix, false);
  return pid < 0 ? -1 : WaitForTool(pid);
}

bool StartWineServices(const std::string& prefix, const RunControl* control) {
  const std::optional<std::string> wine = SystemLaunchHost().FindWine();
  if (!wine) return false;
  // cmd /d: no AutoRun command of the prefix's; the session start is all
  // that is wanted.
  const pid_t pid = SpawnWineTool({*wine, "cmd.exe", "/d", "/c", "exit"}, prefix, true);
  if (pid < 0) return false;
  if (control == nullptr) return WaitForTool(pid) == 0;
  const base::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    pollfd fds[2] = {{pidfd.Get(), POLLIN, 0}, {detail::RunControlAccess::WakeFd(*control), POLLIN, 0}};
    // Without pidfds (a kernel before 5.3) the stop is looked at every 100 ms.
    const int ready = ::poll(pidfd.Valid() ? fds : fds + 1, pidfd.Valid() ? 2 : 1, pidfd.Valid() ? -1 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (control->StopRequested()) {
      detail::SystemOsCalls().ReapLater(pid);
      return false;
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
  }
  return WaitForTool(pid) == 0;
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

void WineKeeper::BeforeRun(const std::string& fileName, const RunControl* control) {
  if (RunsThroughWine(fileName)) KeepWarm(control);
}

void WineKeeper::KeepWarm(const RunControl* control) {
  const std::lock_guard lock(mutex_);
  const bool first = !looked_;
  if (first) prefix_ = WinePrefix();
  looked_ = true;
  if (WineServerRunning(prefix_)) {
    if (owned_ || !first) return;
    StartWineServices(prefix_, control);
    if (WineServerRunning(prefix_)) return;
  }
  // None (any more): ours, persistent, then its services. The server puts
  // itself in the background once it serves; it exits with an error when
  // another one was quicker.
  MakePrefixFolder(prefix_);
  owned_ = RunWineTool({"wineserver", "-p"}, prefix_) == 0;
  StartWineServices(prefix_, control);
}

void WineKeeper::Stop() noexcept {
  const std::lock_guard lock(mutex_);
  if (!owned_) return;
  owned_ = false;
  looked_ = false;
  try {
    RunWineTool({"wineserver", "-k"}, prefix_);
  } catch (...) {
    // Out of memory at the close: the server stays until it is ended by hand.
  }
}

bool WineKeeper::OwnsServer() const noexcept {
  const std::lock_guard lock(mutex_);
  return owned_;
}

}  // namespace velmoran::console
