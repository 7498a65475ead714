#include "ui/output_list.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ui/application.h"

namespace velmoran::ui {

namespace {

using messages::MessageKind;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor SeverityColour(MessageKind kind, const QPalette& palette) {
  int hue = 0;
  switch (kind) {
    case MessageKind::None: return {};
    case MessageKind::Error:
    case MessageKind::Fatal: hue = 0; break;      // red
    case MessageKind::Warning: hue = 28; break;   // orange
    case MessageKind::Hint: hue = 215; break;     // blue
    case MessageKind::Note: hue = 170; break;     // teal
  }
  constexpr double kReadable = 4.5;
  const QColor base = palette.color(QPalette::Base);
  // Away from the base: darker on a light one, lighter on a dark one.
  const bool darkBase = Luminance(base) < 0.18;
  for (int lightness = darkBase ? 150 : 120; lightness >= 0 && lightness <= 255;
       lightness += darkBase ? 6 : -6) {
    const QColor colour = QColor::fromHsl(hue, 220, lightness);
    if (ContrastRatio(colour, base) >= kReadable) return colour;
  }
  return palette.color(QPalette::Text);
}

int ConsoleLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

MessageKind ConsoleLineModel::KindAt(int row) const {
  if (row != parsedRow_) {
    const auto at = static_cast<std::size_t>(row);
    store_.Read(at, at + 1, [&](std::size_t, std::string_view text) {
      parsedKind_ = messages::ParseMessage(text).kind;
    });
    parsedRow_ = row;
  }
  return parsedKind_;
}

QString ConsoleLineModel::DisplayText(std::size_t row) const {
  if (row >= store_.Count()) throw std::out_of_range("no such output line");
  decoded_.clear();
  store_.Read(row, row + 1, [&](std::size_t, std::string_view text) { decoder_.DecodeTo(text, decoded_); });
  return QString::fromUtf8(decoded_.data(), static_cast<qsizetype>(decoded_.size()));
}

QVariant ConsoleLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  switch (role) {
    // The entries are the compiler's lines, unchanged but for decoding.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return DisplayText(static_cast<std::size_t>(index.row()));
    case Qt::ForegroundRole: {
      const QColor& colour = looks_[static_cast<std::size_t>(KindAt(index.row()))].colour;
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
      const MessageKind kind = KindAt(index.row());
      return kind == MessageKind::None ? QVariant() : QVariant(looks_[static_cast<std::size_t>(kind)].font);
    }
    case Qt::AccessibleDescriptionRole: {
      const QString& description = looks_[static_cast<std::size_t>(KindAt(index.row()))].description;
      return description.isEmpty() ? QVariant() : QVariant(description);
    }
    default: return {};
  }
}

void ConsoleLineModel::SetDecoder(messages::OutputDecoder decoder) {
  decoder_ = std::move(decoder);
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1), {Qt::DisplayRole});
}

void ConsoleLineModel::SetLooks(const QPalette& palette, const QFont& font) {
  const auto look = [&](MessageKind kind, QFont::Weight weight, bool italic, const char* description) {
    SeverityLook& entry = looks_[static_cast<std::size_t>(kind)];
    entry.colour = SeverityColour(kind, palette);
    entry.font = font;
    entry.font.setWeight(weight);
    entry.font.setItalic(italic);
    entry.description = QString::fromLatin1(description);
  };
  look(MessageKind::Error, QFont::Bold, false, "Error");
  look(MessageKind::Fatal, QFont::Black, false, "Fatal error");
  look(MessageKind::Warning, QFont::DemiBold, false, "Warning");
  look(MessageKind::Hint, QFont::Normal, false, "Hint");
  look(MessageKind::Note, QFont::Normal, true, "Note");
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1));
}

messages::MessageCounts ConsoleLineModel::CountMessages() const {
  messages::MessageCounts counts;
  store_.Read(0, store_.Count(),
              [&](std::size_t, std::string_view line) { counts.Add(messages::ParseMessage(line).kind); });
  return counts;
}

void ConsoleLineModel::Reset(const std::function<void()>& clear) {
  beginResetModel();
  clear();
  parsedRow_ = -1;
  published_ = 0;
  endResetModel();
}

console::LineStore::Changes ConsoleLineModel::Publish() {
  const console::LineStore::Changes changes = store_.TakeChanges();
  if (changes.first == changes.count) return changes;
  const int first = static_cast<int>(changes.first);
  const int size = static_cast<int>(changes.count);
  if (parsedRow_ >= first) parsedRow_ = -1;
  if (first < published_) Q_EMIT dataChanged(index(first), index(published_ - 1));
  if (size > published_) {
    beginInsertRows(QModelIndex(), published_, size - 1);
    published_ = size;
    endInsertRows();
  }
  return changes;
}

OutputList::OutputList(QWidget* parent) : QListView(parent), model_(store_, this) {
  pollTimer_.setInterval(kRepaintIntervalMs);
  connect(&pollTimer_, &QTimer::timeout, this, &OutputList::PollRun);
  setModel(&model_);
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  // Long lines are cut at the right edge; there is never a horizontal bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setLayoutMode(QListView::SinglePass);
  model_.SetLooks(palette(), font());
  auto* copy = new QAction(QStringLiteral("Copy"), this);
  copy->setObjectName(QStringLiteral("ActionCopyLine"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &OutputList::CopyCurrent);
  auto* copyAll = new QAction(QStringLiteral("Copy All"), this);
  copyAll->setObjectName(QStringLiteral("ActionCopyAll"));
  connect(copyAll, &QAction::triggered, this, &OutputList::CopyAll);
  addAction(copy);
  addAction(copyAll);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  sinceRepaint_.start();
}

void OutputList::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
    model_.SetLooks(palette(), font());
}

// The view's own Ctrl+C would copy nothing useful; it is the Copy action's.
void OutputList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyCurrent();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void OutputList::CopyCurrent() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  QGuiApplication::clipboard()->setText(LineText(current.row()));
}

void OutputList::CopyAll() {
  QString text;
  const int rows = model_.rowCount();
  for (int row = 0; row < rows; ++row) {
    text += LineText(row);
    text += u'\n';
  }
  QGuiApplication::clipboard()->setText(text);
}

std::vector<std::string> OutputList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(store_.Count());
  store_.Read(0, store_.Count(), [&](std::size_t, std::string_view text) { lines.emplace_back(text); });
  return lines;
}

void OutputList::Clear() {
  if (run_) throw std::logic_error("the output list cannot be cleared during a run");
  model_.Reset([this] { store_.Clear(); });
  pending_ = false;
}

void OutputList::Update() {
  pending_ = true;
  if (sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
}

void OutputList::RepaintNow() {
  model_.Publish();
  executeDelayedItemsLayout();
  repaint();
  pending_ = false;
  ++repaints_;
  sinceRepaint_.restart();
}

namespace {

// What the helper thread asks the GUI thread to do, in order.
struct LineOp {
  enum Kind : std::uint8_t { Append, Replace, Notify } kind;
  std::size_t index;
  pid_t pid;
  std::string text;
};

// Thrown into the runner when the GUI side failed, to end the run.
struct RunAbandoned {};

// The hand-over between the two threads.
struct LineQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<LineOp> ops;
  bool finished = false;
  std::atomic<bool> abandon{false};

  void Push(LineOp op) {
    if (abandon.load(std::memory_order_relaxed)) throw RunAbandoned{};
    bool wasEmpty = false;
    {
      const std::lock_guard lock(mutex);
      wasEmpty = ops.empty();
      ops.push_back(std::move(op));
    }
    if (wasEmpty) wake.notify_one();
  }
};

// The runner's list on the helper thread: it counts locally, since only the
// run changes the real list while it lasts, and forwards every change.
class QueuedLines final : public LineList {
 public:
  QueuedLines(LineQueue& queue, std::size_t count) : queue_(queue), count_(count) {}
  std::size_t Count() const override { return count_; }
  void Append(std::string_view text) override {
    queue_.Push({LineOp::Append, 0, 0, std::string(text)});
    ++count_;
  }
  void Replace(std::size_t index, std::string_view text) override {
    queue_.Push({LineOp::Replace, index, 0, std::string(text)});
  }

 private:
  LineQueue& queue_;
  std::size_t count_;
};

}  // namespace

std::uint32_t OutputList::RunRedirected(const std::string& fileName, const std::string& params,
                                          LineList* lines, const LineCallback& onLine,
                                          const Runner& runner) {
  LineQueue queue;
  QueuedLines queued(queue, lines ? lines->Count() : 0);
  LineCallback forward;
  if (onLine) {
    forward = [&queue](pid_t pid, const std::string& text) {
      queue.Push({LineOp::Notify, 0, pid, text});
    };
  }
  std::uint32_t exitCode = 0;
  std::exception_ptr runError;
  std::thread worker([&] {
    try {
      exitCode = runner(fileName, params, lines ? &queued : nullptr, forward);
    } catch (const RunAbandoned&) {
    } catch (...) {
      runError = std::current_exception();
    }
    {
      const std::lock_guard lock(queue.mutex);
      queue.finished = true;
    }
    queue.wake.notify_one();
  });

  std::vector<LineOp> batch;
  try {
    for (bool finished = false; !finished;) {
      {
        std::unique_lock lock(queue.mutex);
        const auto ready = [&] { return queue.finished || !queue.ops.empty(); };
        if (pending_) {
          const auto wait = std::chrono::milliseconds(
              std::max<qint64>(0, kRepaintIntervalMs - sinceRepaint_.elapsed()));
          queue.wake.wait_for(lock, wait, ready);
        } else {
          queue.wake.wait(lock, ready);
        }
        batch.swap(queue.ops);
        finished = queue.finished && batch.empty();
      }
      for (LineOp& op : batch) {
        switch (op.kind) {
          case LineOp::Append: lines->Append(op.text); break;
          case LineOp::Replace: lines->Replace(op.index, op.text); break;
          case LineOp::Notify: onLine(op.pid, op.text); break;
        }
      }
      batch.clear();
      if (pending_ && sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
    }
  } catch (...) {
    queue.abandon = true;
    worker.join();
    RepaintNow();
    throw;
  }
  worker.join();
  RepaintNow();
  if (runError) std::rethrow_exception(runError);
  return exitCode;
}

struct OutputList::ActiveRun {
  std::uint64_t number = 0;  // tells a late end of an earlier run from this one's
  console::RunControl control;
  std::thread thread;
  std::function<void(const RunResult&)> onEnd;
  LinesHandler onLines;
  RunResult result;
};

OutputList::~OutputList() {
  if (!run_) return;
  run_->onEnd = nullptr;  // nobody left to tell
  try {
    FinishRun();
  } catch (...) {
  }
}

OutputList::RunJob OutputList::Program(const std::string& fileName, const std::string& params) {
  return [fileName, params](LineList* lines, console::RunControl& control) {
    return console::RunRedirectedStoppable(fileName, params, lines, nullptr, control);
  };
}

OutputList::RunJob OutputList::Arguments(std::vector<std::string> argv) {
  return [argv = std::move(argv)](LineList* lines, console::RunControl& control) {
    return console::RunRedirectedArguments(argv, lines, nullptr, &control);
  };
}

void OutputList::StartRun(RunJob job, std::function<void(const RunResult&)> onEnd, LinesHandler onLines) {
  if (run_) throw std::logic_error("a run is already going on");
  auto run = std::make_unique<ActiveRun>();
  run->onEnd = std::move(onEnd);
  run->onLines = std::move(onLines);
  run->number = ++runsStarted_;
  ActiveRun* active = run.get();
  // Started before it is shared: the thread reports its end through the
  // event loop, which only this thread runs.
  run->thread = std::thread([this, active, number = run->number, job = std::move(job)] {
    try {
      active->result.exitCode = job(&store_, active->control);
    } catch (...) {
      active->result.error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this, number] { if (run_ && run_->number == number) EndRun(); }, Qt::QueuedConnection);
  });
  run_ = std::move(run);
  pollTimer_.start(kRepaintIntervalMs);
}

void OutputList::StopRun() noexcept {
  if (run_) run_->control.Stop();
}

void OutputList::PollRun() {
  if (!run_) return;
  try {
    QElapsedTimer cost;
    cost.start();
    const console::LineStore::Changes changes = model_.Publish();
    if (changes.first == changes.count) return;
    // The view lays out every row again when rows come; with millions of
    // rows that costs more than the lines themselves, so the polls then
    // space out until the layout takes at most a fifth of the time.
    executeDelayedItemsLayout();
    pollTimer_.setInterval(std::max<int>(kRepaintIntervalMs, static_cast<int>(4 * cost.elapsed())));
    if (run_->onLines) run_->onLines(changes.first, changes.count);
  } catch (...) {
    // However silent the program is, it ends now and the error shows now.
    run_->control.Stop();
    run_->onLines = nullptr;
    ShowCurrentException();
  }
}

void OutputList::FinishRun() {
  if (!run_) return;
  run_->control.Stop();
  EndRun();
}

void OutputList::EndRun() {
  if (!run_) return;
  run_->thread.join();
  pollTimer_.stop();
  PollRun();
  std::unique_ptr<ActiveRun> run = std::move(run_);
  RepaintNow();
  run->result.stopped = run->control.StopRequested();
  if (run->onEnd) run->onEnd(run->result);
}

}  // namespace velmoran::ui
