// The output list's view: construction, what the filter does to the rows
// in sight, long lines scrolled sideways, a tooltip for an entry that does
// not fit, and what assistive technology hears.
#include "ui/output/output_view.h"

#include <QAccessible>
#include <QScrollBar>
#include <QToolTip>

namespace velmoran::ui {

OutputView::OutputView(QWidget* parent) : QListView(parent), model_(store_, this) {
  setModel(&model_);
  model_.SetRowShown([this](int row) { return VisibleRow(row) >= 0; });
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  // Long lines are cut at the right edge; there is never a horizontal bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setLayoutMode(QListView::SinglePass);
  model_.SetLooks(palette(), font());
}

void OutputView::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
    model_.SetLooks(palette(), font());
}

void OutputView::ClearLines() {
  // The next run writes into the memory of the last one.
  model_.Reset([this] { store_.Recycle(); });
  tally_.Clear();
  rows_.Clear();
}

console::LineStore::Changes OutputView::PublishChanges() {
  const console::LineStore::Changes changes = model_.Publish();
  if (changes.first == changes.count) return changes;
  tally_.Advance(store_, changes.count);
  rows_.Follow(store_, changes, tally_.Settled());
  return changes;
}

void OutputView::ApplyFilter(SeverityFilter filter) {
  const QModelIndex current = currentIndex();
  rows_.SetFilter(filter, store_);
  scheduleDelayedItemsLayout();
  executeDelayedItemsLayout();
  viewport()->update();
  // The current entry stays when it shows; else the next one that does.
  if (current.isValid() && Rows() > 0) {
    setCurrentIndex(IndexOfRow(rows_.RowFrom(current.row(), model_.rowCount())));
    scrollTo(currentIndex());
  } else if (current.isValid()) {
    selectionModel()->clear();
  }
}

void OutputView::SetSideways(bool sideways) {
  sideways_ = sideways;
  setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  updateGeometries();
}

int OutputView::ContentWidth() const {
  const int longestRow = rows_.LongestRow();
  if (!sideways_ || longestRow < 0 || longestRow >= model_.rowCount()) return 0;
  // The display font is fixed-pitch: the line of the most bytes is the
  // widest, measured in its own look.
  const QModelIndex index = model_.index(longestRow, 0);
  const QVariant look = index.data(Qt::FontRole);
  const QFontMetrics metrics(look.isValid() ? look.value<QFont>() : font());
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  return metrics.horizontalAdvance(model_.ShownText(static_cast<std::size_t>(longestRow))) + margin;
}

bool OutputView::ShowEntryTip(QHelpEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return false;
  }
  const QRect rect = visualRect(index);
  const QVariant look = index.data(Qt::FontRole);
  const QFontMetrics metrics(look.isValid() ? look.value<QFont>() : font());
  const QString text = model_.ShownText(static_cast<std::size_t>(index.row()));
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int right = rect.x() + margin + metrics.horizontalAdvance(text) + margin;
  if (rect.x() >= 0 && right <= viewport()->width()) {
    QToolTip::hideText();
    return false;
  }
  QToolTip::showText(event->globalPos(), text, viewport(), rect);
  return true;
}

bool OutputView::viewportEvent(QEvent* event) {
  // The row under the mouse, which the general view keeps to itself.
  switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter: hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()); break;
    case QEvent::HoverLeave:
    case QEvent::Leave: hover_ = QPersistentModelIndex(); break;
    case QEvent::ToolTip: ShowEntryTip(static_cast<QHelpEvent*>(event)); return true;
    default: break;
  }
  return QListView::viewportEvent(event);
}

// Assistive technology hears of the row by its place among the rows shown.
void OutputView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(VisibleRow(current.row()));
    QAccessible::updateAccessibility(&event);
  }
#endif
  QAbstractItemView::currentChanged(current, previous);
}

void OutputView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive()) {
    const QModelIndex added = selected.indexes().value(0);
    if (added.isValid() && VisibleRow(added.row()) >= 0) {
      QAccessibleEvent event(this, QAccessible::SelectionAdd);
      event.setChild(VisibleRow(added.row()));
      QAccessible::updateAccessibility(&event);
    }
    const QModelIndex removed = deselected.indexes().value(0);
    if (removed.isValid() && VisibleRow(removed.row()) >= 0) {
      QAccessibleEvent event(this, QAccessible::SelectionRemove);
      event.setChild(VisibleRow(removed.row()));
      QAccessible::updateAccessibility(&event);
    }
  }
#endif
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace velmoran::ui
