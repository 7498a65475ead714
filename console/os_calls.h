#pragma once
// The system calls of the process layer behind one seam, so that tests can
// make any of them fail or be interrupted. Each returns what the call
// returns and leaves errno as the call does. The machine facts of the launch
// (search, probe, Wine) come in through a LaunchHost beside it.
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/posix.h"
#include "console/launch.h"
#include "console/line_assembler.h"
#include "console/lines.h"
#include "console/run_control.h"

namespace velmoran::console::detail {

class OsCalls : public base::FdCloser {
 public:
  OsCalls() = default;
  OsCalls(const OsCalls&) = delete;
  OsCalls& operator=(const OsCalls&) = delete;
  virtual ~OsCalls() = default;

  virtual int Pipe(int fds[2]);  // both ends close-on-exec
  virtual int OpenNull();        // /dev/null, read-write, close-on-exec
  virtual pid_t Fork();
  virtual ssize_t Read(int fd, void* buffer, std::size_t size);
  int Close(int fd) override;
  virtual int PidfdOpen(pid_t pid);
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
  virtual pid_t WaitPid(pid_t pid, int* status, int options);
  // Takes a child whose status the run did not collect (it still runs, or
  // the run ended early) and reaps it when it ends, so that no zombie stays
  // behind. The system's reaper waits on a thread of its own, beyond the
  // run, so it waits with the system's call.
  virtual void ReapLater(pid_t pid) noexcept;
};

OsCalls& SystemOsCalls();

// The table of live process groups behind StopAllRuns. A group is entered
// right after its leader is started and left right before the leader is
// reaped, so that its number cannot name a stranger's group meanwhile.
void RegisterGroup(pid_t group) noexcept;
void UnregisterGroup(pid_t group) noexcept;

// What the run uses of a RunControl.
struct RunControlAccess {
  // The run's program has started as leader of `group`; a Stop that came
  // first is carried out now.
  static void Attach(RunControl& control, pid_t group) noexcept;
  // Before the leader is reaped: from now on Stop signals nothing.
  static void Detach(RunControl& control) noexcept;
  // Readable once Stop has been called.
  static int WakeFd(const RunControl& control) noexcept;
  static std::optional<std::chrono::steady_clock::time_point> StoppedAt(const RunControl& control) noexcept;
  // The output has reached the control's limit: noted, then stopped.
  static void StopAtLimit(RunControl& control) noexcept;
};

// The plan as a run starts it: in `folder` (empty: ours), its standard error
// read with its output when `standardError`, with Wine quiet unless our
// environment sets WINEDEBUG.
LaunchPlan RunPlan(LaunchPlan plan, const LaunchHost& host, const std::string& folder, bool standardError);

// RunRedirected over the given system calls, launch host, wait limit, stop
// handle (may be absent), starting folder (empty: ours) and standard error
// (read with the output, or on /dev/null).
std::uint32_t RunRedirectedWith(OsCalls& os, const LaunchHost& host, const std::string& fileName,
                                const std::string& params,
                                LineList* lines, const LineCallback& onLine,
                                std::chrono::milliseconds waitLimit = std::chrono::seconds(5),
                                RunControl* control = nullptr, const std::string& folder = {},
                                bool standardError = false);
// The same for a launch already planned, its output cut at `ends`.
std::uint32_t RunPlannedWith(OsCalls& os, const LaunchPlan& plan, LineList* lines,
                             const LineCallback& onLine,
                             std::chrono::milliseconds waitLimit = std::chrono::seconds(5),
                             RunControl* control = nullptr, LineEnds ends = LineEnds::CarriageReturn);

}  // namespace velmoran::console::detail
