// The output list's own behaviour: construction, copying, clearing,
// counting the messages, repaints, and what assistive technology hears.
#include "ui/output/output_list.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <stdexcept>

namespace velmoran::ui {

OutputList::OutputList(QWidget* parent)
    : QListView(parent),
      model_(store_, this),
      run_(store_, [this] { return ShowNewLines(); }, [this] {
        // What the run did not take of the last run's memory goes back.
        store_.ReleaseSpare();
        RepaintNow();
      }) {
  setModel(&model_);
  model_.SetRowShown([this](int row) { return RowShown(row); });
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
  CreateFilterActions();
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
  if (run_.Active()) throw std::logic_error("the output list cannot be cleared during a run");
  // The next run writes into the memory of the last one.
  model_.Reset([this] { store_.Recycle(); });
  shown_.clear();
  longest_ = 0;
  longestRow_ = -1;
  measured_ = 0;
  counted_ = {};
  countedRows_ = 0;
  pending_ = false;
}

messages::MessageCounts OutputList::CountMessages() const {
  const std::size_t count = store_.Count();
  messages::MessageCounts counts = counted_;
  counts += model_.CountMessages(std::min(countedRows_, count), count);
  return counts;
}

OutputList::~OutputList() { run_.Abandon(); }

console::LineStore::Changes OutputList::ShowNewLines() {
  const console::LineStore::Changes changes = model_.Publish();
  if (changes.first == changes.count) return changes;
  FollowChanges(changes);
  if (changes.count > countedRows_ + 1) {
    counted_ += model_.CountMessages(countedRows_, changes.count - 1);
    countedRows_ = changes.count - 1;
  }
  executeDelayedItemsLayout();
  return changes;
}

void OutputList::Update() {
  pending_ = true;
  if (sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
}

void OutputList::RepaintNow() {
  FollowChanges(model_.Publish());
  executeDelayedItemsLayout();
  repaint();
  pending_ = false;
  ++repaints_;
  sinceRepaint_.restart();
}

// Assistive technology hears of the row by its number, which is its place
// in the list.
void OutputList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
  }
#endif
  QAbstractItemView::currentChanged(current, previous);
}

void OutputList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive()) {
    const QModelIndex added = selected.indexes().value(0);
    if (added.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionAdd);
      event.setChild(added.row());
      QAccessible::updateAccessibility(&event);
    }
    const QModelIndex removed = deselected.indexes().value(0);
    if (removed.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionRemove);
      event.setChild(removed.row());
      QAccessible::updateAccessibility(&event);
    }
  }
#endif
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace velmoran::ui
