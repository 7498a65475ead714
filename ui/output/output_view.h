#pragma once
// The output list's view: a list view over an arena line store that shows
// the stored lines through the severity filter (filtered_rows.h).
//
// Every row has the same height, so the view places rows by arithmetic
// (uniform_rows.h): a general list view lays out (and keeps a position for)
// every row each time rows come, which for millions of short lines costs
// more time and memory than the lines themselves. It stays a QListView for
// everything else (selection, keys, accessibility) and looks, scrolls and
// moves as one. The placement of rows is in output_view_placement.cpp.
#include <QHelpEvent>
#include <QListView>

#include "console/line_store.h"
#include "ui/output/console_line_model.h"
#include "ui/output/filtered_rows.h"
#include "ui/output/message_tally.h"
#include "ui/output/uniform_rows.h"

namespace velmoran::ui {

class OutputView : public QListView {
  Q_OBJECT

 public:
  explicit OutputView(QWidget* parent = nullptr);

  QString LineText(int row) const { return model_.DisplayText(static_cast<std::size_t>(row)); }
  // Lets long lines scroll sideways, with a bar when needed; off, lines
  // are cut at the right edge.
  void SetSideways(bool sideways);

  // Where rows are (see the placement).
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;

 protected:
  console::LineStore& Stored() noexcept { return store_; }
  const console::LineStore& Stored() const noexcept { return store_; }
  ConsoleLineModel& Model() noexcept { return model_; }
  const ConsoleLineModel& Model() const noexcept { return model_; }
  const FilteredRows& Shown() const noexcept { return rows_; }
  // What the lines that can no longer change hold.
  const MessageTally& Tally() const noexcept { return tally_; }
  // The view's row of a stored line; -1 for one the filter hides.
  int VisibleRow(int stored) const { return rows_.VisibleRow(stored, model_.rowCount()); }
  // Publishes the store's changes to the views and takes them into the
  // tally and the filter's rows; returns them.
  console::LineStore::Changes PublishChanges();
  // Shows the lines under `filter`, keeping the current entry when it
  // shows, else the next one that does.
  void ApplyFilter(SeverityFilter filter);
  // Forgets every line; the next run writes into the memory of the last.
  void ClearLines();

  void changeEvent(QEvent* event) override;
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
  int Rows() const { return rows_.Rows(model_.rowCount()); }
  QModelIndex IndexOfRow(int row) const { return model_.index(rows_.StoredRow(row), 0); }
  // The rows as laid out last, in a viewport of the present height.
  UniformRows Uniform() const;
  // The width of the longest line, when lines scroll sideways; else 0.
  int ContentWidth() const;
  // Shows the whole entry under the mouse when it does not fit.
  bool ShowEntryTip(QHelpEvent* event);
  int FirstVisibleRow() const;
  // The view needs its row size: lays out now when a layout is due.
  void LayOut() const;
  // Where `row` is in the viewport, by the last layout.
  QRect RowRect(int row) const;

  console::LineStore store_;
  MessageTally tally_;
  ConsoleLineModel model_;
  FilteredRows rows_;
  QSize itemSize_;  // every row's size, measured at each layout
  QPersistentModelIndex hover_;
  bool sideways_ = false;
};

}  // namespace velmoran::ui
