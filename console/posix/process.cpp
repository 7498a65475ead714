// The process layer for Linux, behind console/run_redirected.h and the seam
// of console/os_calls.h: fork and exec without a shell, the output on
// a close-on-exec pipe, exec failures reported through a second pipe, and a
// bounded wait on a pidfd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/posix.h"
#include "console/launch.h"
#include "console/line_assembler.h"
#include "console/os_calls.h"
#include "console/posix/child_start.h"
#include "console/run_redirected.h"
#include "console/wine_keeper.h"
#include "console/wine_paths.h"

extern char** environ;

namespace velmoran::console {

std::string OsErrorMessage(int code) {
  if (code == 0) return "A call to an OS function failed";
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" + base::SystemErrorText(code);
}

void RaiseOsError(int code) { throw OsError(OsErrorMessage(code), code); }

namespace detail {

namespace {

// Whether `pid`, a child of ours, has ended, without reaping it: its number
// then still names its process group. A child that is gone already (reaped
// behind our back) counts as ended.
bool HasEnded(pid_t pid, bool block) noexcept {
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    if (r < 0 && errno == EINTR) continue;
    return r < 0 || info.si_pid != 0;
  }
}

// Children left running: each gets a thread that reaps it when it ends. Only
// when no thread can be had does it wait here for the next run's sweep.
std::mutex pendingMutex;
std::vector<pid_t> pendingChildren;

void SweepPending() {
  const std::lock_guard lock(pendingMutex);
  std::erase_if(pendingChildren, [](pid_t pid) {
    if (!HasEnded(pid, false)) return false;
    UnregisterGroup(pid);
    int status;
    ::waitpid(pid, &status, 0);
    return true;
  });
}

}  // namespace

int OsCalls::Pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }
int OsCalls::OpenNull() { return ::open("/dev/null", O_RDWR | O_CLOEXEC | O_NOCTTY); }
pid_t OsCalls::Fork() { return ::fork(); }
ssize_t OsCalls::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
int OsCalls::Close(int fd) { return ::close(fd); }
int OsCalls::PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int OsCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
pid_t OsCalls::WaitPid(pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); }

void OsCalls::ReapLater(pid_t pid) noexcept {
  try {
    std::thread([pid] {
      HasEnded(pid, true);
      UnregisterGroup(pid);
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    const std::lock_guard lock(pendingMutex);
    try {
      pendingChildren.push_back(pid);
    } catch (...) {
      // Out of memory as well: the child stays a zombie until we exit.
    }
  }
}

OsCalls& SystemOsCalls() {
  static OsCalls calls;
  return calls;
}

namespace {

constexpr std::size_t kReadSize = 256 * 1024;
// The output pipe's capacity: a compiler with much to say then writes on
// while the run reads, and each read takes more at once.
constexpr int kPipeSize = 1024 * 1024;
// How long a stopped run goes on reading after SIGKILL.
constexpr std::chrono::milliseconds kDrainAfterKill{200};

void OpenPipe(OsCalls& os, base::UniqueFd& readEnd, base::UniqueFd& writeEnd) {
  int fds[2];
  if (os.Pipe(fds) != 0) RaiseOsError(errno);
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
}

pid_t WaitPidNoEintr(OsCalls& os, pid_t pid, int* status, int options) {
  pid_t r;
  do {
    r = os.WaitPid(pid, status, options);
  } while (r < 0 && errno == EINTR);
  return r;
}

std::uint32_t ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128U + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

// The started child, leader of its own process group, entered in the table
// of live groups. Unless its status has been collected, a run that ends
// normally hands it to ReapLater; a run that ends by an error kills its
// group first.
class Child {
 public:
  Child(OsCalls& os, pid_t pid) noexcept : os_(os), pid_(pid) { RegisterGroup(pid_); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_ && !leaveRunning_) {
      killGroup_ = true;
      ::kill(-pid_, SIGKILL);
      WaitAtMost(kKilledWait);
    }
    Detach();
    if (!reaped_) os_.ReapLater(pid_);
  }
  pid_t pid() const noexcept { return pid_; }

  // From now until the child is reaped or the run ends, `control` stops it.
  void Attach(RunControl& control) noexcept {
    control_ = &control;
    RunControlAccess::Attach(control, pid_);
  }

  // The run has ended normally: a child still running then is left running.
  void LeaveRunning() noexcept { leaveRunning_ = true; }
  // Whatever is left of the group when the leader has ended is killed
  // before the leader is reaped (a stopped run leaves nothing behind).
  void KillGroupAtEnd() noexcept { killGroup_ = true; }

  // For a child that is ending by itself (it failed to exec).
  void Reap() noexcept {
    HasEnded(pid_, true);
    Collect();
  }

  // Waits up to `limit` for the child to end without spinning, then takes
  // its exit code: kStillActive when it still runs.
  std::uint32_t WaitAtMost(std::chrono::milliseconds limit) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int pidfd = os_.PidfdOpen(pid_);
    if (pidfd >= 0) {
      for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{pidfd, POLLIN, 0};
        const int r = os_.Poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (r < 0 && errno == EINTR) continue;
        break;  // ended, timed out, or poll failed: the status decides
      }
      os_.Close(pidfd);
    } else {
      // No pidfds (a kernel before 5.3): look every 10 ms.
      while (std::chrono::steady_clock::now() < deadline && !HasEnded(pid_, false)) {
        const timespec tick{0, 10'000'000};
        ::nanosleep(&tick, nullptr);
      }
    }
    if (!HasEnded(pid_, false)) return kStillActive;
    return Collect();
  }

 private:
  // A SIGKILLed child ends at once unless the kernel holds it in a wait.
  static constexpr std::chrono::milliseconds kKilledWait{2000};

  // Reaps the ended child.
  std::uint32_t Collect() noexcept {
    if (killGroup_) ::kill(-pid_, SIGKILL);
    Detach();
    UnregisterGroup(pid_);
    int status;
    const pid_t r = WaitPidNoEintr(os_, pid_, &status, 0);
    reaped_ = true;
    return r == pid_ ? ExitCodeOf(status) : kExitCodeUnknown;
  }

  // Once the child is reaped its number may name a stranger: no stop may
  // signal it any more.
  void Detach() noexcept {
    if (control_ != nullptr) RunControlAccess::Detach(*control_);
    control_ = nullptr;
  }

  OsCalls& os_;
  pid_t pid_;
  RunControl* control_ = nullptr;
  bool reaped_ = false;
  bool leaveRunning_ = false;
  bool killGroup_ = false;
};

}  // namespace

LaunchPlan RunPlan(LaunchPlan plan, const LaunchHost& host, const std::string& folder, bool standardError) {
  if (const std::optional<std::string> wine = host.FindWine()) {
    QuietenWine(plan, *wine, std::getenv("WINEDEBUG") != nullptr);
  }
  plan.folder = folder;
  plan.standardError = standardError;
  return plan;
}

std::uint32_t RunRedirectedWith(OsCalls& os, const LaunchHost& host, const std::string& fileName,
                                const std::string& params, LineList* lines, const LineCallback& onLine,
                                std::chrono::milliseconds waitLimit, RunControl* control,
                                const std::string& folder, bool standardError) {
  return RunPlannedWith(os, RunPlan(PlanLaunch(fileName, params, host), host, folder, standardError), lines,
                        onLine, waitLimit, control);
}

std::uint32_t RunPlannedWith(OsCalls& os, const LaunchPlan& plan, LineList* lines,
                             const LineCallback& onLine, std::chrono::milliseconds waitLimit,
                             RunControl* control, LineEnds ends) {
  SweepPending();
  if (!plan.script.empty() && ::access(plan.script.c_str(), R_OK) != 0) RaiseOsError(errno);

  std::vector<char*> argv;
  argv.reserve(plan.argv.size() + 1);
  for (const std::string& a : plan.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Our environment, with the plan's variables in place of any of the same name.
  std::vector<std::string> planVariables;
  for (const auto& [name, value] : plan.environment) planVariables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(plan.environment.begin(), plan.environment.end(), [&](const auto& variable) {
      return entry.starts_with(variable.first) && entry.size() > variable.first.size() &&
             entry[variable.first.size()] == '=';
    });
    if (!replaced) envp.push_back(*e);
  }
  for (std::string& v : planVariables) envp.push_back(v.data());
  envp.push_back(nullptr);

  base::UniqueFd outRead(-1, &os), outWrite(-1, &os), errorRead(-1, &os), errorWrite(-1, &os);
  OpenPipe(os, outRead, outWrite);
  // Only a wish: the system's limit for unprivileged pipes may refuse it.
  ::fcntl(outRead.Get(), F_SETPIPE_SZ, kPipeSize);
  OpenPipe(os, errorRead, errorWrite);
  base::UniqueFd null(os.OpenNull(), &os);
  if (!null.Valid()) RaiseOsError(errno);

  const pid_t self = ::getpid();
  const pid_t pid = ForkOnLastingThread([&]() -> pid_t {
    const pid_t forked = os.Fork();
    if (forked == 0) {
      ExecChild(self, null.Get(), outWrite.Get(), errorWrite.Get(),
                plan.folder.empty() ? nullptr : plan.folder.c_str(), plan.standardError, argv[0],
                argv.data(), envp.data());
    }
    return forked;
  });
  if (pid < 0) RaiseOsError(errno);

  // Fails only when the child has exec'd already, and then it has done it.
  ::setpgid(pid, pid);
  Child child(os, pid);
  outWrite.Close();
  errorWrite.Close();
  null.Close();

  // The error pipe closes at a successful exec and carries errno otherwise.
  int execError = 0;
  std::size_t got = 0;
  while (got < sizeof execError) {
    const ssize_t n = os.Read(errorRead.Get(), reinterpret_cast<char*>(&execError) + got, sizeof execError - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  errorRead.Close();
  if (got == sizeof execError) {
    child.Reap();
    RaiseOsError(execError);
  }

  if (control != nullptr) child.Attach(*control);

  LineAssembler assembler(lines, onLine, pid, ends);
  // Big reads: at a few hundred bytes a read the system calls alone would cap
  // the capture rate, and the lines do not depend on how the output is cut.
  std::vector<char> buffer(kReadSize);
  // After a stop: SIGKILL is due at killAt; once sent, what is still in the
  // pipe is read until drainUntil, since a process outside the group may
  // hold the pipe open for ever.
  std::optional<std::chrono::steady_clock::time_point> killAt;
  std::optional<std::chrono::steady_clock::time_point> drainUntil;
  // The output taken so far against the control's limit (0: none). Past the
  // limit the run stops and what still comes is read and dropped, so that a
  // program that prints without end cannot take all memory.
  const std::uint64_t outputLimit = control != nullptr ? control->OutputLimit() : 0;
  std::uint64_t taken = 0;
  bool pastLimit = false;
  for (;;) {
    int timeoutMs = -1;
    if (killAt) {
      const auto now = std::chrono::steady_clock::now();
      if (!drainUntil && now >= *killAt) {
        ::kill(-pid, SIGKILL);
        drainUntil = now + kDrainAfterKill;
      }
      const auto until = drainUntil ? *drainUntil : *killAt;
      if (drainUntil && now >= *drainUntil) break;
      timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    }
    pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {-1, POLLIN, 0}};
    // Once stopped, the wake descriptor has said all it has to say.
    const nfds_t count = control != nullptr && !killAt ? 2 : 1;
    if (count == 2) fds[1].fd = RunControlAccess::WakeFd(*control);
    const int ready = os.Poll(fds, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;  // as a failed read: the end of the output
    if (count == 2 && fds[1].revents != 0) {
      killAt = *RunControlAccess::StoppedAt(*control) + RunControl::kKillAfter;
      child.KillGroupAtEnd();
    }
    if (fds[0].revents == 0) continue;
    ssize_t n;
    do {
      n = os.Read(outRead.Get(), buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) break;  // the end of the output, or a read that failed: the same to us
    std::size_t size = static_cast<std::size_t>(n);
    if (outputLimit != 0 && size > outputLimit - taken) {
      // The first byte past the limit stops the run, also when the read
      // before ended exactly at the limit.
      if (!pastLimit) RunControlAccess::StopAtLimit(*control);
      pastLimit = true;
      size = static_cast<std::size_t>(outputLimit - taken);
      if (size == 0) continue;
    }
    taken += size;
    assembler.Feed(buffer.data(), size);
  }
  std::uint32_t exitCode;
  if (killAt && !drainUntil) {
    // Stopped, and the output ended before the time for SIGKILL: the child
    // has until then to end on SIGTERM.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*killAt - std::chrono::steady_clock::now());
    exitCode = child.WaitAtMost(std::max(std::chrono::milliseconds(0), left));
    if (exitCode == kStillActive) {
      ::kill(-pid, SIGKILL);
      exitCode = child.WaitAtMost(waitLimit);
    }
  } else {
    if (drainUntil) ::kill(-pid, SIGKILL);
    exitCode = child.WaitAtMost(waitLimit);
  }
  assembler.Finish();
  child.LeaveRunning();
  return exitCode;
}

}  // namespace detail

namespace {

// Before a program started through Wine, when no server runs for the
// prefix: the program would be the first of a Wine session and the
// session's services would take its output's pipe with them, so they are
// started first, apart from it. With a server kept warm this costs a look.
LaunchPlan PreparedForWine(LaunchPlan plan, const LaunchHost& host, RunControl* control) {
  const std::optional<std::string> wine = host.FindWine();
  if (!wine || plan.argv.empty() || plan.argv.front() != *wine) return plan;
  const std::string prefix = WinePrefix();
  if (!WineServerRunning(prefix)) StartWineServices(prefix, control);
  return plan;
}

}  // namespace

std::uint32_t RunRedirected(const std::string& fileName, const std::string& params, LineList* lines,
                            const LineCallback& onLine) {
  const LaunchHost& host = SystemLaunchHost();
  return detail::RunPlannedWith(
      detail::SystemOsCalls(),
      detail::RunPlan(PreparedForWine(PlanLaunch(fileName, params, host), host, nullptr), host, {}, false), lines,
      onLine);
}

std::uint32_t RunRedirectedStoppable(const std::string& fileName, const std::string& params, LineList* lines,
                                     const LineCallback& onLine, RunControl& control, const std::string& folder) {
  const LaunchHost& host = SystemLaunchHost();
  return detail::RunPlannedWith(
      detail::SystemOsCalls(),
      detail::RunPlan(PreparedForWine(PlanLaunch(fileName, params, host), host, &control), host, folder, true), lines,
      onLine, std::chrono::seconds(5), &control);
}

std::uint32_t RunRedirectedArguments(const std::vector<std::string>& argv, LineList* lines,
                                     const LineCallback& onLine, RunControl* control, const std::string& folder) {
  const LaunchHost& host = SystemLaunchHost();
  // A native compiler ends its lines with LF alone.
  return detail::RunPlannedWith(
      detail::SystemOsCalls(), detail::RunPlan(PreparedForWine(PlanLaunch(argv, host), host, control), host, folder, true),
      lines, onLine, std::chrono::seconds(5), control, LineEnds::LineFeed);
}

}  // namespace velmoran::console
