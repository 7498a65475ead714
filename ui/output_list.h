#pragma once
// The output list: a list view over an arena line store that can also run a
// console program and fill itself with the program's output.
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
#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QListView>
#include <QTimer>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/line_store.h"
#include "console/lines.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "messages/code_page.h"
#include "messages/message.h"
#include "messages/summary.h"

namespace velmoran::ui {

using console::LineList;
using console::LineCallback;

// How a line of each message kind looks and what assistive technology says
// of it: colour and weight, derived from the list's palette and font.
struct SeverityLook {
  QColor colour;  // invalid: the palette's own text colour
  QFont font;
  QString description;  // empty for a line that is no message
};

// The colour of a message kind on the palette's base colour: a fixed hue
// per kind, lightened or darkened until it reads against the base (a
// contrast ratio of at least 4.5, as for body text).
QColor SeverityColour(messages::MessageKind kind, const QPalette& palette);
// The contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// Each line is parsed when the view asks for it rather than stored with its
// kind, so the store stays plain bytes; the last row's result is kept, as a
// paint asks several roles of one row in a row. The rows are the store's
// entries up to the last Publish.
class ConsoleLineModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  ConsoleLineModel(console::LineStore& store, QObject* parent)
      : QAbstractListModel(parent), store_(store) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The list's type-to-find asks for the first row from `start` on that
  // starts with what was typed. For text in ASCII the rows' bytes are
  // compared as they are, without decoding each row into a string, so the
  // search takes milliseconds even over millions of lines; anything else is
  // the general search.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;

  // The output's code page; only the display decodes, the store keeps bytes.
  void SetDecoder(messages::OutputDecoder decoder);
  int CodePage() const noexcept { return decoder_.CodePage(); }
  // Derives the severity looks from the view's palette and font.
  void SetLooks(const QPalette& palette, const QFont& font);
  // The line at `row` decoded for display.
  QString DisplayText(std::size_t row) const;
  std::string Decode(std::string_view bytes) const { return decoder_.Decode(bytes); }
  // Counts the messages of the lines [first, last), parsing each once.
  messages::MessageCounts CountMessages(std::size_t first, std::size_t last) const;

  // Forgets every row; the store must be emptied inside `clear`.
  void Reset(const std::function<void()>& clear);
  // Tells the views about every change of the store since the last call;
  // returns those changes.
  console::LineStore::Changes Publish();

 private:
  messages::MessageKind KindAt(int row) const;

  console::LineStore& store_;  // the model only reads it and takes its changes
  mutable messages::OutputDecoder decoder_;
  mutable std::string decoded_;  // reused between rows
  std::array<SeverityLook, 6> looks_;  // by MessageKind
  mutable int parsedRow_ = -1;
  mutable messages::MessageKind parsedKind_ = messages::MessageKind::None;
  int published_ = 0;
};

class OutputList final : public QListView {
  Q_OBJECT

 public:
  explicit OutputList(QWidget* parent = nullptr);

  ~OutputList() override;

  // The entries as the runner sees them.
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

  // Runs the program on a helper thread while this (the GUI) thread applies
  // its lines to `lines`, calls `onLine` after each change and repaints when
  // due. No window message is processed meanwhile, as with a run that holds
  // the GUI thread; the list stays current to the eye even while the program
  // is silent after a burst of output.
  using Runner = std::function<std::uint32_t(const std::string&, const std::string&,
                                             LineList*, const LineCallback&)>;
  std::uint32_t RunRedirected(const std::string& fileName, const std::string& params,
                              LineList* lines, const LineCallback& onLine,
                              const Runner& runner = console::RunRedirected);
  // The same for a program and its argument list as given
  // (console::RunRedirectedArguments).
  std::uint32_t RunRedirectedArguments(const std::vector<std::string>& argv, LineList* lines,
                                       const LineCallback& onLine);

  // A run that leaves the window live: the program runs on a thread of its
  // own, writing straight into the store, while this thread shows the new
  // lines every 16 ms and `onLines` (when given) sees each change once. The
  // end arrives through the event loop: `onEnd` gets the exit code, whether
  // the run was stopped, and what the run threw. A failure of `onLines`
  // stops the program, is shown at once and ends the run as stopped.
  // What a run does on its thread: starts the program with the store as its
  // list and no callback, stoppable through the control, and returns its
  // exit code.
  using RunJob = std::function<std::uint32_t(LineList* lines, console::RunControl& control)>;
  struct RunResult {
    std::uint32_t exitCode = 0;
    bool stopped = false;
    std::exception_ptr error;
  };
  using LinesHandler = std::function<void(std::size_t first, std::size_t count)>;
  void StartRun(RunJob job, std::function<void(const RunResult&)> onEnd, LinesHandler onLines = {});
  // The job for `fileName` with `params` split as the runner splits them.
  static RunJob Program(const std::string& fileName, const std::string& params);
  // The job for a program and its argument list as given (argv[0] the
  // program), for a native compiler such as fpc.
  static RunJob Arguments(std::vector<std::string> argv);
  bool RunActive() const noexcept { return run_ != nullptr; }
  // Ends the program and whatever it started; the run then ends as usual.
  void StopRun() noexcept;
  // Stops a run and waits for its end (at most the SIGTERM to SIGKILL grace
  // time), which is reported before this returns.
  void FinishRun();

  // Asks for the list to show its new lines: repaints now unless the last
  // repaint was less than 16 ms ago, in which case the repaint is left due.
  void Update();
  // Shows every line now.
  void RepaintNow();
  bool RepaintDue() const noexcept { return pending_; }
  // Repaints done so far; tests use it to see that repaints are coalesced.
  long RepaintCount() const noexcept { return repaints_.load(); }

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
  struct ActiveRun;
  // Rows as a list of uniform items places them: all as large as the last
  // row was when the rows were last laid out, stacked from the top, each as
  // wide as the viewport at least. Coordinates are the content's, in
  // 64 bits, since millions of rows pass the range of int.
  struct RowSpan {
    int first = 0;
    int last = -1;  // empty when last < first
  };
  int Rows() const { return model_.rowCount(); }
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
  // Shows what the run wrote since the last poll.
  void PollRun();
  // Joins the run's thread and reports its end.
  void EndRun();

  console::LineStore store_;
  ConsoleLineModel model_;
  QSize itemSize_;  // every row's size, measured at each layout
  // The messages of the first countedRows_ lines; the last line is never
  // among them, since the runner may still rewrite it.
  messages::MessageCounts counted_;
  std::size_t countedRows_ = 0;
  QPersistentModelIndex hover_;
  std::unique_ptr<ActiveRun> run_;
  std::uint64_t runsStarted_ = 0;
  QTimer pollTimer_;
  QElapsedTimer sinceRepaint_;
  bool pending_ = false;
  std::atomic<long> repaints_{0};  // read by tests from another thread
};

// The least time between two repaints of the output list.
inline constexpr int kRepaintIntervalMs = 16;

}  // namespace velmoran::ui
