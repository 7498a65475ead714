#pragma once
// What the output list's view shows of the store: under a severity filter,
// a map from the view's rows to the stored lines (never a copy of a line),
// kept up as lines come; and the longest line seen, for sideways scrolling.
// The store keeps every line whatever the filter.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "console/line_store.h"
#include "ui/output/message_tally.h"

namespace velmoran::ui {

enum class SeverityFilter { All, WarningsAndErrors, Errors };

class FilteredRows {
 public:
  SeverityFilter Filter() const noexcept { return filter_; }
  // Takes `filter` and judges the lines seen so far again.
  void SetFilter(SeverityFilter filter, const console::LineStore& store);
  // Forgets every line, for a store that starts again.
  void Clear() noexcept;
  // Takes the lines that changed into the rows and the longest line; of the
  // lines `settled` covers the longest is known, and only the others
  // (normally the last line alone) are read for it.
  void Follow(const console::LineStore& store, console::LineStore::Changes changes,
              const MessageTally::Totals& settled);

  // The view's rows, of `published` stored lines.
  int Rows(int published) const noexcept {
    return filter_ == SeverityFilter::All ? published : static_cast<int>(shown_.size());
  }
  int StoredRow(int row) const noexcept {
    return filter_ == SeverityFilter::All ? row : shown_[static_cast<std::size_t>(row)];
  }
  // The view's row of a stored line; -1 for one the filter hides.
  int VisibleRow(int stored, int published) const noexcept;
  // The view's row of a stored line, or of the first shown line after it
  // (the last row when none is): where a hidden current line moves from.
  int RowFrom(int stored, int published) const noexcept;
  // The first and last stored lines of [top, bottom] that show, if any.
  std::optional<std::pair<int, int>> ShownIn(int top, int bottom) const;
  // The stored line of the most bytes, -1 before any.
  int LongestRow() const noexcept { return longestRow_; }

  // The first error of the first `count` lines, or with `errors` false the
  // first warning; read in blocks so that the search stops early.
  static std::optional<int> FirstProblem(const console::LineStore& store, std::size_t count, bool errors);

 private:
  // Judges the lines [from, count) under the filter.
  void Judge(const console::LineStore& store, std::size_t from, std::size_t count);

  SeverityFilter filter_ = SeverityFilter::All;
  std::vector<int> shown_;    // the stored rows the filter shows, ascending
  std::size_t longest_ = 0;   // bytes of the longest line seen
  int longestRow_ = -1;       // and where it is
  std::size_t measured_ = 0;  // lines seen for longest_ and shown_
};

}  // namespace velmoran::ui
