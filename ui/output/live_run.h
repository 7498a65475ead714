#pragma once
// A run that leaves the window live: the program runs on a thread of its
// own, writing straight into the output store, while the GUI thread shows
// the new lines every 16 ms and hands each change to a handler once. The
// end arrives through the event loop.
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/line_store.h"
#include "console/lines.h"

namespace velmoran::console {
class RunControl;
}

namespace velmoran::ui {

// The least time between two showings of the output list's new lines.
inline constexpr int kRepaintIntervalMs = 16;

// What a run does on its thread: starts the program with the store as its
// list and no callback, stoppable through the control, and returns its
// exit code.
using RunJob = std::function<std::uint32_t(console::LineList* lines, console::RunControl& control)>;
// How a run ended: the exit code, whether the run was stopped, and what the
// run threw.
struct RunResult {
  std::uint32_t exitCode = 0;
  bool stopped = false;
  bool outputLimitReached = false;  // stopped because the output reached its limit
  std::exception_ptr error;
};
using RunEndHandler = std::function<void(const RunResult&)>;
// Sees the rows [first, count) that changed since its last call.
using LinesHandler = std::function<void(std::size_t first, std::size_t count)>;
// Shows an error of the GUI side of a run (the lines handler, showing the
// lines) at once; called with the run already told to stop.
using RunFailureHandler = std::function<void(std::exception_ptr)>;

// The job for `fileName` with `params` split as the runner splits them,
// started in `folder` (empty: ours).
RunJob ProgramJob(const std::string& fileName, const std::string& params, const std::string& folder = {});
// The job for a program and its argument list as given (argv[0] the
// program), for a native compiler such as fpc; started in `folder`.
RunJob ArgumentsJob(std::vector<std::string> argv, const std::string& folder = {});

class LiveRun {
 public:
  // Makes the lines written since its last call visible and returns their
  // changes; called on the GUI thread at each poll, with `writing` false
  // for the last one, once the run's thread has ended.
  using ShowNew = std::function<console::LineStore::Changes(bool writing)>;
  // Shows every line, once a run has ended.
  using ShowAll = std::function<void()>;

  // `lines` is what every job writes into.
  LiveRun(console::LineList& lines, ShowNew showNew, ShowAll showAll);
  // Stops a run going on and waits for its thread, telling nobody.
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // `onEnd` gets how the run ended; `onLines` (when given) sees each change
  // once. A failure of `onLines` or of showing the lines stops the program,
  // goes to the failure handler and ends the run as stopped.
  void Start(RunJob job, RunEndHandler onEnd, LinesHandler onLines = {});
  bool Active() const noexcept { return run_ != nullptr; }
  // Ends the program and whatever it started; the run then ends as usual.
  void Stop() noexcept;
  // Stops a run and waits for its end (at most the SIGTERM to SIGKILL grace
  // time), which is reported before this returns.
  void Finish();
  // Finishes a run without reporting its end; for the list's last moments.
  void Abandon() noexcept;
  void SetFailureHandler(RunFailureHandler handler) { onFailure_ = std::move(handler); }

 private:
  struct Ongoing;
  // Shows what the run wrote since the last poll; `writing` false once the
  // run's thread has ended.
  void Poll(bool writing = true);
  // Joins the run's thread and reports its end.
  void End();

  console::LineList& lines_;
  ShowNew showNew_;
  ShowAll showAll_;
  RunFailureHandler onFailure_;
  std::unique_ptr<Ongoing> run_;
  std::uint64_t runsStarted_ = 0;
  // Also the context of the run's end in the event loop: destroyed with
  // this, so a late end finds nobody.
  QTimer pollTimer_;
};

}  // namespace velmoran::ui
