// Stopping runs on Linux: an eventfd wakes the reading loop, and a fixed
// table of live process groups serves the stop from a signal handler.
#include "console/run_control.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "console/os_calls.h"
#include "console/run_redirected.h"

namespace velmoran::console {

namespace {

// Lock-free slots, so that a signal handler can walk them while runs come
// and go. More live groups than slots is far beyond what the window makes;
// a group that finds no slot is only missed by StopAllRuns.
constexpr std::size_t kGroupSlots = 256;
std::array<std::atomic<pid_t>, kGroupSlots> liveGroups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

}  // namespace

void StopAllRuns(int signal) noexcept {
  const int saved = errno;
  for (std::atomic<pid_t>& slot : liveGroups) {
    const pid_t group = slot.load(std::memory_order_acquire);
    if (group > 0) ::kill(-group, signal);
  }
  errno = saved;
}

namespace detail {

void RegisterGroup(pid_t group) noexcept {
  for (std::atomic<pid_t>& slot : liveGroups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group, std::memory_order_acq_rel)) return;
  }
}

void UnregisterGroup(pid_t group) noexcept {
  for (std::atomic<pid_t>& slot : liveGroups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return;
  }
}

void RunControlAccess::Attach(RunControl& control, pid_t group) noexcept {
  const std::lock_guard lock(control.mutex_);
  control.group_ = group;
  if (control.stopped_) ::kill(-group, SIGTERM);
}

void RunControlAccess::Detach(RunControl& control) noexcept {
  const std::lock_guard lock(control.mutex_);
  control.group_ = 0;
}

int RunControlAccess::WakeFd(const RunControl& control) noexcept { return control.wakeFd_; }

std::optional<std::chrono::steady_clock::time_point> RunControlAccess::StoppedAt(
    const RunControl& control) noexcept {
  const std::lock_guard lock(control.mutex_);
  if (!control.stopped_) return std::nullopt;
  return control.stoppedAt_;
}

void RunControlAccess::StopAtLimit(RunControl& control) noexcept {
  {
    const std::lock_guard lock(control.mutex_);
    if (!control.stopped_) control.limitReached_ = true;
  }
  control.Stop();
}

}  // namespace detail

RunControl::RunControl() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ < 0) RaiseOsError(errno);
}

RunControl::~RunControl() { ::close(wakeFd_); }

void RunControl::Stop() noexcept {
  const std::lock_guard lock(mutex_);
  if (stopped_) return;
  stopped_ = true;
  stoppedAt_ = std::chrono::steady_clock::now();
  // The group's leader is not reaped while attached, so its number still
  // names this group.
  if (group_ > 0) ::kill(-group_, SIGTERM);
  const std::uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool RunControl::StopRequested() const noexcept {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

bool RunControl::OutputLimitReached() const noexcept {
  const std::lock_guard lock(mutex_);
  return limitReached_;
}

}  // namespace velmoran::console
