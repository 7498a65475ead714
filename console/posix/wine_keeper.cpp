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
#include <sstream>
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

// A file of the Wine prefix or its server folder, opened without blocking:
// a FIFO (or a device) planted under its name would stall the run, and
// Stop and Exit behind it, for ever. Invalid when it is not there; such a
// file that is no regular file gives the run up with a message.
// Returns the descriptor (-1 when absent) for the caller to own.
int OpenWineFile(const std::string& path) {
  // Looked at before it is opened, so that a FIFO's writer never meets a
  // reader of ours; the check after the open covers a file swapped between.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
    throw InOutError("Wine cannot be used: " + path + " is not a regular file");
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw InOutError("Wine cannot be used: " + path + " is not a regular file");
  }
  return fd;
}

// The process holding a lock on the file (the server locks it for its
// life); 0 when none, -1 when one is held by a process that is not named.
pid_t LockHolder(const std::string& lockFile) {
  const base::UniqueFd fd(OpenWineFile(lockFile));
  if (!fd.Valid()) return 0;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd.Get(), F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
  return lock.l_pid > 0 ? lock.l_pid : -1;
}

// When the process started, in clock ticks since the boot (the 22nd field of
// /proc/<pid>/stat); 0 when it is gone. With its pid it names one process,
// whatever pid numbers are given again later.
unsigned long long StartTimeOf(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: the state is field 3, the start time field 22.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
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

bool StartWineServices(const std::string& prefix, const RunControl* control, base::UniqueFd* left) {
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
      if (left != nullptr && pidfd.Valid()) left->Reset(::fcntl(pidfd.Get(), F_DUPFD_CLOEXEC, 0));
      detail::SystemOsCalls().ReapLater(pid);
      return false;
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
  }
  return WaitForTool(pid) == 0;
}

pid_t WineServerPid(const std::string& prefix) {
  struct stat st {};
  if (::stat(prefix.c_str(), &st) != 0) return 0;
  char name[64];
  std::snprintf(name, sizeof name, "/server-%llx-%llx/lock", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // Wine keeps its server folders in /tmp/.wine-<uid>; Debian's Wine in a
  // folder of its own under $TMPDIR, named in the prefix's "wineserver" file.
  if (const pid_t pid = LockHolder("/tmp/.wine-" + std::to_string(::getuid()) + name); pid != 0) return pid;
  std::string folder;
  if (const base::UniqueFd fd(OpenWineFile(prefix + "/wineserver")); fd.Valid()) {
    char buffer[256];
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n > 0) folder.assign(buffer, static_cast<std::size_t>(n));
    folder = folder.substr(0, folder.find_first_of("\r\n"));
  }
  if (folder.empty() || folder.find('/') != std::string::npos) return 0;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return LockHolder(base + "/" + folder + name);
}

bool WineServerRunning(const std::string& prefix) { return WineServerPid(prefix) != 0; }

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
    StartWineServices(prefix_, control, &servicesLeft_);
    if (WineServerRunning(prefix_)) return;
  }
  // None (any more): ours, persistent, then its services. The server puts
  // itself in the background once it serves; it exits with an error when
  // another one was quicker.
  MakePrefixFolder(prefix_);
  owned_ = RunWineTool({"wineserver", "-p"}, prefix_) == 0;
  if (owned_) {
    // Which server is ours: another program may end it and start its own.
    serverPid_ = WineServerPid(prefix_);
    serverStart_ = StartTimeOf(serverPid_);
  }
  StartWineServices(prefix_, control, &servicesLeft_);
}

void WineKeeper::Stop() noexcept {
  const std::lock_guard lock(mutex_);
  // A session start that a stopped run left behind may be making a new
  // prefix (wineboot): ended halfway, Wine would never finish that prefix.
  if (servicesLeft_.Valid()) {
    pollfd ended{servicesLeft_.Get(), POLLIN, 0};
    while (::poll(&ended, 1, kPrefixWaitMs) < 0 && errno == EINTR) {
    }
    servicesLeft_.Reset();
  }
  if (!owned_) return;
  owned_ = false;
  looked_ = false;
  try {
    // Only the server we started, still running: after it was ended by
    // someone else, the server now there is another program's.
    const pid_t pid = WineServerPid(prefix_);
    if (pid <= 0 || pid != serverPid_ || StartTimeOf(pid) != serverStart_) return;
    RunWineTool({"wineserver", "-k"}, prefix_);
  } catch (...) {
    // A prefix file that is no regular file, or out of memory at the close:
    // the server stays until it is ended by hand.
  }
}

bool WineKeeper::OwnsServer() const noexcept {
  const std::lock_guard lock(mutex_);
  return owned_;
}

}  // namespace velmoran::console
