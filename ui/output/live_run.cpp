// The live run's thread hand-over: the job's thread writes the store, the
// GUI thread polls it and learns of the end through its event loop.
#include "ui/output/live_run.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "console/run_control.h"
#include "console/run_redirected.h"

namespace velmoran::ui {

RunJob ProgramJob(const std::string& fileName, const std::string& params, const std::string& folder) {
  return [fileName, params, folder](console::LineList* lines, console::RunControl& control) {
    return console::RunRedirectedStoppable(fileName, params, lines, nullptr, control, folder);
  };
}

RunJob ArgumentsJob(std::vector<std::string> argv, const std::string& folder) {
  return [argv = std::move(argv), folder](console::LineList* lines, console::RunControl& control) {
    return console::RunRedirectedArguments(argv, lines, nullptr, &control, folder);
  };
}

struct LiveRun::Ongoing {
  std::uint64_t number = 0;  // tells a late end of an earlier run from this one's
  console::RunControl control;
  std::thread thread;
  RunEndHandler onEnd;
  LinesHandler onLines;
  RunResult result;
};

LiveRun::LiveRun(console::LineList& lines, ShowNew showNew, ShowAll showAll)
    : lines_(lines), showNew_(std::move(showNew)), showAll_(std::move(showAll)) {
  pollTimer_.setInterval(kRepaintIntervalMs);
  QObject::connect(&pollTimer_, &QTimer::timeout, [this] { Poll(); });
}

LiveRun::~LiveRun() {
  if (!run_) return;
  run_->control.Stop();
  run_->thread.join();
}

void LiveRun::Start(RunJob job, RunEndHandler onEnd, LinesHandler onLines) {
  if (run_) throw std::logic_error("a run is already going on");
  auto run = std::make_unique<Ongoing>();
  run->onEnd = std::move(onEnd);
  run->onLines = std::move(onLines);
  run->number = ++runsStarted_;
  Ongoing* active = run.get();
  // Started before it is shared: the thread reports its end through the
  // event loop, which only this thread runs.
  run->thread = std::thread([this, active, number = run->number, job = std::move(job)] {
    try {
      active->result.exitCode = job(&lines_, active->control);
    } catch (...) {
      active->result.error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &pollTimer_, [this, number] { if (run_ && run_->number == number) End(); }, Qt::QueuedConnection);
  });
  run_ = std::move(run);
  pollTimer_.start(kRepaintIntervalMs);
}

void LiveRun::Stop() noexcept {
  if (run_) run_->control.Stop();
}

void LiveRun::Poll(bool writing) {
  if (!run_) return;
  try {
    // Every frame, however much came: a poll takes a quick look at each new
    // line (runs of empty lines not even that), so spacing polls out would
    // only make each longer and leave the last lines waiting at the end.
    const console::LineStore::Changes changes = showNew_(writing);
    if (changes.first == changes.count) return;
    if (run_->onLines) run_->onLines(changes.first, changes.count);
  } catch (...) {
    // However silent the program is, it ends now and the error shows now.
    run_->control.Stop();
    run_->onLines = nullptr;
    if (onFailure_) onFailure_(std::current_exception());
  }
}

void LiveRun::Finish() {
  if (!run_) return;
  run_->control.Stop();
  End();
}

void LiveRun::Abandon() noexcept {
  if (!run_) return;
  run_->onEnd = nullptr;  // nobody left to tell
  try {
    Finish();
  } catch (...) {
  }
}

void LiveRun::End() {
  if (!run_) return;
  run_->thread.join();
  pollTimer_.stop();
  Poll(false);
  std::unique_ptr<Ongoing> run = std::move(run_);
  showAll_();
  run->result.stopped = run->control.StopRequested();
  run->result.outputLimitReached = run->control.OutputLimitReached();
  if (run->onEnd) run->onEnd(run->result);
}

}  // namespace velmoran::ui
