#include "ui/output/message_tally.h"

#include <algorithm>

namespace velmoran::ui {

void MessageTally::Advance(const console::LineStore& store, std::size_t count) {
  if (count <= totals_.lines + 1) return;
  // Read in slices: the run's thread takes the store's lock to add a chunk,
  // and must not wait while millions of lines are counted.
  constexpr std::size_t kSlice = std::size_t{1} << 16;
  const std::size_t settled = count - 1;
  for (std::size_t from = totals_.lines; from < settled; from += std::min(kSlice, settled - from)) {
    store.ReadSpans(from, from + std::min(kSlice, settled - from),
                    [&](std::size_t row, std::size_t, std::string_view line) {
                      if (line.empty()) return;
                      totals_.counts.AddLine(line);
                      if (line.size() > totals_.longest) {
                        totals_.longest = line.size();
                        totals_.longestRow = static_cast<int>(row);
                      }
                    });
  }
  totals_.lines = settled;
}

messages::MessageCounts MessageTally::Count(const console::LineStore& store, std::size_t count) const {
  messages::MessageCounts counts = totals_.counts;
  store.ReadSpans(std::min(totals_.lines, count), count, [&](std::size_t, std::size_t, std::string_view line) {
    if (!line.empty()) counts.AddLine(line);
  });
  return counts;
}

}  // namespace velmoran::ui
