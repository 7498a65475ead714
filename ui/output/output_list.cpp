// The output list's own behaviour: construction, copying, clearing,
// counting the messages, and showing a run's new lines.
#include "ui/output/output_list.h"

#include "ui/output/output_list_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <stdexcept>

namespace velmoran::ui {

OutputList::OutputList(QWidget* parent)
    : OutputView(parent), run_(Stored(), [this](bool writing) { return ShowNewLines(writing); }, [this] {
        // What the run did not take of the last run's memory goes back.
        Stored().ReleaseSpare();
        RepaintNow();
      }) {
  // Screen readers hear the rows the filter shows, not the model's.
  static const bool heard = [] {
    QAccessible::installFactory(&OutputListAccessible::Create);
    return true;
  }();
  (void)heard;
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
  CreateFilterActions();
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

OutputList::~OutputList() { run_.Abandon(); }

// The view's own Ctrl+C would copy nothing useful; it is the Copy action's.
void OutputList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyCurrent();
    event->accept();
    return;
  }
  OutputView::keyPressEvent(event);
}

void OutputList::CopyCurrent() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  QGuiApplication::clipboard()->setText(LineText(current.row()));
}

void OutputList::CopyAll() {
  QString text;
  const int rows = Model().rowCount();
  for (int row = 0; row < rows; ++row) {
    text += LineText(row);
    text += u'\n';
  }
  QGuiApplication::clipboard()->setText(text);
}

std::vector<std::string> OutputList::Lines() const {
  const console::LineStore& store = Stored();
  std::vector<std::string> lines;
  lines.reserve(store.Count());
  store.Read(0, store.Count(), [&](std::size_t, std::string_view text) { lines.emplace_back(text); });
  return lines;
}

void OutputList::Clear() {
  if (run_.Active()) throw std::logic_error("the output list cannot be cleared during a run");
  ClearLines();
  pacing_.Forget();
}

messages::MessageCounts OutputList::CountMessages() const { return Tally().Count(Stored(), Stored().Count()); }

console::LineStore::Changes OutputList::ShowNewLines(bool writing) {
  const console::LineStore::Changes changes = PublishChanges();
  if (changes.first != changes.count) executeDelayedItemsLayout();
  if (writing) ReserveAhead();
  return changes;
}

void OutputList::ReserveAhead() {
  // Fresh memory readied on this thread, so that the run's thread does not
  // wait for the kernel to zero it: a chunk a pass of the event loop, so
  // that the run's end never waits for more than one.
  if (reserving_) return;
  reserving_ = true;
  QTimer::singleShot(0, this, [this] {
    reserving_ = false;
    if (run_.Active() && Stored().ReserveAhead(kChunksAhead)) ReserveAhead();
  });
}

void OutputList::Update() {
  if (pacing_.Ask()) {
    RepaintNow();
    return;
  }
  // A line said right after the list was made (the notes of a source named
  // on the command line) would otherwise wait for a repaint that no run
  // asks for.
  if (repaintScheduled_) return;
  repaintScheduled_ = true;
  QTimer::singleShot(kRepaintIntervalMs, this, [this] {
    repaintScheduled_ = false;
    if (pacing_.Due() && !run_.Active()) RepaintNow();
  });
}

void OutputList::RepaintNow() {
  PublishChanges();
  executeDelayedItemsLayout();
  repaint();
  pacing_.Done();
}

}  // namespace velmoran::ui
