#include "ui/output_list.h"

#include <QScrollBar>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "ui/application.h"

namespace velmoran::ui {

int ConsoleLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

QVariant ConsoleLineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  if (!index.isValid() || index.row() >= published_) return {};
  const std::string& line = lines_[static_cast<std::size_t>(index.row())];
  return FromBytes(line);
}

void ConsoleLineModel::Append(std::string text) { lines_.push_back(std::move(text)); }

void ConsoleLineModel::Replace(std::size_t index, std::string text) {
  lines_.at(index) = std::move(text);
  const int row = static_cast<int>(index);
  if (row >= published_) return;  // the views have not seen it yet
  dirtyFirst_ = dirtyFirst_ < 0 ? row : std::min(dirtyFirst_, row);
  dirtyLast_ = std::max(dirtyLast_, row);
}

void ConsoleLineModel::Clear() {
  beginResetModel();
  lines_.clear();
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
  sinceRepaint_.start();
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
