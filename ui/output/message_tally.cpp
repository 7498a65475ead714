#include "ui/output/message_tally.h"

#include <algorithm>

namespace velmoran::ui {

messages::MessageCounts MessageTally::Count(const console::LineStore& store, const Totals& totals, std::size_t count) {
  messages::MessageCounts counts = totals.counts;
  // An empty line is no message, so a run of them is passed over whole.
  store.ReadSpans(std::min(totals.lines, count), count, [&](std::size_t, std::size_t, std::string_view line) {
    if (!line.empty()) counts.AddLine(line);
  });
  return counts;
}

}  // namespace velmoran::ui
