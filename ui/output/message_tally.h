#pragma once
// What the output's settled lines hold, learnt once per line as a run shows
// them: the messages counted and the longest line. Only the last line is
// never among them, since the runner may still rewrite it; the end of a long
// run then reads that line alone instead of parsing every line. Runs of
// empty lines, no message and never the longest, are passed over whole.
#include <cstddef>

#include "console/line_store.h"
#include "messages/summary.h"

namespace velmoran::ui {

class MessageTally {
 public:
  // What the first `lines` lines hold.
  struct Totals {
    messages::MessageCounts counts;
    std::size_t lines = 0;
    std::size_t longest = 0;  // bytes of the longest of them
    int longestRow = -1;      // and where it is; -1 before any
  };

  // Takes in the lines of the first `count` that can no longer change.
  void Advance(const console::LineStore& store, std::size_t count);
  const Totals& Settled() const noexcept { return totals_; }
  // The messages of the first `count` lines of `store`: the totals and the
  // lines past them.
  messages::MessageCounts Count(const console::LineStore& store, std::size_t count) const;
  void Clear() noexcept { totals_ = {}; }

 private:
  Totals totals_;
};

}  // namespace velmoran::ui
