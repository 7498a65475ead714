#pragma once
// The output list: a list view over an arena line store that can also run a
// console program and fill itself with the program's output. The rows come
// from ConsoleLineModel (console_line_model.h), the run from LiveRun
// (live_run.h); the placement of rows is in output_list_placement.cpp.
//
// Lines reach the store at once; the view learns of them only when it is
// repainted, and repaints are coalesced to at most one per 16 ms with a last
// one when a run ends. Repainting per line would cost far more than reading
// the line.
//
// Every row has the same height, so the view places rows by arithmetic: a
// general list view lays out (and keeps a position for) every row each time
// rows come, which for millions of short lines costs more time and memory
// than the lines themselves. It stays a QListView for everything else
// (selection, keys, accessibility) and looks, scrolls and moves as one.
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QListView>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_store.h"
#include "console/lines.h"
#include "messages/code_page.h"
#include "messages/summary.h"
#include "ui/output/console_line_model.h"
#include "ui/output/live_run.h"

namespace velmoran::ui {

using console::LineList;

class OutputList final : public QListView {
  Q_OBJECT

 public:
  explicit OutputList(QWidget* parent = nullptr);

  ~OutputList() override;

  // The entries as a run writes them.
  LineList* Items() noexcept { return &store_; }
  const console::LineStore& Store() const noexcept { return store_; }
  // A copy of every entry; for checks and small outputs.
  std::vector<std::string> Lines() const;
  std::string Line(std::size_t row) const { return store_.Line(row); }
  std::size_t LineCount() const { return store_.Count(); }
  // Not during a run.
  void Clear();

  // Shows the output of a Windows compiler (decoded from `codePage`) or of
  // a native one (UTF-8).
  void SetCodePage(int codePage) { model_.SetDecoder(messages::OutputDecoder(codePage)); }
  void SetNativeOutput() { model_.SetDecoder(messages::OutputDecoder()); }
  int CodePage() const noexcept { return model_.CodePage(); }
  // The messages of every line. Lines that can no longer change are
  // counted as a run shows them, so the end of a long run does not wait
  // for all its lines to be parsed.
  messages::MessageCounts CountMessages() const;
  QString LineText(int row) const { return model_.DisplayText(static_cast<std::size_t>(row)); }
  // Bytes of the output as UTF-8, decoded as the display decodes them.
  std::string Decode(std::string_view bytes) const { return model_.Decode(bytes); }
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
  // The job for `fileName` with `params` split as the runner splits them.
  static RunJob Program(const std::string& fileName, const std::string& params) {
    return ProgramJob(fileName, params);
  }
  // The job for a program and its argument list as given (argv[0] the
  // program), for a native compiler such as fpc.
  static RunJob Arguments(std::vector<std::string> argv) { return ArgumentsJob(std::move(argv)); }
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
  // repaint was less than 16 ms ago, in which case the repaint is left due.
  void Update();
  // Shows every line now.
  void RepaintNow();
  bool RepaintDue() const noexcept { return pending_; }
  // Repaints done so far; tests use it to see that repaints are coalesced.
  long RepaintCount() const noexcept { return repaints_.load(); }

  // Which lines the view shows; the store keeps every line whatever the
  // filter, and the view maps its rows onto the stored ones.
  enum class SeverityFilter { All, WarningsAndErrors, Errors };
  void SetSeverityFilter(SeverityFilter filter);
  SeverityFilter Filter() const noexcept { return filter_; }
  // Whether the stored line at `row` shows under the filter.
  bool RowShown(int row) const { return VisibleRow(row) >= 0; }
  // Makes the first error, or with none the first warning, the current
  // entry and scrolls it into view; false when there is none to show.
  bool GoToFirstProblem();
  // Lets long lines scroll sideways, with a bar when needed; off, lines
  // are cut at the right edge.
  void SetSideways(bool sideways);

  // Where rows are (see the placement below).
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

  // The placement of rows, by row number and the uniform row size.
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  // Rows as a list of uniform items places them: all as large as the last
  // row was when the rows were last laid out, stacked from the top, each as
  // wide as the viewport at least. Coordinates are the content's, in
  // 64 bits, since millions of rows pass the range of int.
  struct RowSpan {
    int first = 0;
    int last = -1;  // empty when last < first
  };
  int Rows() const {
    return filter_ == SeverityFilter::All ? model_.rowCount() : static_cast<int>(shown_.size());
  }
  // Rows of the view and lines of the store, one for the other (filter in
  // output_list_filter.cpp); -1 for a stored line the filter hides.
  int StoredRow(int row) const { return filter_ == SeverityFilter::All ? row : shown_[static_cast<std::size_t>(row)]; }
  int VisibleRow(int stored) const;
  QModelIndex IndexOfRow(int row) const { return model_.index(StoredRow(row), 0); }
  // Takes the lines that changed into the filter's rows and the width of
  // the longest line.
  void FollowChanges(console::LineStore::Changes changes);
  void CreateFilterActions();
  // The width of the longest line, when lines scroll sideways; else 0.
  int ContentWidth() const;
  // Shows the whole entry under the mouse when it does not fit.
  bool ShowEntryTip(QHelpEvent* event);
  qint64 ContentHeight() const { return static_cast<qint64>(Rows()) * itemSize_.height(); }
  // The rows that a band of content pixels [top, bottom] touches, as the
  // general list view finds them (a band that starts inside the rows or
  // right at their end touches the last row at least).
  RowSpan RowsIn(qint64 top, qint64 bottom) const;
  // Of the rows in the band [top, bottom], the one nearest `row`, if any.
  std::optional<int> NearestIn(qint64 top, qint64 bottom, int row) const;
  int RowsPerPage() const;
  int FirstVisibleRow() const;
  // The view needs its row size: lays out now when a layout is due.
  void LayOut() const;
  // Where `row` is in the viewport, by the last layout.
  QRect RowRect(int row) const;
  // Page Up and Page Down from `row`, as a list of uniform items moves.
  int PageUpFrom(int row) const;
  int PageDownFrom(int row) const;
  // Publishes what the run wrote since the last call, counts the messages
  // of the lines that can no longer change, and lays the rows out.
  console::LineStore::Changes ShowNewLines();

  console::LineStore store_;
  ConsoleLineModel model_;
  QSize itemSize_;  // every row's size, measured at each layout
  // The messages of the first countedRows_ lines; the last line is never
  // among them, since the runner may still rewrite it.
  messages::MessageCounts counted_;
  std::size_t countedRows_ = 0;
  QPersistentModelIndex hover_;
  SeverityFilter filter_ = SeverityFilter::All;
  std::vector<int> shown_;    // the stored rows the filter shows, ascending
  std::size_t longest_ = 0;   // bytes of the longest line seen
  int longestRow_ = -1;       // and where it is
  std::size_t measured_ = 0;  // lines seen for longest_ and shown_
  bool sideways_ = false;
  QElapsedTimer sinceRepaint_;
  bool pending_ = false;
  std::atomic<long> repaints_{0};  // read by tests from another thread
  // Last, so that it goes first: a run's thread writes into the store.
  LiveRun run_;
};

}  // namespace velmoran::ui
