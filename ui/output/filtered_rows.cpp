/*
 * Keeps an ascending list of the stored rows that pass the severity filter, and answers row
 * lookups in both directions by binary search on it. Follow and SetFilter both go through Judge,
 * which cuts the list at a row and reads the store again from there. With the filter at All the
 * list stays empty and rows map to themselves, so lookups test for All or fall through to the row
 * count.
 */
#include "ui/output/filtered_rows.h"

#include <algorithm>
#include <string_view>

#include "messages/message.h"

namespace velmoran::ui {
namespace {

using messages::MessageKind;

bool Shows(SeverityFilter filter, MessageKind kind) {
  const bool error = kind == MessageKind::Error || kind == MessageKind::Fatal;
  switch (filter) {
    case SeverityFilter::All: return true;
    case SeverityFilter::WarningsAndErrors: return error || kind == MessageKind::Warning;
    case SeverityFilter::Errors: return error;
  }
  return true;
}

// Lines are read in blocks, so that a search can stop early.
constexpr std::size_t kBlock = 4096;

}  // namespace

void FilteredRows::SetFilter(SeverityFilter filter, const console::LineStore& store) {
  filter_ = filter;
  // Only lines already followed are judged here; later ones come in through Follow.
  Judge(store, 0, measured_);
}

void FilteredRows::Clear() noexcept {
  shown_.clear();
  longest_ = 0;
  longestRow_ = -1;
  measured_ = 0;
}

void FilteredRows::Follow(const console::LineStore& store, console::LineStore::Changes changes,
                          const MessageTally::Totals& settled) {
  if (changes.first >= changes.count) return;
  // A line that changed is judged again; lines before it stay as they were.
  Judge(store, std::min(changes.first, measured_), changes.count);
  // Set after Judge, which needs the old value: a change starting past it must not skip the lines
  // between.
  measured_ = changes.count;
  // Restarting from the settled longest, not the old one, keeps a last line that was rewritten
  // shorter from leaving a stale length.
  longest_ = settled.longest;
  longestRow_ = settled.longestRow;
  store.ReadSpans(std::min(settled.lines, changes.count), changes.count,
                  [&](std::size_t row, std::size_t, std::string_view text) {
                    if (text.size() > longest_) {
                      longest_ = text.size();
                      longestRow_ = static_cast<int>(row);
                    }
                  });
}

void FilteredRows::Judge(const console::LineStore& store, std::size_t from, std::size_t count) {
  // Rows from `from` on are dropped first, so the appends below stay ascending without duplicates:
  // {2, 5, 9} cut at 5 leaves {2}.
  shown_.erase(std::lower_bound(shown_.begin(), shown_.end(), static_cast<int>(from)), shown_.end());
  if (filter_ == SeverityFilter::All) return;
  // An empty line is no message, so a run of them is passed over whole.
  store.ReadSpans(from, count, [&](std::size_t row, std::size_t, std::string_view text) {
    if (!text.empty() && Shows(filter_, messages::ParseMessage(text).kind)) shown_.push_back(static_cast<int>(row));
  });
}

int FilteredRows::VisibleRow(int stored, int published) const noexcept {
  if (filter_ == SeverityFilter::All) return stored < published ? stored : -1;
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), stored);
  return it != shown_.end() && *it == stored ? static_cast<int>(it - shown_.begin()) : -1;
}

int FilteredRows::RowFrom(int stored, int published) const noexcept {
  const int row = VisibleRow(stored, published);
  if (row >= 0) return row;
  const auto after = std::lower_bound(shown_.begin(), shown_.end(), stored);
  return after == shown_.end() ? Rows(published) - 1 : static_cast<int>(after - shown_.begin());
}

std::optional<std::pair<int, int>> FilteredRows::ShownIn(int top, int bottom) const {
  if (filter_ == SeverityFilter::All) return std::pair{top, bottom};
  const auto first = std::lower_bound(shown_.begin(), shown_.end(), top);
  const auto end = std::upper_bound(shown_.begin(), shown_.end(), bottom);
  // With {2, 5, 9} shown, [3, 8] gives {5, 5}, while [6, 8] finds both bounds at 9 and so nothing.
  if (first >= end) return std::nullopt;
  return std::pair{*first, *(end - 1)};
}

std::optional<int> FilteredRows::FirstProblem(const console::LineStore& store, std::size_t count, bool errors) {
  std::optional<int> found;
  for (std::size_t first = 0; first < count && !found; first += kBlock) {
    store.ReadSpans(first, std::min(count, first + kBlock), [&](std::size_t row, std::size_t, std::string_view text) {
      // The rest of a block is still delivered after a hit, so this keeps the first one.
      if (found || text.empty()) return;
      const MessageKind kind = messages::ParseMessage(text).kind;
      const bool error = kind == MessageKind::Error || kind == MessageKind::Fatal;
      if (errors ? error : kind == MessageKind::Warning) found = static_cast<int>(row);
    });
  }
  return found;
}

}  // namespace velmoran::ui
