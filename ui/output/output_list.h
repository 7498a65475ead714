#pragma once
// The output list: the output view (output_view.h) that can also run a
// console program and fill itself with the program's output. The rows come
// from ConsoleLineModel (console_line_model.h), the run from LiveRun
// (live_run.h).
//
// Lines reach the store at once; the view learns of them only when it is
// repainted, and repaints are paced (repaint_pacing.h) to at most one per
// 16 ms with a last one when a run ends.
#include <string>
#include <string_view>
#include <vector>

#include "console/line_store.h"
#include "console/lines.h"
#include "messages/code_page.h"
#include "messages/summary.h"
#include "ui/output/console_line_model.h"
#include "ui/output/live_run.h"
#include "ui/output/output_view.h"
#include "ui/output/repaint_pacing.h"

namespace velmoran::ui {

using console::LineList;

class OutputList final : public OutputView {
  Q_OBJECT

 public:
  explicit OutputList(QWidget* parent = nullptr);

  ~OutputList() override;

  // The entries as a run writes them.
  LineList* Items() noexcept { return &Stored(); }
  const console::LineStore& Store() const noexcept { return Stored(); }
  // A copy of every entry; for checks and small outputs.
  std::vector<std::string> Lines() const;
  std::string Line(std::size_t row) const { return Stored().Line(row); }
  std::size_t LineCount() const { return Stored().Count(); }
  // Not during a run.
  void Clear();

  // Shows the output of a Windows compiler (decoded from `codePage`) or of
  // a native one (UTF-8).
  void SetCodePage(int codePage) { Model().SetDecoder(messages::OutputDecoder(codePage)); }
  void SetNativeOutput() { Model().SetDecoder(messages::OutputDecoder()); }
  int CodePage() const noexcept { return Model().CodePage(); }
  // The messages of every line. Lines that can no longer change are
  // counted as a run shows them, so the end of a long run does not wait
  // for all its lines to be parsed.
  messages::MessageCounts CountMessages() const;
  // Bytes of the output as UTF-8, decoded as the display decodes them.
  std::string Decode(std::string_view bytes) const { return Model().Decode(bytes); }
  // The clipboard gets the current line, or every line, decoded, one a line.
  void CopyCurrent();
  void CopyAll();

  // A run that leaves the window live (see LiveRun): the program writes
  // straight into the store on a thread of its own while this thread shows
  // the new lines every 16 ms and `onLines` (when given) sees each change
  // once; `onEnd` gets the exit code, whether the run was stopped, and what
  // the run threw. A failure of `onLines` stops the program, goes to the
  // failure handler at once and ends the run as stopped.
  using RunJob = ui::RunJob;
  using RunResult = ui::RunResult;
  using LinesHandler = ui::LinesHandler;
  void StartRun(RunJob job, RunEndHandler onEnd, LinesHandler onLines = {}) {
    run_.Start(std::move(job), std::move(onEnd), std::move(onLines));
  }
  // The job for `fileName` with `params` split as the runner splits them,
  // started in `folder` (empty: ours).
  static RunJob Program(const std::string& fileName, const std::string& params, const std::string& folder = {}) {
    return ProgramJob(fileName, params, folder);
  }
  // The job for a program and its argument list as given (argv[0] the
  // program), for a native compiler such as fpc; started in `folder`.
  static RunJob Arguments(std::vector<std::string> argv, const std::string& folder = {}) {
    return ArgumentsJob(std::move(argv), folder);
  }
  bool RunActive() const noexcept { return run_.Active(); }
  // Ends the program and whatever it started; the run then ends as usual.
  void StopRun() noexcept { run_.Stop(); }
  // Stops a run and waits for its end (at most the SIGTERM to SIGKILL grace
  // time), which is reported before this returns.
  void FinishRun() { run_.Finish(); }
  // Who shows a failure on the GUI side of a run; the window installs its
  // error box. Without one the run still stops, silently.
  void SetRunFailureHandler(RunFailureHandler handler) { run_.SetFailureHandler(std::move(handler)); }

  // Asks for the list to show its new lines: repaints now unless the last
  // repaint was less than 16 ms ago, in which case the repaint is left due
  // and done when the 16 ms are over (a run's own polling shows its lines).
  void Update();
  // Shows every line now.
  void RepaintNow();
  bool RepaintDue() const noexcept { return pacing_.Due(); }
  // Repaints done so far; tests use it to see that repaints are coalesced.
  long RepaintCount() const noexcept { return pacing_.Count(); }

  // Which lines the view shows; the store keeps every line whatever the
  // filter, and the view maps its rows onto the stored ones.
  using SeverityFilter = ui::SeverityFilter;
  void SetSeverityFilter(SeverityFilter filter);
  SeverityFilter Filter() const noexcept { return Shown().Filter(); }
  // Whether the stored line at `row` shows under the filter.
  bool RowShown(int row) const { return VisibleRow(row) >= 0; }
  // The rows the filter shows, and the stored line of each; what assistive
  // technology hears (output_list_accessible.h).
  int ShownRowCount() const { return Shown().Rows(Model().rowCount()); }
  int StoredRowOf(int shownRow) const { return Shown().StoredRow(shownRow); }
  // -1 for a stored line the filter hides.
  int ShownRowOf(int storedRow) const { return VisibleRow(storedRow); }
  // Makes the first error, or with none the first warning, the current
  // entry and scrolls it into view; false when there is none to show.
  bool GoToFirstProblem();
  // LineText, SetSideways and where rows are: see OutputView.

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateFilterActions();
  // Publishes what the run wrote since the last call and lays the rows out;
  // while the run is `writing`, readies memory for it.
  console::LineStore::Changes ShowNewLines(bool writing);
  // Keeps kChunksAhead fresh arena chunks ready for the run.
  void ReserveAhead();
  static constexpr std::size_t kChunksAhead = 4;
  bool reserving_ = false;  // a chunk is due at the next pass of the event loop

  RepaintPacing pacing_;
  bool repaintScheduled_ = false;
  // Last, so that it goes first: a run's thread writes into the store.
  LiveRun run_;
};

}  // namespace velmoran::ui
