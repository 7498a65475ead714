#pragma once
// Stopping runs: a handle that stops one run from any thread, and a stop of
// every run in the process that a signal handler may call.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace velmoran::console {

namespace detail {
struct RunControlAccess;
}

// Handed to RunRedirectedStoppable by the thread that starts it; Stop may then be
// called from any thread, also before the run has started its program (the
// run then stops the program as soon as it is started) and after the run
// has ended (then it does nothing). One control serves one run.
class RunControl {
 public:
  // The exit code of a program that Stop ended on Windows, the code of a
  // console program ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
  static constexpr std::uint32_t kStoppedExitCode = 0xC000013A;
  // How long the program's process group has after SIGTERM before SIGKILL.
  static constexpr std::chrono::milliseconds kKillAfter{2000};

  // Throws OsError when the system gives no event descriptor (Linux).
  RunControl();
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // Sends SIGTERM to the program's process group and wakes the run, which
  // sends SIGKILL to the group when anything of it is left after
  // kKillAfter, keeps the lines read so far and returns the program's exit
  // code as a finished run does (143 for a program that SIGTERM ended).
  // On Windows it ends the program's Job object, the program and all it
  // started, at once (exit code kStoppedExitCode).
  // Returns at once; safe to call more than once.
  void Stop() noexcept;
  bool StopRequested() const noexcept;

  // The most output bytes the run takes; 0 (the default) means no limit.
  // The run that reaches it keeps the bytes up to the limit, drops the rest
  // and stops as Stop stops it. Set before the run starts.
  void SetOutputLimit(std::uint64_t bytes) noexcept { outputLimit_ = bytes; }
  std::uint64_t OutputLimit() const noexcept { return outputLimit_; }
  // Whether the run was stopped because its output reached the limit.
  bool OutputLimitReached() const noexcept;

 private:
  friend struct detail::RunControlAccess;

  mutable std::mutex mutex_;
#if defined(_WIN32)
  void* job_ = nullptr;  // the running program's Job object; null before and after
#else
  int wakeFd_;
  pid_t group_ = 0;  // the running program's group; 0 before and after
#endif
  bool stopped_ = false;
  std::chrono::steady_clock::time_point stoppedAt_{};
  std::uint64_t outputLimit_ = 0;
  bool limitReached_ = false;
};

// Sends `signal` to the process group of every program that a run has
// started and that has not been reaped yet, including programs left running
// after their run (on Windows: ends the Job object of every run still
// going; `signal` is not looked at). Async-signal-safe: meant for the handlers of SIGTERM,
// SIGINT and SIGHUP and for closing the window during a run. A run whose
// group is killed this way ends as its program's output ends.
void StopAllRuns(int signal) noexcept;

}  // namespace velmoran::console
