// Stopping runs on Windows: a run's program and everything it starts are in
// one Job object, which Stop ends; a fixed table of live jobs serves
// StopAllRuns.
#include "console/run_control.h"

#include <windows.h>

#include <array>
#include <atomic>

#include "console/windows/process_calls.h"

namespace velmoran::console {

namespace {

// Lock-free slots, so that StopAllRuns may walk them from any thread while
// runs come and go; a job that finds no slot is only missed by it.
constexpr std::size_t kJobSlots = 256;
std::array<std::atomic<HANDLE>, kJobSlots> liveJobs{};

}  // namespace

void StopAllRuns(int /*signal*/) noexcept {
  for (std::atomic<HANDLE>& slot : liveJobs) {
    if (const HANDLE job = slot.load(std::memory_order_acquire); job != nullptr) {
      ::TerminateJobObject(job, RunControl::kStoppedExitCode);
    }
  }
}

namespace detail {

void RegisterJob(HANDLE job) noexcept {
  for (std::atomic<HANDLE>& slot : liveJobs) {
    HANDLE empty = nullptr;
    if (slot.compare_exchange_strong(empty, job, std::memory_order_acq_rel)) return;
  }
}

void UnregisterJob(HANDLE job) noexcept {
  for (std::atomic<HANDLE>& slot : liveJobs) {
    HANDLE expected = job;
    if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) return;
  }
}

void RunControlAccess::Attach(RunControl& control, HANDLE job) noexcept {
  const std::lock_guard lock(control.mutex_);
  control.job_ = job;
  if (control.stopped_) ::TerminateJobObject(job, RunControl::kStoppedExitCode);
}

void RunControlAccess::Detach(RunControl& control) noexcept {
  const std::lock_guard lock(control.mutex_);
  control.job_ = nullptr;
}

void RunControlAccess::StopAtLimit(RunControl& control) noexcept {
  {
    const std::lock_guard lock(control.mutex_);
    if (!control.stopped_) control.limitReached_ = true;
  }
  control.Stop();
}

}  // namespace detail

// Nothing to wake: the run's read returns once the stopped job's pipe closes.
RunControl::RunControl() = default;
RunControl::~RunControl() = default;

void RunControl::Stop() noexcept {
  const std::lock_guard lock(mutex_);
  if (stopped_) return;
  stopped_ = true;
  stoppedAt_ = std::chrono::steady_clock::now();
  // The job's handle is not closed while attached. Ending it ends every
  // process in it, so the output's pipe closes and the run's read returns.
  if (job_ != nullptr) ::TerminateJobObject(job_, kStoppedExitCode);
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
