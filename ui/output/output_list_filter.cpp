// What the output list's view shows of the store: the severity filter (a
// map from the view's rows to the stored lines, never a copy of a line),
// the first error brought into view, long lines scrolled sideways, and a
// tooltip for an entry that does not fit.
#include <QAction>
#include <QActionGroup>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <optional>

#include "messages/message.h"
#include "ui/output/output_list.h"

namespace velmoran::ui {
namespace {

using messages::MessageKind;

// Fatal counts as an error, so it passes both narrower filters.
bool Shows(OutputList::SeverityFilter filter, MessageKind kind) {
  const bool error = kind == MessageKind::Error || kind == MessageKind::Fatal;
  switch (filter) {
    case OutputList::SeverityFilter::All: return true;
    case OutputList::SeverityFilter::WarningsAndErrors: return error || kind == MessageKind::Warning;
    case OutputList::SeverityFilter::Errors: return error;
  }
  return true;
}

// Lines are read in blocks, so that a search can stop early.
constexpr std::size_t kBlock = 4096;

}  // namespace

void OutputList::CreateFilterActions() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addAction(separator);
  auto* group = new QActionGroup(this);
  struct Row {
    const char* name;
    const char* caption;
    Qt::Key key;
    SeverityFilter filter;
  };
  const Row rows[] = {
      {"ActionShowAllLines", "Show All Lines", Qt::Key_1, SeverityFilter::All},
      {"ActionShowWarningsAndErrors", "Show Warnings and Errors", Qt::Key_2, SeverityFilter::WarningsAndErrors},
      {"ActionShowErrorsOnly", "Show Errors Only", Qt::Key_3, SeverityFilter::Errors},
  };
  for (const Row& row : rows) {
    auto* action = new QAction(QString::fromLatin1(row.caption), group);
    // SetSeverityFilter() finds the actions by these names, so a name changed here must change
    // there too.
    action->setObjectName(QLatin1String(row.name));
    action->setCheckable(true);
    action->setChecked(row.filter == SeverityFilter::All);
    action->setShortcut(QKeySequence(Qt::CTRL | row.key));
    // Wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    // triggered fires on activation but not on setChecked(), so SetSeverityFilter() can update the
    // check marks without calling itself again.
    connect(action, &QAction::triggered, this, [this, filter = row.filter] { SetSeverityFilter(filter); });
    addAction(action);
  }
}

// Turns a stored row into a view row, or -1 when it does not show. shown_ is ascending, so a
// binary search is enough: with shown_ holding 3, 7, 12, stored 7 gives 1, while 8 lands on 12,
// does not match and gives -1. Without a filter shown_ is empty and the two numbers are equal.
int OutputList::VisibleRow(int stored) const {
  if (filter_ == SeverityFilter::All) return stored < model_.rowCount() ? stored : -1;
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), stored);
  return it != shown_.end() && *it == stored ? static_cast<int>(it - shown_.begin()) : -1;
}

void OutputList::FollowChanges(console::LineStore::Changes changes) {
  // Here count is the end of the changed range, not its length; an empty range leaves everything
  // as it was.
  if (changes.first >= changes.count) return;
  // A line that changed is judged again; lines before it stay as they were.
  const std::size_t from = std::min(changes.first, measured_);
  // Entries from the restart point on are dropped before they are judged again, or they would
  // appear twice. With 100 lines measured and changes from 98 to 120, rows 98 to 119 are read
  // again and earlier entries stay.
  shown_.erase(std::lower_bound(shown_.begin(), shown_.end(), static_cast<int>(from)), shown_.end());
  const bool filtering = filter_ != SeverityFilter::All;
  store_.Read(from, changes.count, [&](std::size_t row, std::string_view text) {
    if (text.size() > longest_ || static_cast<int>(row) == longestRow_) {
      longest_ = text.size();
      longestRow_ = static_cast<int>(row);
    }
    // Rows arrive in ascending order, so appending keeps shown_ sorted for the binary searches.
    // Without a filter the line is not even parsed.
    if (filtering && Shows(filter_, messages::ParseMessage(text).kind)) shown_.push_back(static_cast<int>(row));
  });
  measured_ = changes.count;
}

void OutputList::SetSeverityFilter(SeverityFilter filter) {
  const QModelIndex current = currentIndex();
  filter_ = filter;
  for (QAction* action : actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("ActionShowAllLines")) action->setChecked(filter == SeverityFilter::All);
    if (name == QLatin1String("ActionShowWarningsAndErrors")) action->setChecked(filter == SeverityFilter::WarningsAndErrors);
    if (name == QLatin1String("ActionShowErrorsOnly")) action->setChecked(filter == SeverityFilter::Errors);
  }
  shown_.clear();
  const std::size_t seen = measured_;
  // Starting over from zero makes FollowChanges() judge each line measured so far under the new
  // filter, which must already be in filter_.
  measured_ = 0;
  FollowChanges({0, seen});
  scheduleDelayedItemsLayout();
  // The layout runs now rather than later, because scrollTo() below needs the scroll range of the
  // new set of rows.
  executeDelayedItemsLayout();
  viewport()->update();
  // The current entry stays when it shows; else the next one that does.
  if (current.isValid() && Rows() > 0) {
    int row = VisibleRow(current.row());
    if (row < 0) {
      const auto it = std::lower_bound(shown_.begin(), shown_.end(), current.row());
      row = it == shown_.end() ? Rows() - 1 : static_cast<int>(it - shown_.begin());
    }
    setCurrentIndex(IndexOfRow(row));
    scrollTo(currentIndex());
  } else if (current.isValid()) {
    // No row shows, so both the selection and the current entry are dropped.
    selectionModel()->clear();
  }
}

// Errors outrank warnings wherever they stand: with a warning at row 5 and an error at row 90, row
// 90 is chosen. Returns false, moving nothing, when there is no problem or the filter hides the
// one found.
bool OutputList::GoToFirstProblem() {
  const messages::MessageCounts counts = CountMessages();
  if (counts.errors == 0 && counts.warnings == 0) return false;
  const bool errors = counts.errors > 0;
  // The model may not have announced all stored lines yet, and only rows it knows have an index.
  const std::size_t count = std::min<std::size_t>(store_.Count(), static_cast<std::size_t>(model_.rowCount()));
  std::optional<int> found;
  for (std::size_t first = 0; first < count && !found; first += kBlock) {
    store_.Read(first, std::min(count, first + kBlock), [&](std::size_t row, std::string_view text) {
      // A block is read to its end, so later lines must not replace the first match; the outer
      // loop then stops before the next block.
      if (found) return;
      const MessageKind kind = messages::ParseMessage(text).kind;
      const bool error = kind == MessageKind::Error || kind == MessageKind::Fatal;
      if (errors ? error : kind == MessageKind::Warning) found = static_cast<int>(row);
    });
  }
  if (!found || !RowShown(*found)) return false;
  const QModelIndex index = model_.index(*found, 0);
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

void OutputList::SetSideways(bool sideways) {
  sideways_ = sideways;
  setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The horizontal range comes from ContentWidth(), which reads sideways_, so the flag has to be
  // set first.
  updateGeometries();
}

int OutputList::ContentWidth() const {
  // A width of 0 leaves the horizontal bar without a range. The longest row can also lie beyond
  // the rows the model has at the moment.
  if (!sideways_ || longestRow_ < 0 || longestRow_ >= model_.rowCount()) return 0;
  // The display font is fixed-pitch: the line of the most bytes is the
  // widest, measured in its own look.
  const QModelIndex index = model_.index(longestRow_, 0);
  const QVariant look = index.data(Qt::FontRole);
  const QFontMetrics metrics(look.isValid() ? look.value<QFont>() : font());
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  return metrics.horizontalAdvance(LineText(longestRow_)) + margin;
}

// Shows the full line only when part of it is out of sight sideways, and returns whether it did;
// otherwise a tip still open is hidden.
bool OutputList::ShowEntryTip(QHelpEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return false;
  }
  const QRect rect = visualRect(index);
  const QVariant look = index.data(Qt::FontRole);
  const QFontMetrics metrics(look.isValid() ? look.value<QFont>() : font());
  const QString text = LineText(index.row());
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int right = rect.x() + margin + metrics.horizontalAdvance(text) + margin;
  // In a viewport 400 wide, with the row at x 0 and a margin of 3, a text of 390 ends at 396 and
  // fits, while one of 396 ends at 402 and gets a tip. A negative x means the start is scrolled
  // out, so the tip shows even if the end fits.
  if (rect.x() >= 0 && right <= viewport()->width()) {
    QToolTip::hideText();
    return false;
  }
  // Given the row's rectangle, Qt hides the tip once the mouse leaves that row.
  QToolTip::showText(event->globalPos(), text, viewport(), rect);
  return true;
}

}  // namespace velmoran::ui
