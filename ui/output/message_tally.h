#pragma once
// The messages of a run's lines, counted as the run shows them, so that the
// end of a long run does not wait for all its lines to be parsed. The last
// line is never among the counted ones, since the runner may still rewrite
// it.
#include <algorithm>
#include <cstddef>

#include "messages/summary.h"
#include "ui/output/console_line_model.h"

namespace velmoran::ui {

class MessageTally {
 public:
  // The messages of the first `count` lines.
  messages::MessageCounts Count(const ConsoleLineModel& model, std::size_t count) const {
    messages::MessageCounts counts = counted_;
    counts += model.CountMessages(std::min(countedRows_, count), count);
    return counts;
  }
  // Counts the lines of `count` that can no longer change.
  void Advance(const ConsoleLineModel& model, std::size_t count) {
    if (count <= countedRows_ + 1) return;
    counted_ += model.CountMessages(countedRows_, count - 1);
    countedRows_ = count - 1;
  }
  void Clear() noexcept { *this = {}; }

 private:
  messages::MessageCounts counted_;  // of the first countedRows_ lines
  std::size_t countedRows_ = 0;
};

}  // namespace velmoran::ui
