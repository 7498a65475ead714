// The placement of the output list's rows, by row number and the uniform
// row size: where rows are, which row a point hits, scrolling, cursor
// moves, selection by rectangle, and painting the rows in sight.
#include "ui/output/output_list.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <optional>

namespace velmoran::ui {

// The placement below follows a list of uniform items in a top-to-bottom,
// unwrapped list with per-item vertical scrolling, row for row, so that the
// list looks, hits, scrolls and moves as the general view did, but it keeps
// no position per row.

void OutputList::LayOut() const {
  // Laying out is what every view does before it answers where a row is.
  const_cast<OutputList*>(this)->executeDelayedItemsLayout();
}

void OutputList::doItemsLayout() {
  const int rows = Rows();
  if (rows > 0) {
    // All rows take the last row's size, as a list of uniform items does.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = viewport()->rect();
    const QModelIndex sample = IndexOfRow(rows - 1);
    itemSize_ = itemDelegateForIndex(sample)->sizeHint(option, sample);
  } else {
    itemSize_ = QSize();
  }
  QAbstractItemView::doItemsLayout();
}

OutputList::RowSpan OutputList::RowsIn(qint64 top, qint64 bottom) const {
  const int rows = Rows();
  const qint64 height = itemSize_.height();
  if (rows == 0 || top > ContentHeight()) return {};
  if (height <= 0) return {rows - 1, bottom >= 0 ? rows - 1 : rows - 2};
  const int first = top < 0 ? 0 : static_cast<int>(std::min<qint64>(top / height, rows - 1));
  const int last = bottom < 0 ? -1 : static_cast<int>(std::min<qint64>(bottom / height, rows - 1));
  return {first, last};
}

std::optional<int> OutputList::NearestIn(qint64 top, qint64 bottom, int row) const {
  const RowSpan span = RowsIn(top, bottom);
  if (span.last < span.first) return std::nullopt;
  return std::clamp(row, span.first, span.last);
}

int OutputList::RowsPerPage() const {
  const int rows = Rows();
  if (ContentHeight() <= viewport()->height()) return rows + 1;
  return itemSize_.height() > 0 ? viewport()->height() / itemSize_.height() : 0;
}

void OutputList::updateGeometries() {
  const int rows = Rows();
  if (geometry().isEmpty() || rows <= 0) {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
  } else {
    const int page = RowsPerPage();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, rows - page);
    // Long lines are cut at the right edge, unless they scroll sideways:
    // then the content is as wide as the longest line.
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('W'))));
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
  }
  QAbstractItemView::updateGeometries();
}

int OutputList::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int OutputList::horizontalOffset() const { return sideways_ ? horizontalScrollBar()->value() : 0; }

int OutputList::verticalOffset() const {
  const qint64 offset = static_cast<qint64>(FirstVisibleRow()) * itemSize_.height();
  return static_cast<int>(std::min<qint64>(offset, std::numeric_limits<int>::max()));
}

QRect OutputList::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != &model_ || index.column() != 0 || index.row() >= model_.rowCount()) return {};
  LayOut();
  const int row = VisibleRow(index.row());
  return row < 0 ? QRect() : RowRect(row);
}

QRect OutputList::RowRect(int row) const {
  // Rows millions of pixels away keep a place beyond the viewport.
  constexpr qint64 kFar = std::numeric_limits<int>::max() / 2;
  const qint64 top = static_cast<qint64>(row - FirstVisibleRow()) * itemSize_.height();
  return QRect(-horizontalOffset(), static_cast<int>(std::clamp(top, -kFar, kFar)),
               std::max({itemSize_.width(), viewport()->width(), ContentWidth()}), itemSize_.height());
}

QModelIndex OutputList::indexAt(const QPoint& point) const {
  LayOut();
  if (point.x() < 0) return {};
  const qint64 y = point.y() + static_cast<qint64>(FirstVisibleRow()) * itemSize_.height();
  const RowSpan span = RowsIn(y, y);
  if (span.last < span.first) return {};
  const QModelIndex index = IndexOfRow(span.last);
  return visualRect(index).contains(point) ? index : QModelIndex();
}

void OutputList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != &model_ || index.column() != 0 || VisibleRow(index.row()) < 0) return;
  const QRect rect = visualRect(index);
  const QRect area = viewport()->rect();
  if (hint == EnsureVisible && area.contains(rect)) {
    viewport()->update(rect);
    return;
  }
  // Only the vertical place matters: a row wider than the viewport that is
  // in sight from top to bottom stays where it is.
  if (hint == EnsureVisible) {
    if (rect.top() < area.top()) {
      hint = PositionAtTop;
    } else if (rect.bottom() > area.bottom()) {
      hint = PositionAtBottom;
    } else {
      return;
    }
  }
  // How many rows up to this one fit in the viewport, this one included.
  const int row = VisibleRow(index.row());
  const int height = itemSize_.height();
  const int fit = height > 0 ? 1 + std::clamp(area.height() / height - 1, 0, row) : row + 1;
  switch (hint) {
    case PositionAtTop: verticalScrollBar()->setValue(row); break;
    case PositionAtBottom: verticalScrollBar()->setValue(row - fit + 1); break;
    case PositionAtCenter: verticalScrollBar()->setValue(row - fit / 2); break;
    default: break;
  }
}

void OutputList::scrollContentsBy(int dx, int dy) {
  // The bar counts rows; the viewport moves by pixels. A jump of more than
  // a page repaints the whole viewport anyway.
  const qint64 limit = viewport()->height() + itemSize_.height();
  const qint64 pixels = std::clamp<qint64>(static_cast<qint64>(dy) * itemSize_.height(), -limit, limit);
  QAbstractItemView::scrollContentsBy(dx, static_cast<int>(pixels));
}

int OutputList::PageDownFrom(int row) const {
  const qint64 height = itemSize_.height();
  const qint64 page = viewport()->height();
  const qint64 content = ContentHeight();
  qint64 top = row * height + page - 1;
  qint64 bottom = top + height - 1;
  if (bottom > content - height) {
    top = content - 1;
    bottom = content;
  }
  // Back up a pixel at a time to the nearest row that still lies within a
  // page of the current one.
  std::optional<int> found;
  while (!found || *found * height + height - 1 >= page + row * height || bottom > content) {
    --top;
    --bottom;
    if (top >= content) return row;
    found = NearestIn(top, bottom, row);
  }
  return *found;
}

int OutputList::PageUpFrom(int row) const {
  const qint64 height = itemSize_.height();
  const qint64 page = viewport()->height();
  const qint64 content = ContentHeight();
  qint64 top = row * height - page + 1;
  qint64 bottom = top + height - 1;
  if (top < height) {
    top = 0;
    bottom = 1;
  }
  std::optional<int> found;
  while (!found || *found * height <= row * height + height - 1 - page || top <= 0) {
    ++top;
    ++bottom;
    if (bottom <= 0 || top > content) return row;
    found = NearestIn(top, bottom, row);
  }
  return *found;
}

QModelIndex OutputList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  LayOut();
  const int rows = Rows();
  const QModelIndex current = currentIndex();
  if (!current.isValid() || rows == 0) return rows > 0 ? IndexOfRow(0) : QModelIndex();
  // A current line the filter hides moves from the first row after it.
  int row = VisibleRow(current.row());
  if (row < 0) {
    const auto after = std::lower_bound(shown_.begin(), shown_.end(), current.row());
    row = after == shown_.end() ? rows - 1 : static_cast<int>(after - shown_.begin());
  }
  const bool tall = itemSize_.height() >= viewport()->height();
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious: return row > 0 ? IndexOfRow(row - 1) : IndexOfRow(row);
    case MoveDown:
    case MoveNext: return row + 1 < rows ? IndexOfRow(row + 1) : IndexOfRow(row);
    case MoveHome: return IndexOfRow(0);
    case MoveEnd: return IndexOfRow(rows - 1);
    default: break;
  }
  if (itemSize_.height() <= 0) return IndexOfRow(0);
  switch (cursorAction) {
    case MovePageUp: return tall ? moveCursor(MoveUp, modifiers) : IndexOfRow(PageUpFrom(row));
    case MovePageDown: return tall ? moveCursor(MoveDown, modifiers) : IndexOfRow(PageDownFrom(row));
    default: return IndexOfRow(row);  // one column: left and right lead nowhere
  }
}

void OutputList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel()) return;
  LayOut();
  const qint64 offset = verticalOffset();
  const auto rowAt = [&](int y, int x) -> int {
    if (x < 0) return -1;
    const RowSpan span = RowsIn(y + offset, y + offset);
    return span.last < span.first ? -1 : span.last;
  };
  QItemSelection selection;
  const int top = rowAt(rect.top(), rect.right());
  if (rect.width() == 1 && rect.height() == 1) {
    if (top >= 0 && (model_.flags(IndexOfRow(top)) & Qt::ItemIsEnabled)) {
      selection.select(IndexOfRow(top), IndexOfRow(top));
    }
  } else if (state() == DragSelectingState) {
    const RowSpan span = rect.right() < 0 ? RowSpan{} : RowsIn(rect.top() + offset, rect.bottom() + offset);
    if (span.first <= span.last) selection.select(IndexOfRow(span.first), IndexOfRow(span.last));
  } else {
    const int bottom = rowAt(rect.bottom(), rect.right());
    if (top >= 0 && bottom >= 0) {
      selection.select(IndexOfRow(std::min(top, bottom)), IndexOfRow(std::max(top, bottom)));
    }
  }
  selectionModel()->select(selection, command);
}

QRegion OutputList::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect area = viewport()->rect();
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent().isValid()) continue;
    int top = range.top();
    int bottom = range.bottom();
    if (filter_ != SeverityFilter::All) {
      // From the first to the last line of the range that shows.
      const auto first = std::lower_bound(shown_.begin(), shown_.end(), top);
      const auto end = std::upper_bound(shown_.begin(), shown_.end(), bottom);
      if (first >= end) continue;
      top = *first;
      bottom = *(end - 1);
    }
    const QRect rect(visualRect(model_.index(top, 0)).topLeft(), visualRect(model_.index(bottom, 0)).bottomRight());
    if (area.intersects(rect)) region += rect;
  }
  return region;
}

bool OutputList::isIndexHidden(const QModelIndex& index) const {
  return filter_ != SeverityFilter::All && VisibleRow(index.row()) < 0;
}

void OutputList::paintEvent(QPaintEvent* event) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QPainter painter(viewport());
  const qint64 offset = verticalOffset();
  const RowSpan span = RowsIn(event->rect().top() + offset, event->rect().bottom() + offset);
  const QModelIndex current = currentIndex();
  const QItemSelectionModel* selections = selectionModel();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QStyle::State state = option.state;
  const bool enabled = (state & QStyle::State_Enabled) != 0;
  const int width = viewport()->width();
  for (int row = span.first; row <= span.last; ++row) {
    const QModelIndex index = IndexOfRow(row);
    // As laid out last: a paint never lays out.
    option.rect = RowRect(row);
    option.rect.setWidth(std::min(width - option.rect.x(), option.rect.width()));
    option.state = state;
    if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
    if (enabled) {
      const bool itemEnabled = (model_.flags(index) & Qt::ItemIsEnabled) != 0;
      if (!itemEnabled) option.state &= ~QStyle::State_Enabled;
      option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (focus && current == index) {
      option.state |= QStyle::State_HasFocus;
      if (this->state() == EditingState) option.state |= QStyle::State_Editing;
    }
    option.state.setFlag(QStyle::State_MouseOver, index == hover_);
    if (alternatingRowColors()) {
      option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
      QStyleOptionViewItem background = option;
      background.state &= ~QStyle::State_Selected;
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &background, &painter, this);
    }
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

bool OutputList::viewportEvent(QEvent* event) {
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

}  // namespace velmoran::ui
