// Starting a child on Linux: the lasting forking thread and the child's
// steps from fork to exec.
#include "console/posix/child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace velmoran::console::detail {

namespace {

// Forks on one thread that lasts as long as the program. The kernel sends a
// child its parent-death signal when the thread that forked it ends, not
// the process; a run's own thread ends with the run, while a compiler left
// running after its run must live on until the program itself ends.
class ForkingThread {
 public:
  static pid_t Fork(const std::function<pid_t()>& fork) {
    static std::mutex mutex;
    // Never destroyed: the thread may outlive every other static object. A
    // child process of ours (forked by a test or a benchmark) has no thread
    // but the one that forked it, so it starts a thread of its own.
    static ForkingThread* instance = nullptr;
    static pid_t owner = 0;
    ForkingThread* current = nullptr;
    {
      const std::lock_guard lock(mutex);
      if (instance == nullptr || owner != ::getpid()) {
        instance = new ForkingThread;
        owner = ::getpid();
      }
      current = instance;
    }
    return current->Run(fork);
  }

 private:
  ForkingThread() { std::thread([this] { Serve(); }).detach(); }

  pid_t Run(const std::function<pid_t()>& fork) {
    const std::lock_guard one(callers_);
    std::unique_lock lock(mutex_);
    task_ = &fork;
    done_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    errno = error_;
    return result_;
  }

  [[noreturn]] void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return task_ != nullptr; });
      result_ = (*task_)();
      error_ = errno;
      task_ = nullptr;
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex callers_;  // one fork at a time
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<pid_t()>* task_ = nullptr;
  bool done_ = false;
  pid_t result_ = -1;
  int error_ = 0;
};

// Moves `fd` to 3 or above, so that setting up 0, 1 and 2 cannot overwrite it.
int LiftAboveStdio(int fd) noexcept { return fd < 3 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd; }

}  // namespace

// Only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(pid_t parent, int nullFd, int outFd, int errorFd, const char* folder,
                            bool standardError, const char* path, char* const* argv,
                            char* const* envp) noexcept {
  // A group of its own, so that a stop reaches whatever it starts. The
  // parent sets it too, since either may run first.
  ::setpgid(0, 0);
  // Ends with us even when we are killed without a chance to stop it (the
  // signal survives the exec); a parent already gone is noticed here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  // Default signal handling and no blocked signals, as from a shell.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaultAction, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  errorFd = LiftAboveStdio(errorFd);
  nullFd = LiftAboveStdio(nullFd);
  outFd = LiftAboveStdio(outFd);
  int error = 0;
  if (errorFd < 0 || nullFd < 0 || outFd < 0) {
    error = errno;
  } else if (::dup2(nullFd, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 ||
             ::dup2(standardError ? outFd : nullFd, STDERR_FILENO) < 0) {
    error = errno;
  } else if (folder != nullptr && ::chdir(folder) != 0) {
    error = errno;
  } else {
    // Whatever the rest of the program opened without close-on-exec must
    // not reach the child either.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      rlimit limit{};
      const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? limit.rlim_cur
                             : 65536;
      for (rlim_t fd = 3; fd < top; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
    ::execve(path, argv, envp);
    error = errno;
  }
  if (errorFd >= 0) {
    while (::write(errorFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
  }
  ::_exit(127);
}

pid_t ForkOnLastingThread(const std::function<pid_t()>& fork) { return ForkingThread::Fork(fork); }

}  // namespace velmoran::console::detail
