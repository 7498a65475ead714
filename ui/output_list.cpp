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
    parsedKind_ = messages::ParseMessage(lines_[static_cast<std::size_t>(row)]).kind;
    parsedRow_ = row;
  }
  return parsedKind_;
}

QString ConsoleLineModel::DisplayText(std::size_t row) const {
  decoder_.DecodeTo(lines_.at(row), decoded_);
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
  for (const std::string& line : lines_) counts.Add(messages::ParseMessage(line).kind);
  return counts;
}

void ConsoleLineModel::Append(std::string text) { lines_.push_back(std::move(text)); }

void ConsoleLineModel::Replace(std::size_t index, std::string text) {
  lines_.at(index) = std::move(text);
  if (static_cast<int>(index) == parsedRow_) parsedRow_ = -1;
  const int row = static_cast<int>(index);
  if (row >= published_) return;  // the views have not seen it yet
  dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
  dirtyLast_ = std::max(dirtyLast_, row);
}

void ConsoleLineModel::Clear() {
  beginResetModel();
  lines_.clear();
  parsedRow_ = -1;
  published_ = 0;
  dirtyFirst_ = dirtyLast_ = -1;
  endResetModel();
}

void ConsoleLineModel::Publish() {
  if (dirtyFirst_ >= 0) {
    Q_EMIT dataChanged(index(dirtyFirst_), index(dirtyLast_));
    dirtyFirst_ = dirtyLast_ = -1;
  }
  const int size = static_cast<int>(lines_.size());
  if (size > published_) {
    beginInsertRows(QModelIndex(), published_, size - 1);
    published_ = size;
    endInsertRows();
  }
}

OutputList::OutputList(QWidget* parent) : QListView(parent), model_(this) {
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

void OutputList::Clear() {
  model_.Clear();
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
  return RunOnHelper(
      [&](LineList* queued, const LineCallback& forward) {
        return runner(fileName, params, queued, forward);
      },
      lines, onLine);
}

std::uint32_t OutputList::RunRedirectedArguments(const std::vector<std::string>& argv,
                                                   LineList* lines, const LineCallback& onLine) {
  return RunOnHelper(
      [&](LineList* queued, const LineCallback& forward) {
        return console::RunRedirectedArguments(argv, queued, forward);
      },
      lines, onLine);
}

std::uint32_t OutputList::RunOnHelper(const Job& job, LineList* lines, const LineCallback& onLine) {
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
      exitCode = job(lines ? &queued : nullptr, forward);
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
          // Our own list takes the text over without copying it.
          case LineOp::Append:
            if (lines == &items_) model_.Append(std::move(op.text)); else lines->Append(op.text);
            break;
          case LineOp::Replace:
            if (lines == &items_) model_.Replace(op.index, std::move(op.text)); else lines->Replace(op.index, op.text);
            break;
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

}  // namespace velmoran::ui
